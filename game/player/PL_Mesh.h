#pragma once
// The turned body of the blob: its three reference points, and its turn towards the steering
// direction.
#include "framework/core/AbstractBehaviour.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tween.h"

namespace Runner {

class PL_Main;

class PL_Mesh : public Groundwork::AbstractService<PL_Mesh> {
public:
    PL_Main* pl_Main = nullptr;
    // A point on the body's left side, one at its front, one above it. Scene-configured.
    eng::Ref<eng::Transform> PointLeft;
    eng::Ref<eng::Transform> PointForward;
    eng::Ref<eng::Transform> PointTopInfo;
    const float maxGradusTurn = 40;
    const float minGradusTurn = 10;
    float cash_pozaTurn = 0;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnDisable() override;
    // Called by PL_Move at the start of every frame's motion.
    void Turn();

    // Degrees per second of a turn.
    static constexpr float kFastTurn = 200;
    static constexpr float kSlowTurn = 50;

private:
    // Only the turn's own tween is replaced: the hop's squash runs on the same transform.
    eng::Tween turnTween;
};

} // namespace Runner
