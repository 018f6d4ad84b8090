/*
 * Scales the follow camera's offset and the fog distances with the blob's size. Both classes
 * compare the size on each update with the last one they acted on and, when it differs, replace
 * the running tween with one that starts from the value reached so far. The first value is set
 * without a tween, in Awake for the camera and in Start for the fog.
 */
#include "game/player/PL_Camera.h"

#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"
#include "platform/anim/FollowCamera.h"
#include "platform/io/SceneFile.h"
#include "platform/render/Lighting.h"
#include "platform/tween/Shortcuts.h"

#include <algorithm>

namespace Runner {

// ---- PL_Camera ----

void PL_Camera::Fields(eng::FieldVisitor& f) { f("followCamera", followCamera); }

void PL_Camera::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
    in(gameManager);
}

void PL_Camera::Awake() {
    eng::GameObject* camera = followCamera.get();
    followComponent = camera ? camera->GetComponent<eng::FollowCamera>() : nullptr;
    centerX = transform().position().x;
    eng::FollowCamera* follow = followComponent.get();
    if (!follow) return;
    sizePlayer_1_vector1 = follow->followOffset * 2.0f;
    cash_sizePlayer = pl_Main->sizePlayer;
    // Applied at once, so the camera starts at the distance for the initial size instead of
    // drifting there.
    Apply(sizePlayer_1_vector1 * cash_sizePlayer);
}

void PL_Camera::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_Camera::OnDisable() {
    AbstractBehaviour::OnDisable();
    // The tween's callbacks use this object, so it must not run on once the component is disabled.
    offsetTween.Kill();
}

void PL_Camera::Do(float) {
    if (!gameManager->isStatusGame_Game) return;
    const float S = pl_Main->sizePlayer;
    if (S == cash_sizePlayer) return;
    cash_sizePlayer = S;
    // Without this the old and new tweens would both write the offset. The new one begins at
    // vectorNow, so a change of size in mid-drift causes no jump.
    offsetTween.Kill();
    // Speed-based: the bigger the blob, the faster the camera drifts back.
    offsetTween = eng::Tweens::To<eng::Vector3>([this] { return vectorNow; },
                                                [this](const eng::Vector3& v) { Apply(v); },
                                                sizePlayer_1_vector1 * S, S * sizePlayer_1_speed)
                      .SetSpeedBased()
                      .SetTarget(this);
}

void PL_Camera::Apply(const eng::Vector3& offset) {
    // Recorded even without a follow component, because the tween reads its start value from here.
    vectorNow = offset;
    if (eng::FollowCamera* follow = followComponent.get()) follow->followOffset = offset;
}

void PL_Camera::CheckScene(const eng::Scene&, std::vector<std::string>& problems) const {
    const std::string who = "the blob's camera control '" + eng::ObjectPath(gameObject()) + "'";
    const eng::GameObject* camera = followCamera.get();
    if (!camera)
        problems.push_back(who + " lacks its follow camera (PL_Camera.followCamera)");
    else if (!camera->GetComponent<eng::FollowCamera>())
        problems.push_back(who + ": its camera '" + eng::ObjectPath(*camera) + "' has no FollowCamera");
}

// ---- PL_Fog ----

void PL_Fog::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
}

void PL_Fog::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_Fog::OnDisable() {
    AbstractBehaviour::OnDisable();
    fogTween.Kill();
}

void PL_Fog::Start() {
    cash_sizePlayer = pl_Main->sizePlayer;
    // The factor starts at 1 or more: size 0.5 gives fog from 30 to 50, size 2 from 60 to 100.
    nowKoff = std::max(cash_sizePlayer, 1.0f);
    Apply();
}

void PL_Fog::Do(float) {
    const float S = pl_Main->sizePlayer;
    // A size of 1 or less starts no tween, so a tween's target factor is above 1.
    if (S == cash_sizePlayer || S <= 1) return;
    cash_sizePlayer = S;
    fogTween.Kill();
    fogTween = eng::Tweens::To<float>([this] { return nowKoff; },
                                      [this](const float& v) {
                                          nowKoff = v;
                                          Apply();
                                      },
                                      S, S * sizePlayer_1_Speed)
                   .SetSpeedBased()
                   .SetTarget(this);
}

void PL_Fog::Apply() const {
    eng::RenderSettings::fogStartDistance = kFogStart * nowKoff;
    eng::RenderSettings::fogEndDistance = kFogEnd * nowKoff;
}

} // namespace Runner
