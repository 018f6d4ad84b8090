/*
 * Turns a label's text into textured quads in its local space. The font, the sprite sheet and the
 * parsed items are fetched on first use and cached in the label, while the layout is worked out
 * afresh for every Populate. Layout breaks the items into lines, measures them and places each
 * visible glyph or sprite; Populate turns those placements into shadow quads and then text quads.
 * Fields drops just the caches whose source value changed, so the next use rebuilds them.
 */
#include "platform/ui/TextLabel.h"

#include "platform/render/RenderAssets.h"
#include "platform/ui/Canvas.h"

#include "platform/services/Log.h"

#include <algorithm>
#include <sstream>

namespace eng {

// A label names itself only when its font or sheet has something to report: labels that come out
// of a pool mid-game then find theirs without building a description.
const FontPtr& TextLabel::font() const {
    if (!font_) font_ = Font::Loaded(fontPath_);
    // fontUser_ is filled in by Fields when the font file was missing there; otherwise the label
    // describes itself.
    if (!font_) font_ = Font::Load(fontPath_, fontUser_.empty() ? DescribeUser(*this, "TextLabel") : fontUser_);
    return font_;
}

const std::shared_ptr<SpriteSheet>& TextLabel::spriteSheet() const {
    if (!sheet_) sheet_ = SpriteSheet::Loaded(sheetName_);
    if (!sheet_) sheet_ = SpriteSheet::Load(sheetName_, sheetUser_.empty() ? DescribeUser(*this, "TextLabel") : sheetUser_);
    return sheet_;
}

const std::vector<RichTextItem>& TextLabel::items() const {
    // richText can change without parsed_ being cleared, so the mode of the last parse is compared
    // too. A change of text_ has to clear parsed_ itself.
    if (!parsed_ || parsedRich_ != richText) {
        items_ = ParseRichText(text_, richText);
        parsed_ = true;
        parsedRich_ = richText;
    }
    return items_;
}

// Each kind of problem has its own flag, so a second bad size or sprite index on the same label
// stays silent.
void TextLabel::WarnOnce(bool& warned, [[maybe_unused]] const std::string& what) const {
    if (warned) return;
    warned = true;
#ifndef NDEBUG
    Log::Warn(DescribeUser(*this, "TextLabel") + ": " + what);
#endif
}

float TextLabel::DrawnSize(float size) const {
    // NaN fails both comparisons and so ends at 0, as a negative size does; an infinite size is
    // capped at kMaxFontSize.
    if (size >= 0 && size <= kMaxFontSize) return size;
    const float drawn = size > kMaxFontSize ? kMaxFontSize : 0; // NaN too draws nothing
    std::ostringstream what;
    what << "font size " << size << " is outside 0 to " << kMaxFontSize << "; drawn at " << drawn;
    WarnOnce(warnedSize_, what.str());
    return drawn;
}

// On false, both passes of Layout must treat the sprite alike: no width when measuring, no quad
// and no advance when placing.
bool TextLabel::SpriteFor(const SpriteSheet& sheet, int index, Sprite& out) const {
    if (sheet.Get(index, out)) return true;
    // A sheet that could not be loaded was reported already; its placeholder shows where sprites go.
    if (sheet.isPlaceholder) return SpriteSheet::Placeholder()->Get(0, out);
    WarnOnce(warnedSprite_, "<sprite=" + std::to_string(index) + "> is not in sprite sheet '" + sheetName_ +
                                "' (" + std::to_string(sheet.count()) + " sprites); skipped");
    return false;
}

// Works in three passes: break into lines, take each line's height, then place the items.
// blockSize, when given, receives the widest line and the total height.
std::vector<TextLabel::Placed> TextLabel::Layout(Vector2* blockSize) const {
    const Font& f = *font();
    const SpriteSheet& sheet = *spriteSheet();
    const auto& its = items();
    // Font metrics are in units of the font's base size, so a scale is drawn size over base size:
    // 24 on a base of 48 gives 0.5.
    const float base = DrawnSize(fontSize_) / f.baseSize();
    Rect area;
    const bool onCanvas = Canvas::Of(*this) && GetRect(area);
    // 0 means no wrapping. area is filled in only when onCanvas is true.
    const float maxWidth = onCanvas && wordWrap ? area.width : 0;

    struct Line {
        size_t first = 0, last = 0; // item range [first, last)
        float width = 0, ascent = 0, descent = 0;
    };
    auto scaleOf = [&](const RichTextItem& it) {
        // An absolute size wins over the factor. The factor is applied before the limit, so the
        // product is what gets capped.
        if (it.size > 0) return DrawnSize(it.size) / f.baseSize();
        return it.sizeFactor == 1 ? base : DrawnSize(fontSize_ * it.sizeFactor) / f.baseSize();
    };
    Sprite sprite;
    auto advanceOf = [&](const RichTextItem& it) {
        const float s = scaleOf(it);
        // Sprites are squares as tall as ascent to descent. The descent is negative, hence the
        // subtraction.
        if (it.kind == RichTextItem::Kind::Sprite)
            return SpriteFor(sheet, it.sprite, sprite) ? (f.ascent() - f.descent()) * s : 0.0f;
        if (it.kind == RichTextItem::Kind::LineBreak) return 0.0f;
        return f.Find(it.codepoint).advance * s;
    };
    std::vector<Line> lines;
    Line cur;
    size_t lastSpace = SIZE_MAX;
    float widthAtSpace = 0;
    for (size_t i = 0; i < its.size(); ++i) {
        const RichTextItem& it = its[i];
        if (it.kind == RichTextItem::Kind::LineBreak) {
            cur.last = i;
            lines.push_back(cur);
            // The new line starts after the break item, which belongs to neither line.
            cur = Line{i + 1, i + 1};
            lastSpace = SIZE_MAX;
            continue;
        }
        const float adv = advanceOf(it);
        // A space never forces a break, and a word with no space before it on its line runs past
        // the edge. With maxWidth 100, a 50 wide word, a 10 wide space and letters of 15, the
        // third letter would reach 105: the first line closes at 50 and the next restarts with two
        // letters, 30.
        if (maxWidth > 0 && cur.width + adv > maxWidth && lastSpace != SIZE_MAX && it.codepoint != ' ') {
            // Break at the last space; what followed it starts the next line.
            Line done = cur;
            done.last = lastSpace;
            done.width = widthAtSpace;
            lines.push_back(done);
            cur = Line{lastSpace + 1, lastSpace + 1};
            cur.width = 0;
            // These items were measured as part of the old line, so their widths are summed again
            // for the new one.
            for (size_t k = lastSpace + 1; k < i; ++k) cur.width += advanceOf(its[k]);
            lastSpace = SIZE_MAX;
        }
        if (it.kind == RichTextItem::Kind::Glyph && it.codepoint == ' ') {
            lastSpace = i;
            // Taken before the space is added, so a line broken here is aligned without its
            // trailing space.
            widthAtSpace = cur.width;
        }
        cur.width += adv;
    }
    // The last line is added even when empty, so empty text still has the height of one line.
    cur.last = its.size();
    lines.push_back(cur);
    float total = 0;
    for (Line& l : lines) {
        // Starting from the label's own size keeps empty lines at full height and stops smaller
        // text from shrinking a line.
        l.ascent = f.ascent() * base;
        l.descent = -f.descent() * base;
        for (size_t k = l.first; k < l.last; ++k) {
            const float s = scaleOf(its[k]);
            l.ascent = std::max(l.ascent, f.ascent() * s);
            l.descent = std::max(l.descent, -f.descent() * s);
        }
        // lineSpacing is an extra fraction of the line's height: 0.1 turns 40 into 44. It counts
        // after the last line too, and must match the step down at the end of the placing loop.
        total += (l.ascent + l.descent) * (1 + lineSpacing);
    }
    float maxLine = 0;
    for (const Line& l : lines) maxLine = std::max(maxLine, l.width);
    if (blockSize) *blockSize = {maxLine, total};

    const int a = static_cast<int>(alignment_);
    const int h = a % 3, v = a / 3; // 0 left/top, 1 centre, 2 right/bottom
    // Without a rectangle the block is placed on the origin as the alignment's pivot says.
    const Rect box = onCanvas ? area : Rect{-maxLine * 0.5f, -total * 0.5f, maxLine, total};
    // y is the top of the block and grows upwards. For a box from -50 to 50 and a total of 40 it
    // is 50 at the top, 20 centred and -10 at the bottom.
    float y = v == 0 ? box.y + box.height : v == 1 ? box.y + box.height * 0.5f + total * 0.5f : box.y + total;

    std::vector<Placed> out;
    for (const Line& l : lines) {
        const float baseline = y - l.ascent;
        float x = h == 0 ? box.x : h == 1 ? box.x + (box.width - l.width) * 0.5f : box.x + box.width - l.width;
        for (size_t k = l.first; k < l.last; ++k) {
            const RichTextItem& it = its[k];
            const float s = scaleOf(it);
            // A tag's colour is still multiplied by the label's alpha, so tagged text fades with
            // the label.
            const Color c = it.hasColor ? Color{it.color.r, it.color.g, it.color.b, it.color.a * color_.a} : color_;
            if (it.kind == RichTextItem::Kind::Sprite) {
                Sprite sp;
                if (!SpriteFor(sheet, it.sprite, sp)) continue;
                const float size = (f.ascent() - f.descent()) * s;
                Placed p;
                p.sprite = true;
                p.spriteIndex = it.sprite;
                p.box = {x, baseline + f.descent() * s, size, size};
                p.uvMin = sp.uvMin;
                p.uvMax = sp.uvMax;
                p.texture = sp.texture.get();
                // Sprites keep their own colours; only the alpha follows the label.
                p.color = {1, 1, 1, c.a};
                out.push_back(p);
                x += size;
                continue;
            }
            const Font::Glyph& g = f.Find(it.codepoint);
            const bool blank = it.codepoint == ' ' || it.codepoint == 0xA0 || it.codepoint == '\t';
            // Blank or empty glyphs give no quad but still advance x below.
            if (!blank && g.x1 > g.x0 && g.y1 > g.y0) {
                Placed p;
                p.box = {x + g.x0 * s, baseline + g.y0 * s, (g.x1 - g.x0) * s, (g.y1 - g.y0) * s};
                p.uvMin = g.uvMin;
                p.uvMax = g.uvMax;
                p.texture = f.atlas().get();
                p.color = c;
                out.push_back(p);
            }
            x += g.advance * s;
        }
        y -= (l.ascent + l.descent) * (1 + lineSpacing);
    }
    return out;
}

void TextLabel::Populate(UiBuilder& out, float alpha) const {
    const std::vector<Placed> placed = Layout();
    // All shadows go before any text, so no shadow covers a neighbouring letter. Sprites cast
    // none.
    if (shadowColor.a > 0)
        for (const Placed& p : placed) {
            if (p.sprite) continue;
            const Rect b{p.box.x + shadowOffset.x, p.box.y + shadowOffset.y, p.box.width, p.box.height};
            const Vector3 corners[4] = {{b.x, b.y, 0}, {b.x, b.y + b.height, 0}, {b.x + b.width, b.y + b.height, 0}, {b.x + b.width, b.y, 0}};
            Color c = shadowColor;
            // The shadow fades with its glyph: 0.5 on a glyph of 0.8 at alpha 0.5 gives 0.2.
            c.a *= p.color.a * alpha;
            out.Quad(p.texture, corners, p.uvMin, p.uvMax, c);
        }
    for (const Placed& p : placed) {
        const Rect& b = p.box;
        const Vector3 corners[4] = {{b.x, b.y, 0}, {b.x, b.y + b.height, 0}, {b.x + b.width, b.y + b.height, 0}, {b.x + b.width, b.y, 0}};
        Color c = p.color;
        c.a *= alpha;
        out.Quad(p.texture, corners, p.uvMin, p.uvMax, c);
    }
}

void TextLabel::Fields(FieldVisitor& f) {
    Graphic::Fields(f);
    // The old values are kept because the visitor may overwrite the fields; comparing afterwards
    // shows which caches are stale.
    const std::string fontBefore = fontPath_, sheetBefore = sheetName_;
    const std::string textBefore = text_;
    f("text", text_);
    f("fontSize", fontSize_);
    f("alignment", alignment_);
    f("font", fontPath_);
    f("spriteSheet", sheetName_);
    f("wordWrap", wordWrap);
    f("richText", richText);
    f("lineSpacing", lineSpacing);
    f("shadowColor", shadowColor);
    f("shadowOffset", shadowOffset);
    if (text_ != textBefore) parsed_ = false;
    // A file that is not there is reported with the place in the scene file that names it.
    if (fontPath_ != fontBefore) {
        font_.reset();
        // The place in the scene file can be asked for only while the visitor is at hand, so it is
        // stored now for the later load in font().
        fontUser_ = RenderAssets::Exists(fontPath_) ? "" : RenderAssets::WhereRead(f, "font");
    }
    if (sheetName_ != sheetBefore) {
        sheet_.reset();
        sheetUser_ = RenderAssets::Exists("sprites/" + sheetName_ + ".json") ? "" : RenderAssets::WhereRead(f, "spriteSheet");
    }
}

} // namespace eng
