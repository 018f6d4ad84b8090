#pragma once
// What the blob meets on the track: PL_Collider tells contacts apart by tag and eats, passes gates,
// hands enemies to PL_Ememy or wins at the finish; PL_Ememy keeps the three shields and throws the
// body off the track on the fourth hit; PL_FindSub sweeps for subjects ahead.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Ref.h"
#include "platform/scene/SceneCheck.h"

#include <cstdint>

namespace Groundwork {
class IVibroManager;
class IEffectManager;
class ITextManager;
} // namespace Groundwork

namespace eng {
class Rigidbody;
class Collider;
} // namespace eng

namespace Runner {

class PL_Main;
class GameManager;

class PL_Collider : public Groundwork::AbstractBehaviour,
                    public Groundwork::IOnUpdate,
                    public eng::ISceneCheck {
public:
    // The tags compared, in the order they are tested.
    static constexpr const char* kTagS[] = {"Subject",    "Enemy",     "Subject_right", "Subject_left",
                                            "ObjSubject", "ZoneBasic", "Finish"};

    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    GameManager* gameManager = nullptr;
    Groundwork::IVibroManager* vibroManager = nullptr;
    float buf_ScaleX = 1;
    // Local z scale of the collider object at width factor 1; x and y stay kScaleXY.
    const float sizeZ = 90;
    static constexpr float kScaleXY = 75;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void OnTriggerEnter(eng::Collider& other) override;
    void Do(float timeDelta) override;

    // The size in tenths a gate is given: round half to even.
    static int32_t SizeInTenths(float sizePlayer);

    void CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const override;
};

class PL_Ememy : public Groundwork::AbstractBehaviour, public eng::ISceneCheck {
public:
    PL_Main* pl_Main = nullptr;
    GameManager* gameManager = nullptr;
    Groundwork::IEffectManager* effectManager = nullptr;
    Groundwork::ITextManager* textManager = nullptr;
    eng::Rigidbody* _rigidbody = nullptr;
    eng::Collider* _collider = nullptr;
    // Shields left; 3 from creation.
    int32_t Chance = 1;

    // Seconds of real time from the fatal hit to the loss.
    static constexpr float kLostDelay = 2;

    void Inject(eng::Injector& in) override;
    void Awake() override;
    void Player_vs_enemy(eng::GameObject& gameObject_enemy);

    void CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const override;
};

class PL_FindSub : public Groundwork::AbstractBehaviour {
public:
    int32_t Mask_Subject = 0;
    eng::RaycastHit hitInfo;

    void Awake() override;
    // Sweeps a box of half-extent 0.25 * scale from halfway along oldDistance, for at most half of
    // it, against the subject layer; on a hit newDistance is the distance from posMirStart.
    bool Find_Subject(const eng::Vector3& posMirStart, const eng::Vector3& direction, float scale,
                      float oldDistance, float& newDistance);
};

} // namespace Runner
