#pragma once
// Fonts baked from a TTF in the assets folder with stb_truetype into one atlas texture (white,
// coverage in alpha), at a base pixel size that labels scale from. When the TTF cannot be read the
// built-in font (a small vector font rasterised at start-up) stands in.
#include "platform/render/Texture.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace eng {

class Font {
public:
    struct Glyph {
        // Box relative to the pen on the baseline, y up, in pixels at the base size.
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        float advance = 0;
        Vector2 uvMin, uvMax;
    };

    // Pixels per em the atlas was baked at.
    float baseSize() const { return baseSize_; }
    // Above and below the baseline (descent is negative), and the gap between lines, at the base size.
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineGap() const { return lineGap_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    const TexturePtr& atlas() const { return atlas_; }
    // The glyph of a code point, or of '?' when the font has none.
    const Glyph& Find(uint32_t codepoint) const;
    bool isBuiltIn() const { return builtIn_; }
    const std::string& name() const { return name_; }

    // A TTF by asset path, loaded once; on failure one message naming the font and `user`, and the
    // built-in font.
    static std::shared_ptr<Font> Load(const std::string& path, const std::string& user);
    // The font Load would return without a message, when it is loaded already; otherwise null.
    // Lets a caller skip describing itself when there is nothing to report.
    static std::shared_ptr<Font> Loaded(std::string_view path);
    static std::shared_ptr<Font> BuiltIn();
    static void ClearCache();
    // The font labels use when they name none.
    static constexpr const char* kDefaultPath = "fonts/DejaVuSans-Bold.ttf";

private:
    static std::shared_ptr<Font> FromTtf(const std::vector<uint8_t>& ttf, std::string* error);
    std::string name_;
    float baseSize_ = 48;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    TexturePtr atlas_;
    std::map<uint32_t, Glyph> glyphs_;
    Glyph missing_;
    bool builtIn_ = false;
};

using FontPtr = std::shared_ptr<Font>;

} // namespace eng
