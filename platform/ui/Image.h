#pragma once
// A coloured (optionally sprite-textured) rectangle of the UI. Its alpha fades with tweens.
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace eng {

// Sliced: the sprite's border (sliceBorder pixels at each edge) keeps its size, scaled by
// sliceScale canvas units per sprite pixel, and only the middle stretches; one round sprite thus
// draws rounded rectangles and pills of any size. A border larger than half the rectangle shrinks
// to fit.
enum class ImageType { Simple = 0, Filled = 1, Sliced = 2 };

class Image : public Graphic {
public:
    // Sprite by name in the sprite assets ("emoji/3", "sprites/panel.png"); empty draws a plain
    // rectangle of the colour.
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string name) {
        sprite_ = std::move(name);
        resolved_ = false;
    }
    ImageType type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    // Filled images show this fraction, from the left.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = f; }
    bool preserveAspect = false;
    float sliceBorder = 0;
    float sliceScale = 1;

    // The resolved sprite (null texture for a plain rectangle).
    const Sprite& resolvedSprite() const;

    void Populate(UiBuilder& out, float alpha) const override;
    void Fields(FieldVisitor& f) override;
    // Resolves the sprite now, so a missing one is reported when the scene starts.
    void Awake() override { resolvedSprite(); }

private:
    void PopulateSliced(UiBuilder& out, const Rect& r, const Sprite& sp, const Color& c) const;
    std::string sprite_;
    std::string user_; // where the scene file names the sprite, for messages
    ImageType type_ = ImageType::Simple;
    float fillAmount_ = 1;
    mutable Sprite resolvedSprite_;
    mutable bool resolved_ = false;
};

} // namespace eng

ENG_ENUM_NAMES(eng::ImageType, {"Simple", 0}, {"Filled", 1}, {"Sliced", 2});
