#pragma once
// Pulls the follow camera back as the blob grows (PL_Camera) and pushes the fog back with it
// (PL_Fog).
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneCheck.h"
#include "platform/tween/Tween.h"

namespace eng {
class FollowCamera;
}

namespace Runner {

class PL_Main;
class GameManager;

class PL_Camera : public Groundwork::AbstractBehaviour,
                  public Groundwork::IOnUpdate,
                  public eng::ISceneCheck {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    GameManager* gameManager = nullptr;
    // The follow camera's object. Scene-configured.
    eng::Ref<eng::GameObject> followCamera;
    // Its component that keeps it at an offset from its target, found when created.
    eng::Ref<eng::FollowCamera> followComponent;
    eng::Vector3 vectorNow;
    float cash_sizePlayer = 0;
    // Follow offset per unit of size: twice the authored one, so size 0.5 keeps it.
    eng::Vector3 sizePlayer_1_vector1;
    const float sizePlayer_1_speed = 0.3f;
    float centerX = 0;
    eng::Tween offsetTween;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Do(float timeDelta) override;

    void CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const override;

private:
    void Apply(const eng::Vector3& offset);
};

class PL_Fog : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    float cash_sizePlayer = 0;
    const float sizePlayer_1_Speed = 0.2f;
    eng::Tween fogTween;
    float nowKoff = 1;

    // Fog distances at factor 1.
    static constexpr float kFogStart = 30;
    static constexpr float kFogEnd = 50;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Do(float timeDelta) override;

private:
    void Apply() const;
};

} // namespace Runner
