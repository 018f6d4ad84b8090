/*
 * Keeps the body's look in step with PL_Main's state through three independent components updated
 * every frame. PL_MeshMorf picks a band from the size, shows and scales the matching variant, and
 * publishes the width as ScaleX, which the trail and the chalk mark read. PL_MeshSize scales its
 * own transform uniformly, and PL_MeshTwist spins its own at a constant rate.
 */
#include "game/player/PL_MeshMorf.h"

#include "framework/core/Matt.h"
#include "game/player/PL_Main.h"
#include "platform/io/SceneFile.h"
#include "platform/tween/Shortcuts.h"

namespace Runner {

using Groundwork::Matt;

// ---- PL_MeshMorf ----

void PL_MeshMorf::Fields(eng::FieldVisitor& f) {
    f("transform_R20", transform_R20);
    f("transform_R40", transform_R40);
}

void PL_MeshMorf::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
}

// cash_sizePlayer is still 0 here, so the body starts as the narrowest graded R20 shape.
void PL_MeshMorf::Awake() { Set__R20_ultra_min(); }

void PL_MeshMorf::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_MeshMorf::Start() { Set_R(); }

void PL_MeshMorf::Do(float) {
    if (cash_sizePlayer != pl_Main->sizePlayer) Set_R();
}

float PL_MeshMorf::Size() const { return cash_sizePlayer; }

void PL_MeshMorf::Set_R() {
    // The size is cached before a band is chosen because the graded bands read it through Size().
    // Upper limits are exclusive and tested in rising order, so 1.5 already belongs to R20_min and
    // 1.6 to R20_min_norm.
    cash_sizePlayer = pl_Main->sizePlayer;
    const float S = cash_sizePlayer;
    if (S < finish__R20_ultra)
        Set__R20_ultra();
    else if (S < finish__R20_ultra_min)
        Set__R20_ultra_min();
    else if (S < finish__R20_min)
        Set__R20_min();
    else if (S < finish__R20_min_norm)
        Set__R20_min_norm();
    else if (S < finish__R20)
        Set__R20();
    else if (S < finish__R20_R40)
        Set__R20_R40();
    else if (S < finish__R40)
        Set__R40();
    else if (S < finish__R40_norm_max)
        Set__R40_norm_max();
    else if (S < finish__R40_max)
        Set__R40_max();
    // From 100 on the body keeps its last band.
}

// Fixed bands stop when this returns false, as their shape is already set. Graded bands use it to
// switch the variants once, then go on to recompute their scale.
bool PL_MeshMorf::Enter(StatusMarf s) {
    if (statusMarf == s) return false;
    statusMarf = s;
    return true;
}

void PL_MeshMorf::R20_on() {
    transform_R20->gameObject().SetActive(true);
    transform_R40->gameObject().SetActive(false);
}
void PL_MeshMorf::R40_on() {
    transform_R20->gameObject().SetActive(false);
    transform_R40->gameObject().SetActive(true);
}
void PL_MeshMorf::Both_on() {
    transform_R20->gameObject().SetActive(true);
    transform_R40->gameObject().SetActive(true);
}

// The band methods set visibility and scale without relying on the band before, so a gate can take
// the size from 2 to 10 and the body goes straight to R40.
void PL_MeshMorf::Set__R20_ultra() {
    if (!Enter(StatusMarf::R20_ultra)) return;
    R20_on();
    transform_R20->SetLocalScale({scaleX__R20_ultra, 1, 1});
    ScaleX = scaleX__R20_ultra;
}

void PL_MeshMorf::Set__R20_ultra_min() {
    if (Enter(StatusMarf::R20_ultra_min)) R20_on();
    // The width runs from 0.5 at size 0.5 to 0.8 at size 1.5, so it meets the fixed bands on both
    // sides without a jump.
    ScaleX =
        Matt::Get_Y2(finish__R20_ultra, Size(), finish__R20_ultra_min, scaleX__R20_ultra, scaleX__R20_min);
    transform_R20->SetLocalScale({ScaleX, 1, 1});
}

void PL_MeshMorf::Set__R20_min() {
    if (!Enter(StatusMarf::R20_min)) return;
    R20_on();
    transform_R20->SetLocalScale({scaleX__R20_min, 1, 1});
    ScaleX = scaleX__R20_min;
}

void PL_MeshMorf::Set__R20_min_norm() {
    if (Enter(StatusMarf::R20_min_norm)) R20_on();
    // Goes from 0.8 at size 1.6 to the full width 1 at size 3.
    ScaleX = Matt::Get_Y2(finish__R20_min, Size(), finish__R20_min_norm, scaleX__R20_min, 1);
    transform_R20->SetLocalScale({ScaleX, 1, 1});
}

