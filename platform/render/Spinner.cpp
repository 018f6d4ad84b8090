/*
 * Moves an object around the local position recorded in Start, and scrolls textures by an offset
 * that grows with frame time.
 */
#include "platform/render/Spinner.h"

#include "platform/math/Mathf.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"
#include "platform/scene/Transform.h"

#include <cmath>

namespace eng {

void Spinner::Start() { origin_ = transform().localPosition(); }

void Spinner::Update() {
    const float dt = Time::deltaTime();
    if (spin.sqrMagnitude() > 0) transform().Rotate(spin * dt, Space::Self);
    // With neither orbit nor bob, the position is left for other code to set.
    if (orbitRadius == 0 && bobHeight == 0) return;
    angle_ += orbitSpeed * dt;
    clock_ += dt;
    const float a = angle_ * Mathf::Deg2Rad;
    const float bob = bobHeight * std::sin(clock_ * bobSpeed * 2 * 3.14159265f);
    transform().SetLocalPosition(origin_ + Vector3(std::cos(a) * orbitRadius, bob, std::sin(a) * orbitRadius));
}

void TextureScroller::Update() {
    offset_ += speed * Time::deltaTime();
    std::vector<Renderer*> renderers;
    gameObject().GetComponents(renderers);
    for (Renderer* r : renderers) {
        const MaterialPtr shared = r->sharedMaterial();
        if (!shared || !shared->mainTexture()) continue;
        // material() gives this renderer its own copy, so others sharing the material do not
        // scroll; the check above spares untextured renderers that copy.
        r->material()->SetMainTextureOffset(offset_);
    }
}

} // namespace eng
