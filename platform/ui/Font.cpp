/*
 * Turns a TTF, or the stb_easy_font shapes, into one atlas texture plus a map from code point to
 * glyph box, advance and texture coordinates. Load is the usual way in: it looks in the cache,
 * then reads and bakes the file through FromTtf, and falls back to BuiltIn with a report when that
 * fails. Both bakers fill a coverage buffer whose first row is the top, and AtlasTexture flips it
 * for the renderer. Glyph boxes go the other way round from stb's, with y growing upwards from the
 * baseline. The fallback is cached under the failing path too, so isBuiltIn() tells such an entry
 * from a real font.
 */
#include "platform/ui/Font.h"

#include "platform/io/Assets.h"
#include "platform/render/RenderAssets.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop
#include <stb/stb_truetype.h>

#include <fstream>
#include <iterator>

namespace eng {
namespace {

// The std::less<> comparator lets Loaded look up a string_view without building a string.
std::map<std::string, FontPtr, std::less<>>& Cache() {
    static std::map<std::string, FontPtr, std::less<>> cache;
    return cache;
}

// Coverage rows (top row first) into a white RGBA texture with rows bottom first.
TexturePtr AtlasTexture(const std::vector<uint8_t>& coverage, int w, int h, const char* name) {
    // Colour is white throughout and only alpha carries the shape, so a label's colour can tint it
    // without dark fringes.
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgba[(static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4 + 3] =
                coverage[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    auto t = std::make_shared<Texture2D>(w, h, std::move(rgba));
    t->name = name;
    t->wrapMode = WrapMode::Clamp;
    return t;
}

} // namespace

const Font::Glyph& Font::Find(uint32_t cp) const {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    // A font without '?' yields missing_, whose box and advance are zero, so the character takes
    // no space.
    if (auto it = glyphs_.find('?'); it != glyphs_.end()) return it->second;
    return missing_;
}

FontPtr Font::FromTtf(const std::vector<uint8_t>& ttf, std::string* error) {
    stbtt_fontinfo info;
    if (ttf.empty() || !stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0))) {
        if (error) *error = "not a TrueType font";
        return nullptr;
    }
    auto font = std::make_shared<Font>();
    const int W = 1024, H = 1024;
    // Starts at zero; whatever the packer does not write stays transparent.
    std::vector<uint8_t> coverage(static_cast<size_t>(W) * H);
    stbtt_pack_context pc;
    if (!stbtt_PackBegin(&pc, coverage.data(), W, H, 0, 1, nullptr)) {
        if (error) *error = "cannot bake the font";
        return nullptr;
    }
    // Glyphs are baked at twice the resolution on each axis. The xoff and advance values stay in
    // pixels at the base size, and only the atlas rectangles grow.
    stbtt_PackSetOversampling(&pc, 2, 2);
    // Printable ASCII, Latin-1, and a few signs texts use.
    struct Range {
        int first, count;
    };
    const Range ranges[] = {{32, 95}, {160, 96}, {0x2013, 2}, {0x2018, 4}, {0x2026, 1}, {0x20AC, 1}};
    std::vector<std::vector<stbtt_packedchar>> packed;
    for (const Range& r : ranges) {
        // The entries must exist before packing because stb writes into them through the pointer.
        // They start zeroed, which the skip test further down relies on.
        packed.emplace_back(static_cast<size_t>(r.count));
        stbtt_PackFontRange(&pc, ttf.data(), 0, font->baseSize_, r.first, r.count, packed.back().data());
    }
    stbtt_PackEnd(&pc);
    const float scale = stbtt_ScaleForPixelHeight(&info, font->baseSize_);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
    font->ascent_ = static_cast<float>(asc) * scale;
    font->descent_ = static_cast<float>(desc) * scale;
    font->lineGap_ = static_cast<float>(gap) * scale;
    for (size_t ri = 0; ri < std::size(ranges); ++ri)
        for (int i = 0; i < ranges[ri].count; ++i) {
            const stbtt_packedchar& p = packed[ri][static_cast<size_t>(i)];
            // An entry the packer left untouched has neither width nor advance. Leaving it out of
            // the map lets Find show '?' instead, while a space is kept because it has an advance.
            if (p.x1 == p.x0 && p.xadvance == 0) continue;
            Glyph g;
            g.x0 = p.xoff;
            g.x1 = p.xoff2;
            g.y0 = -p.yoff2; // stb measures down from the baseline
            g.y1 = -p.yoff;
            g.advance = p.xadvance;
            // Atlas rows count from the top and texture rows from the bottom, so the box's lower
            // edge y1 gives the smaller v: y1 = 256 of 1024 becomes 0.75.
            g.uvMin = {static_cast<float>(p.x0) / W, 1.0f - static_cast<float>(p.y1) / H};
            g.uvMax = {static_cast<float>(p.x1) / W, 1.0f - static_cast<float>(p.y0) / H};
            font->glyphs_[static_cast<uint32_t>(ranges[ri].first + i)] = g;
        }
    // A white corner, so plain UI quads can draw in the same batch as text.
    for (int y = H - 4; y < H; ++y)
        for (int x = W - 4; x < W; ++x) coverage[static_cast<size_t>(y) * W + static_cast<size_t>(x)] = 255;
    font->atlas_ = AtlasTexture(coverage, W, H, "font atlas");
    font->atlas_->hasWhiteTexel = true;
    // The middle of the 4 by 4 block. After the flip it covers rows 0 to 3, so v is 2/1024, and u
    // is 1022/1024; a filtered read there touches only white texels.
    font->atlas_->whiteTexel = {(W - 2.0f) / W, 1.0f - (H - 2.0f) / H};
    return font;
}

FontPtr Font::BuiltIn() {
    static const FontPtr font = [] {
        // stb_easy_font draws each character as little boxes, about 7 units tall on a 10-unit line.
        constexpr int kScale = 4, kCellW = 12 * kScale, kCellH = 12 * kScale, kCols = 16;
        // Each cell is 48 pixels square, so the atlas is 768 by 288. The 95 characters from 32 to
        // 126 need six rows of 16.
        constexpr int W = kCols * kCellW, H = 6 * kCellH;
        std::vector<uint8_t> coverage(static_cast<size_t>(W) * H, 0);
        auto f = std::make_shared<Font>();
        f->builtIn_ = true;
        f->name_ = "built-in";
        f->baseSize_ = 10 * kScale;
        f->ascent_ = 8 * kScale;
        f->descent_ = -2 * kScale;
        f->lineGap_ = 0;
        static char quads[4000];
        for (int c = 32; c < 127; ++c) {
            // 'A' is 65, so cell 33, which is column 1 of row 2: its corner lies at (48, 96).
            const int cell = c - 32, cx = (cell % kCols) * kCellW, cy = (cell / kCols) * kCellH;
            char text[2] = {static_cast<char>(c), 0};
            const int n = stb_easy_font_print(0, 0, text, nullptr, quads, sizeof quads);
            const float* v = reinterpret_cast<const float*>(quads);
            for (int q = 0; q < n; ++q) {
                // Four vertices of x, y, z, colour (16 bytes); take the quad's box.
                const float* qv = v + q * 16;
                // Floats 0 and 1 are the first vertex and 8 and 9 the third, which is the opposite
                // corner of the box.
                const int x0 = static_cast<int>(qv[0] * kScale), y0 = static_cast<int>(qv[1] * kScale);
                const int x1 = static_cast<int>(qv[8] * kScale), y1 = static_cast<int>(qv[9] * kScale);
                for (int y = std::max(0, y0); y < std::min(kCellH, y1); ++y)
                    for (int x = std::max(0, x0); x < std::min(kCellW, x1); ++x)
                        coverage[static_cast<size_t>(cy + y) * W + static_cast<size_t>(cx + x)] = 255;
            }
            Glyph g;
            const float adv = static_cast<float>(stb_easy_font_width(text)) * kScale;
            g.advance = adv;
            g.x0 = 0;
            g.x1 = static_cast<float>(kCellW);
            // The easy font's top is at 0 and its baseline near 8 units down.
            g.y1 = 8.0f * kScale;
            // The glyph box is the whole cell, from 32 above the baseline to 16 below, so it
            // matches the texture coordinates that also span the cell.
            g.y0 = g.y1 - static_cast<float>(kCellH);
            g.uvMin = {static_cast<float>(cx) / W, 1.0f - static_cast<float>(cy + kCellH) / H};
            g.uvMax = {static_cast<float>(cx + kCellW) / W, 1.0f - static_cast<float>(cy) / H};
            f->glyphs_[static_cast<uint32_t>(c)] = g;
        }
        f->atlas_ = AtlasTexture(coverage, W, H, "built-in font");
        // Point sampling keeps the edges of the little boxes hard when a label scales them.
        f->atlas_->filterMode = FilterMode::Point;
        return f;
    }();
    return font;
}

// Fonts still held elsewhere live on through their shared pointers, and the built-in font stays in
// BuiltIn's own static.
void Font::ClearCache() { Cache().clear(); }

FontPtr Font::Loaded(std::string_view path) {
    auto& cache = Cache();
    const auto it = cache.find(path);
    // A cached fallback counts as not loaded, so the caller goes on to Load, where the problem is
    // reported with its user.
    if (it == cache.end() || (it->second->isBuiltIn() && path != "built-in")) return nullptr;
    return it->second;
}

FontPtr Font::Load(const std::string& path, const std::string& user) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) {
        if (it->second->isBuiltIn() && path != "built-in")
            RenderAssets::Report("font '" + path + "'", user, "font '" + path + "' cannot be used");
        return it->second;
    }
    FontPtr font;
    std::string error;
    if (path == "built-in") {
        font = BuiltIn();
    } else if (!IsSafeAssetName(path)) {
        error = "not a path inside the assets folder";
    } else {
        std::ifstream in(RenderAssets::Root() / path, std::ios::binary);
        if (!in) {
            error = "the file is missing or unreadable";
        } else {
            std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            font = FromTtf(bytes, &error);
            // Named only on success; the shared built-in font must keep its own name.
            if (font) font->name_ = path;
        }
    }
    if (!font) {
        RenderAssets::Report("font '" + path + "'", user, "font '" + path + "' cannot be read: " + error + "; using the built-in font");
        font = BuiltIn();
    }
    // Caching the fallback as well means a bad file is not opened again until ClearCache.
    cache.emplace(path, font);
    return font;
}

} // namespace eng
