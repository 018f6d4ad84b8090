/*
 * Places the camera at the target plus an offset, then optionally turns it. LateUpdate jumps until
 * snapped_ is set and eases afterwards; position comes first because the view direction depends on
 * it.
 */
#include "platform/anim/FollowCamera.h"

#include "platform/scene/Time.h"

#include <cmath>

namespace eng {

void FollowCamera::Aim(const Transform& t) {
    if (!lookAtTarget) return;
    const Vector3 at = t.position() + lookAtOffset;
    // Coinciding points give no direction to look in.
    if ((at - transform().position()).sqrMagnitude() > 1e-12f) transform().LookAt(at);
}

void FollowCamera::SnapToTarget() {
    Transform* t = target.get();
    if (!t) return;
    transform().SetPosition(t->position() + followOffset);
    Aim(*t);
    snapped_ = true;
}

void FollowCamera::LateUpdate() {
    Transform* t = target.get();
    if (!t) return;
    // Also keeps zero out of the division below.
    if (!snapped_ || damping <= 0) return SnapToTarget();
    const Vector3 desired = t->position() + followOffset;
    // Exponential approach: the same path whatever the frame rate.
    const float k = 1.0f - std::exp(-Time::deltaTime() / damping);
    const Vector3 now = transform().position();
    transform().SetPosition(now + (desired - now) * k);
    Aim(*t);
}

} // namespace eng
