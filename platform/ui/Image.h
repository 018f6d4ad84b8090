#pragma once
// A coloured (optionally sprite-textured) rectangle of the UI. Its alpha fades with tweens.
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/scene/Component.h"

#include <string>

namespace eng {

class Image : public Component {
public:
    Color color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    // Sprite by name in the sprite assets; empty draws a plain rectangle of the colour.
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string name) { sprite_ = std::move(name); }
    // Whether pointer hits stop at this image.
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    void Fields(FieldVisitor& f) override {
        f("color", color_);
        f("sprite", sprite_);
        f("raycastTarget", raycastTarget_);
    }

private:
    Color color_ = Color::white();
    std::string sprite_;
    bool raycastTarget_ = true;
};

} // namespace eng
