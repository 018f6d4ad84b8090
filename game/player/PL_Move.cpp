/*
 * Moves the player root while the blob runs, forward along world Z and sideways along X. Do
 * derives the forward speed from the size, then consumes part of the offset pending in PL_Control
 * and writes back what is left. PL_X supplies the edges that stop the sideways motion.
 */
#include "game/player/PL_Move.h"

#include "framework/data/DataMainManager.h"
#include "game/player/PL_Control.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "game/player/PL_X.h"

#include <algorithm>
#include <cmath>

namespace Runner {

void PL_Move::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
    in(pl_Mesh);
    in(dataMainManager);
}

void PL_Move::Awake() {
    // The factor is read once: a result changes it for the next level load only.
    const auto v = dataMainManager->GetDataMain(Groundwork::DataMainPeremen::speed);
    // A missing value, or one that is not a float, counts as 1.
    const float factor = v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : 1.0f;
    sizePlayer_1_SpeedRun *= factor;
}

void PL_Move::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_Move::Do(float timeDelta) {
    if (!pl_Main->isDoStatus_run) return;
    // Turn goes first because it reads the offset that is reduced further down.
    pl_Mesh->Turn();
    if (cash_sizePlayer != pl_Main->sizePlayer) {
        SpeedRun_now = pl_Main->sizePlayer * sizePlayer_1_SpeedRun;
        cash_sizePlayer = pl_Main->sizePlayer;
    }
    eng::Transform& root = pl_Main->transform();
    root.Translate(eng::Vector3(0, 0, 1) * (SpeedRun_now * timeDelta), eng::Space::World);

    PL_Control& control = *pl_Main->pl_Control;
    const float o = control.offsideLeftRight;
    if (o == 0) return;
    const float s = o > 0 ? 1.0f : -1.0f;
    const float step = maxOffsideLeftRight_1sec * timeDelta;
    float m = 0;
    bool usedUp = false;
    if (needSmoothBraking) {
        // Braking starts at up to 1.5 times the normal rate and slows with the offset: 0.05 gives
        // k 0.5. Below 0.01 the remainder is dropped after this step, since it would otherwise
        // keep shrinking in ever smaller steps.
        const float k = std::min(10.0f * std::abs(o), 1.5f);
        m = k * s * step;
        if (k < 0.1f) {
            needSmoothBraking = false;
            usedUp = true;
        }
    } else if (std::abs(o) <= step) {
        m = o;
        usedUp = true;
    } else {
        m = s * step;
        if (std::abs(o) > 0.1f) needSmoothBraking = true;
    }
    eng::Vector3 pos = root.position();
    // An offset of 0.1 consumed at size 2 moves the root 0.8 units.
    const float target = pos.x + m * (cash_sizePlayer * sizePlayer_1_WidthWay);
    const float R = pl_Main->pl_X->Get_X_right();
    const float L = pl_Main->pl_X->Get_X_left();
    if (target >= R) {
        // At an edge the rest of the offset is discarded, so the blob does not keep pushing
        // against it.
        pos.x = R;
        usedUp = true;
    } else if (target <= L) {
        pos.x = L;
        usedUp = true;
    } else {
        pos.x = target;
    }
    root.SetPosition(pos);
    control.offsideLeftRight = usedUp ? 0.0f : o - m;
}

} // namespace Runner
