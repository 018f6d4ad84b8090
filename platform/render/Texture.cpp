/*
 * Builds RGBA8 images from a fill colour, a byte vector or an image file, reads and writes single
 * texels, and encodes rows as PNG. Both constructors draw an id from one atomic counter. Float
 * colours go through ToByte on the way in and are divided by 255 on the way out. Load yields rows
 * bottom first while WritePng takes them top first, so loaded pixels need their rows reversed to
 * be written upright.
 */
#include "platform/render/Texture.h"

#include "platform/math/Mathf.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace eng {
namespace {
std::atomic<uint32_t> g_nextTextureId{1};
// Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 128 and 1.0 gives 255.5, cut to
// 255. Clamping first keeps the value within a byte.
uint8_t ToByte(float v) { return static_cast<uint8_t>(Mathf::Clamp01(v) * 255.0f + 0.5f); }
} // namespace

// Sizes below 1 are raised to 1, so at least one texel exists for GetPixel to clamp to.
Texture2D::Texture2D(int width, int height, Color fill)
    : width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height), id_(g_nextTextureId++) {
    rgba_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4);
    for (size_t i = 0; i < rgba_.size(); i += 4) {
        rgba_[i] = ToByte(fill.r);
        rgba_[i + 1] = ToByte(fill.g);
        rgba_[i + 2] = ToByte(fill.b);
        rgba_[i + 3] = ToByte(fill.a);
    }
}

Texture2D::Texture2D(int width, int height, std::vector<uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)), id_(g_nextTextureId++) {
    // Extra bytes are cut and missing ones become 255: a 2x2 image given 12 bytes gets an opaque
    // white last texel.
    rgba_.resize(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 255);
}

Color Texture2D::GetPixel(int x, int y) const {
    // Coordinates outside the image read the nearest edge texel, whatever wrapMode says; x = -3
    // reads column 0.
    x = Mathf::Clamp(x, 0, width_ - 1);
    y = Mathf::Clamp(y, 0, height_ - 1);
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {rgba_[i] / 255.0f, rgba_[i + 1] / 255.0f, rgba_[i + 2] / 255.0f, rgba_[i + 3] / 255.0f};
}

void Texture2D::SetPixel(int x, int y, const Color& c) {
    // Unlike reads, writes outside the image are dropped, and the version stays as it was.
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    rgba_[i] = ToByte(c.r);
    rgba_[i + 1] = ToByte(c.g);
    rgba_[i + 2] = ToByte(c.b);
    rgba_[i + 3] = ToByte(c.a);
    ++version_;
}

std::shared_ptr<Texture2D> Texture2D::Load(const std::string& path, std::string* error) {
    int w = 0, h = 0, n = 0;
    // Rows bottom first, the way texture coordinates count.
    stbi_set_flip_vertically_on_load(1);
    // The final 4 asks for four channels whatever the file holds, so the buffer is w * h * 4
    // bytes; n receives the file's own channel count.
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
    if (!data) {
        if (error) *error = stbi_failure_reason() ? stbi_failure_reason() : "unreadable image";
        return nullptr;
    }
    std::vector<uint8_t> px(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    stbi_image_free(data);
    auto t = std::make_shared<Texture2D>(w, h, std::move(px));
    t->name = path;
    return t;
}

std::shared_ptr<Texture2D> Texture2D::Placeholder() {
    // Built once, on the first call; every caller shares this texture and sees changes made to it.
    static const auto tex = [] {
        auto t = std::make_shared<Texture2D>(8, 8);
        // Halving the coordinates gives checks two texels wide: (0,0) sums to 0 and is black,
        // (2,0) sums to 1 and is magenta.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) t->SetPixel(x, y, ((x / 2 + y / 2) % 2) ? Color::magenta() : Color::black());
        t->filterMode = FilterMode::Point;
        t->name = "placeholder";
        return t;
    }();
    return tex;
}

std::shared_ptr<Texture2D> Texture2D::White() {
    static const auto tex = [] {
        auto t = std::make_shared<Texture2D>(2, 2);
        t->name = "white";
        return t;
    }();
    return tex;
}

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgbaTopFirst,
              std::string* why) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (width <= 0 || height <= 0 || rgbaTopFirst.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return fail("the image has no pixels");
    // Encoded in memory first, so a file that cannot be written fails with the system's reason.
    std::vector<uint8_t> png;
    // The encoder takes a plain function pointer, so the lambda captures nothing and the vector
    // arrives through context.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* bytes = static_cast<const uint8_t*>(data);
        out->insert(out->end(), bytes, bytes + size);
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgbaTopFirst.data(), width * 4))
        return fail("the image cannot be encoded");
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return fail(std::strerror(errno));
    const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Saved now because fclose may overwrite errno. Closing flushes buffered bytes, so a write
    // error can also first appear there.
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (written && closed) return true;
    const std::string reason = std::strerror(written ? errno : writeErrno);
    std::remove(path.c_str()); // no half-written picture
    return fail(reason);
}

} // namespace eng
