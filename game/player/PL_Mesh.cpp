/*
 * Yaws the body towards the sideways offset pending in PL_Control while the blob runs. Turn clamps
 * that offset to ±0.1 and scales it to -1..1, so an offset beyond 0.1 turns the body no further
 * than the full angle.
 */
#include "game/player/PL_Mesh.h"

#include "game/player/PL_Control.h"
#include "game/player/PL_Main.h"
#include "platform/io/Fields.h"
#include "platform/tween/Shortcuts.h"

#include <algorithm>

namespace Runner {

void PL_Mesh::Fields(eng::FieldVisitor& f) {
    f("PointLeft", PointLeft);
    f("PointForward", PointForward);
    f("PointTopInfo", PointTopInfo);
}

void PL_Mesh::Inject(eng::Injector& in) { in(pl_Main); }

void PL_Mesh::OnDisable() {
    AbstractService::OnDisable();
    turnTween.Kill();
}

void PL_Mesh::Turn() {
    if (!pl_Main->isDoStatus_run) return;
    const float t = std::clamp(pl_Main->pl_Control->offsideLeftRight, -0.1f, 0.1f) * 10.0f;
    // The same value as last time leaves the tween running instead of restarting it every frame.
    if (t == cash_pozaTurn) return;
    cash_pozaTurn = t;
    turnTween.Kill();
    const float y = transform().localEulerAngles().y;
    // Turning back towards the other side is fast; turning further out is slow.
    const float rate = (y > 180 && t > 0) || (t < 0 && y < 180) ? kFastTurn : kSlowTurn;
    float a = 0;
    if (t != 0) {
        // An offset of 0.05 gives t 0.5 and 20 degrees; 0.02 gives 8, which is raised to 10.
        a = t * maxGradusTurn;
        if (a > 0 && a < minGradusTurn) a = minGradusTurn;
        if (a < 0 && a > -minGradusTurn) a = -minGradusTurn;
    }
    turnTween = eng::DOLocalRotate(eng::Ref<eng::Transform>(&transform()), eng::Vector3(0, a, 0), rate)
                    .SetSpeedBased();
}

} // namespace Runner
