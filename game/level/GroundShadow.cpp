/*
 * Moves the disc under its target after the frame's updates and resizes it by the target's scale
 * and height. The last scale and height are cached, so an unchanged pair skips the resize while
 * the position is still followed.
 */
#include "game/level/GroundShadow.h"

#include <algorithm>

namespace Runner {

void GroundShadow::Fields(eng::FieldVisitor& f) {
    f("target", target);
    f("radius", radius);
    f("fadeHeight", fadeHeight);
    f("minFactor", minFactor);
}

float GroundShadow::Diameter(float scale, float height) const {
    // With the default fields, scale 2 and height 0.5 give t = 0.5 and a diameter of 2 * 0.775 =
    // 1.55.
    const float t = fadeHeight > 0 ? std::clamp(height / fadeHeight, 0.0f, 1.0f) : 0.0f;
    return 2 * radius * std::max(scale, 0.0f) * (1 - (1 - minFactor) * t);
}

void GroundShadow::LateUpdate() {
    if (!target) return;
    const eng::Vector3 at = target->position();
    eng::Transform& self = transform();
    const eng::Vector3 own = self.position();
    if (at.x != own.x || at.z != own.z) self.SetPosition({at.x, own.y, at.z});
    const float scale = target->lossyScale().x;
    const float height = std::max(at.y - own.y, 0.0f);
    // The caches start at -1 and height is never below 0, so the first pass always resizes.
    if (scale == cash_scale && height == cash_height) return;
    cash_scale = scale;
    cash_height = height;
    const float d = Diameter(scale, height);
    // The disc's own parent may be scaled: the local scale undoes it.
    const eng::Transform* parent = self.parent();
    const eng::Vector3 p = parent ? parent->lossyScale() : eng::Vector3{1, 1, 1};
    self.SetLocalScale({p.x != 0 ? d / p.x : d, 1, p.z != 0 ? d / p.z : d});
}

} // namespace Runner