void PL_MeshMorf::Set__R20() {
    if (!Enter(StatusMarf::R20)) return;
    R20_on();
    // Y and Z are written too because the cross-fade shrinks this variant on all axes.
    transform_R20->SetLocalScale({1, 1, 1});
    ScaleX = 1;
}

void PL_MeshMorf::Set__R20_R40() {
    if (Enter(StatusMarf::R20_R40)) {
        Both_on();
        ScaleX = 1;
    }
    // At size 3.5 R20 has scale 1 and R40 0.8; towards size 7 the two values swap, so the larger
    // variant takes over gradually.
    const float f = Matt::Get_Y2(finish__R20, Size(), finish__R20_R40, 0, 0.2f);
    transform_R20->SetLocalScale(eng::Vector3::one() * (1 - f));
    transform_R40->SetLocalScale(eng::Vector3::one() * (0.8f + f));
}

void PL_MeshMorf::Set__R40() {
    if (!Enter(StatusMarf::R40)) return;
    R40_on();
    transform_R40->SetLocalScale({1, 1, 1});
    ScaleX = 1;
}

void PL_MeshMorf::Set__R40_norm_max() {
    if (Enter(StatusMarf::R40_norm_max)) R40_on();
    // Widens from 1 at size 15 to 1.6 at size 20.
    ScaleX = Matt::Get_Y2(finish__R40, Size(), finish__R40_norm_max, 1, scaleX__R40_max);
    transform_R40->SetLocalScale({ScaleX, 1, 1});
}

void PL_MeshMorf::Set__R40_max() {
    if (!Enter(StatusMarf::R40_max)) return;
    R40_on();
    transform_R40->SetLocalScale({scaleX__R40_max, 1, 1});
    ScaleX = scaleX__R40_max;
}

void PL_MeshMorf::CheckScene(const eng::Scene&, std::vector<std::string>& problems) const {
    const std::string who = "the body '" + eng::ObjectPath(gameObject()) + "'";
    // The band methods use both references without a null check, so a scene lacking either is
    // reported here.
    if (!transform_R20.get()) problems.push_back(who + " lacks its R20 variant (PL_MeshMorf.transform_R20)");
    if (!transform_R40.get()) problems.push_back(who + " lacks its R40 variant (PL_MeshMorf.transform_R40)");
}

// ---- PL_MeshSize ----

void PL_MeshSize::Inject(eng::Injector& in) {
    in(sceneState);
    in(pL_Main);
}

void PL_MeshSize::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_MeshSize::OnDisable() {
    AbstractBehaviour::OnDisable();
    // A growth cut short ends at its size, so the cached size and the scale agree.
    growTween.Complete();
    isBlockUpdate = false;
}

void PL_MeshSize::Start() {
    // The starting scale is set at once. With the cached size left at 0, a starting size above 1
    // would play as growth.
    cash_sizePlayer = pL_Main->sizePlayer;
    transform().SetLocalScale(eng::Vector3::one() * (sizePlayer_1_localScale * cash_sizePlayer));
}

void PL_MeshSize::Do(float) {
    if (isBlockUpdate) return;
    const float S = pL_Main->sizePlayer;
    if (cash_sizePlayer == S) return;
    const float a = S * sizePlayer_1_localScale;
    // A jump from 2 to 4 animates the scale up to 2; a rise of exactly 1, or a shrink, is applied
    // at once.
    if (S - cash_sizePlayer > kGrowStep) {
        isBlockUpdate = true;
        growTween = eng::DOScale(eng::Ref<eng::Transform>(&transform()), a, kGrowTime).OnComplete([this] {
            isBlockUpdate = false;
        });
    } else {
        transform().SetLocalScale(eng::Vector3::one() * a);
    }
    // Stored when the tween starts, not when it ends. If the size reaches 4.5 during that growth
    // to 4, the first update afterwards sees a difference of 0.5 and sets the scale to 2.25.
    cash_sizePlayer = S;
}

// ---- PL_MeshTwist ----

void PL_MeshTwist::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
}

void PL_MeshTwist::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

// Half a turn per second about X, or 3 degrees in a frame of 1/60 second.
void PL_MeshTwist::Start() { plusRot = eng::Vector3(180, 0, 0); }

void PL_MeshTwist::Do(float timeDelta) {
    if (!pl_Main->isDoStatus_run) return;
    transform().Rotate(plusRot * timeDelta, eng::Space::Self);
}

} // namespace Runner
