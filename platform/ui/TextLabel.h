#pragma once
// A rich-text label. Inline sprite tags ("<sprite=10>") name cells of the label's sprite sheet (an
// index the sheet does not have draws nothing); the other tags are listed in RichText.h. On a canvas it lays out inside its RectTransform; without a
// canvas it is text in the world, centred on its transform, one font-size unit = 0.1 world units.
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/RichText.h"

#include <memory>
#include <string>
#include <vector>

namespace eng {

enum class TextAlignment { TopLeft = 0, Top = 1, TopRight = 2, Left = 3, Center = 4, Right = 5, BottomLeft = 6, Bottom = 7, BottomRight = 8 };

class TextLabel : public Graphic {
public:
    static constexpr float kWorldUnitsPerPoint = 0.1f;
    // The largest size text is drawn at (canvas units): a glyph still fits a phone's screen. Larger
    // sizes (the label's or a <size> tag's) are drawn at this; negative ones draw nothing.
    static constexpr float kMaxFontSize = 1000;

    const std::string& text() const { return text_; }
    void SetText(std::string value) {
        if (value == text_) return;
        text_ = std::move(value);
        parsed_ = false;
    }
    float fontSize() const { return fontSize_; }
    void SetFontSize(float value) { fontSize_ = value; }
    TextAlignment alignment() const { return alignment_; }
    void SetAlignment(TextAlignment a) { alignment_ = a; }
    // Break lines at spaces to fit the rectangle's width.
    bool wordWrap = true;
    bool richText = true;
    // Extra space between lines, as a fraction of the line height.
    float lineSpacing = 0;
    // A drop shadow: every glyph (not the sprites) drawn once more under itself, moved by
    // shadowOffset (the label's units) in shadowColor. A clear colour draws none.
    Color shadowColor = Color::clear();
    Vector2 shadowOffset{4, -6};

    const FontPtr& font() const;
    void SetFont(FontPtr f) { font_ = std::move(f); }
    const std::shared_ptr<SpriteSheet>& spriteSheet() const;
    void SetSpriteSheet(std::shared_ptr<SpriteSheet> s) { sheet_ = std::move(s); }

    // One placed glyph or sprite, in the label's local units.
    struct Placed {
        bool sprite = false;
        int spriteIndex = -1;
        Rect box;
        Vector2 uvMin, uvMax;
        Color color;
        const Texture2D* texture = nullptr;
    };
    // The laid-out text: every visible glyph and sprite, and the size of the whole block.
    std::vector<Placed> Layout(Vector2* blockSize = nullptr) const;
    // The parsed text (tags resolved).
    const std::vector<RichTextItem>& items() const;

    void Populate(UiBuilder& out, float alpha) const override;
    void Fields(FieldVisitor& f) override;
    // Loads the font and sheet now, so a missing one is reported when the scene starts.
    void Awake() override {
        font();
        spriteSheet();
    }

private:
    // The size text asked to be `size` is drawn at.
    float DrawnSize(float size) const;
    // The sprite a tag draws; false when the sheet has no such sprite and the tag is skipped.
    bool SpriteFor(const SpriteSheet& sheet, int index, Sprite& out) const;
    // Development builds say once per label and kind of problem what was done instead.
    void WarnOnce(bool& warned, const std::string& what) const;

    std::string text_;
    float fontSize_ = 36;
    TextAlignment alignment_ = TextAlignment::Center;
    std::string fontPath_ = Font::kDefaultPath;
    std::string sheetName_ = "emoji";
    std::string fontUser_, sheetUser_;
    mutable FontPtr font_;
    mutable std::shared_ptr<SpriteSheet> sheet_;
    mutable std::vector<RichTextItem> items_;
    mutable bool parsed_ = false;
    mutable bool parsedRich_ = true;
    mutable bool warnedSize_ = false;
    mutable bool warnedSprite_ = false;
};

} // namespace eng

ENG_ENUM_NAMES(eng::TextAlignment, {"TopLeft", 0}, {"Top", 1}, {"TopRight", 2}, {"Left", 3}, {"Center", 4},
               {"Right", 5}, {"BottomLeft", 6}, {"Bottom", 7}, {"BottomRight", 8});
