#pragma once
// Keeps the camera object at an offset from a target and, optionally, looking at it. It moves in
// the late hook, after everything else has moved this frame, on scaled time.
#include "platform/io/Fields.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"

namespace eng {

class FollowCamera : public Component {
public:
    Ref<Transform> target;
    // World-space offset from the target; read and written while playing (a growing player pulls
    // the camera back by writing it).
    Vector3 followOffset{0, 5, -10};
    // Time constant of the smooth follow in seconds: each `damping` seconds close about two thirds
    // of the remaining gap. 0 snaps to the target every frame.
    float damping = 0;
    bool lookAtTarget = false;
    // Point looked at, relative to the target (world space).
    Vector3 lookAtOffset{0, 0, 0};

    void Fields(FieldVisitor& f) override {
        f("target", target);
        f("followOffset", followOffset);
        f("damping", damping);
        f("lookAtTarget", lookAtTarget);
        f("lookAtOffset", lookAtOffset);
    }

    // Jumps to the offset position (and view) at once; the first late hook after enabling does so too,
    // so a level does not open with the camera gliding in.
    void SnapToTarget();

    void OnEnable() override { snapped_ = false; }
    void LateUpdate() override;

private:
    void Aim(const Transform& t);
    bool snapped_ = false;
};

} // namespace eng
