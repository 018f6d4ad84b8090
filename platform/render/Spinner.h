#pragma once
// Keeps an object moving for show: spins it, and circles it around its start point. Demo scenes
// and level dressing use it (a turning sign, a circling marker, a trail that has somewhere to go).
#include "platform/io/Fields.h"
#include "platform/scene/Component.h"

namespace eng {

class Spinner : public Component {
public:
    // Degrees per second about the object's own axes.
    Vector3 spin{0, 0, 0};
    // A circle in the parent's x-z plane around the start position.
    float orbitRadius = 0;
    float orbitSpeed = 90; // degrees per second
    // Up and down around the start height.
    float bobHeight = 0;
    float bobSpeed = 1; // cycles per second

    void Fields(FieldVisitor& f) override {
        f("spin", spin);
        f("orbitRadius", orbitRadius);
        f("orbitSpeed", orbitSpeed);
        f("bobHeight", bobHeight);
        f("bobSpeed", bobSpeed);
    }
    void Start() override;
    void Update() override;

private:
    Vector3 origin_;
    float angle_ = 0, clock_ = 0;
};

// Scrolls the main texture of every textured renderer on its object (a flowing trail, a belt).
class TextureScroller : public Component {
public:
    // Texture offset change per second.
    Vector2 speed{1, 0};
    void Fields(FieldVisitor& f) override { f("speed", speed); }
    void Update() override;

private:
    Vector2 offset_;
};

} // namespace eng
