#pragma once
// An RGBA8 image kept in memory (so headless runs and tests can read it) and uploaded to the GPU by
// the backend on first use.
#include "platform/math/Color.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class FilterMode { Point = 0, Bilinear = 1 };
enum class WrapMode { Repeat = 0, Clamp = 1 };

class Texture2D {
public:
    Texture2D(int width, int height, Color fill = Color::white());
    Texture2D(int width, int height, std::vector<uint8_t> rgba);

    std::string name;
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return rgba_; }
    std::vector<uint8_t>& mutablePixels() {
        ++version_;
        return rgba_;
    }
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, const Color& c);

    // A texel known to be opaque white: plain quads can then share this texture's batch.
    bool hasWhiteTexel = false;
    Vector2 whiteTexel;

    FilterMode filterMode = FilterMode::Bilinear;
    WrapMode wrapMode = WrapMode::Repeat;

    uint64_t version() const { return version_; }
    uint32_t id() const { return id_; }

    // A PNG (or any format stb_image reads) from disk; null with *error set when it cannot be read.
    static std::shared_ptr<Texture2D> Load(const std::string& path, std::string* error);
    // The stand-in for a texture that failed to load: magenta and black checks, impossible to miss.
    static std::shared_ptr<Texture2D> Placeholder();
    static std::shared_ptr<Texture2D> White();

private:
    int width_, height_;
    std::vector<uint8_t> rgba_;
    uint64_t version_ = 1;
    uint32_t id_;
};

using TexturePtr = std::shared_ptr<Texture2D>;

// Writes RGBA8 rows (top row first) as a PNG. False when the file cannot be written, with the
// reason (the system's, for a file that cannot be opened or written) in *why when given.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaTopFirst,
              std::string* why = nullptr);

} // namespace eng
