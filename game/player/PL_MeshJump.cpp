/*
 * Plays a hop as one tween sequence: a rise, a fall, a chalk mark on landing, then a bounce to
 * half the peak. GoJumpDvig has PL_Main freeze the size, lets Plan turn it into heights and times,
 * and then drives this object's height together with the Y scale of PL_Mesh's body. The trail
 * stays off until the bounce ends.
 */
#include "game/player/PL_MeshJump.h"

#include "framework/core/Matt.h"
#include "game/level/ChalkManager.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "game/player/PL_MeshMorf.h"
#include "game/player/PL_Trail.h"
#include "platform/tween/Shortcuts.h"

namespace Runner {

PL_MeshJump::Figures PL_MeshJump::Plan(float s, float k, float S, float y, float T) const {
    Figures f;
    // The default power 1 of subjects and gates makes a 0.7 hop.
    f.k = k == 1 ? 0.7f : k;
    f.S = S;
    // For a blob of size 2, a subject of 0.4 (S / 5) gives the factor 0.3 and one of 1 (S / 2)
    // gives 0.8.
    f.h = s == 0 ? sizePlayer_1_hieght_min
                 : Groundwork::Matt::Get_Y2(S / 5, s, S * 0.5f, sizePlayer_1_hieght_min,
                                            sizePlayer_1_hieght_max);
    f.H = f.h * S;
    // With k 0.7, y 1 and a planned height of 0.3, H becomes 1.1 but P is 0.77, still below y, so
    // D1 ends up 0.
    if (y > f.H) f.H = y + 0.1f;
    f.P = f.k * f.H;
    f.D = f.k * T * 0.5f;
    f.D1 = f.D;
    if (y != 0) {
        // At or above the peak there is nothing left to rise: the rise ends at once.
        f.D1 = f.P > 0 && y < f.P ? f.D * (f.P - y) / f.P : 0.0f;
    }
    return f;
}

void PL_MeshJump::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
    in(pl_Mesh);
    in(chalkManager);
}

void PL_MeshJump::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_MeshJump::OnDisable() {
    AbstractBehaviour::OnDisable();
    mySequence.Kill();
}

void PL_MeshJump::GoJumpDvig(float scaleSizeSubject, float koff_pawerJump) {
    pl_Main->JumpStart();
    const float S = pl_Main->sizePlayerDurringJump;
    pl_Main->pl_Trail->Trail_off();
    const float y = transform().localPosition().y;
    const Figures f = Plan(scaleSizeSubject, koff_pawerJump, S, y, pl_Main->sekJumping);

    // The old sequence has to stop first: both would write the same height and scale, and the old
    // final callback would switch the trail on in mid-hop.
    mySequence.Kill();
    eng::Ref<eng::Transform> self(&transform());
    eng::Ref<eng::Transform> body(&pl_Mesh->transform());
    mySequence = eng::Tweens::CreateSequence();
    mySequence.Append(eng::DOLocalMoveY(self, f.P, f.D1).SetEase(eng::Ease::OutSine))
        .Join(eng::DOScaleY(body, 1, f.D1).SetEase(eng::Ease::OutSine))
        .Append(eng::DOLocalMoveY(self, 0, f.D).SetEase(eng::Ease::InSine))
        .Join(eng::DOScaleY(body, 0.6f, f.D).SetEase(eng::Ease::InSine))
        .AppendCallback([this] { Landing(); })
        .Append(eng::DOLocalMoveY(self, f.P * 0.5f, f.D * 0.5f).SetEase(eng::Ease::OutSine))
        .Join(eng::DOScaleY(body, 1, f.D * 0.5f).SetEase(eng::Ease::OutSine))
        .Append(eng::DOLocalMoveY(self, 0, f.D * 0.5f).SetEase(eng::Ease::InSine))
        .Join(eng::DOScaleY(body, 0.8f, f.D * 0.5f).SetEase(eng::Ease::InSine))
        .AppendCallback([this] { pl_Main->pl_Trail->Trail_on(); });
    mySequence.SetTarget(this);
}

void PL_MeshJump::Landing() {
    // The mark takes the live size, so growth during the hop shows in it, although the height came
    // from the frozen size.
    chalkManager->Set_sledShini(pl_Main->transform().position(), pl_Main->sizePlayer,
                                pl_Main->pl_MeshMorf->ScaleX, pl_Mesh->transform().rotation());
}

void PL_MeshJump::Do(float) {}

} // namespace Runner
