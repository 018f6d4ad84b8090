#pragma once
// The projectile scene of the kit showcase: a turret with one gun per bullet kind fires at a fan
// of targets, one for each answer a target can give, and shoots secondary bolts between volleys.
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/projectiles/Bullet2.h"
#include "framework/kit/projectiles/BulletManager.h"
#include "framework/kit/projectiles/FireBoom.h"
#include "framework/states/ISceneState.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/io/Fields.h"
#include "platform/scene/Ref.h"

#include <unordered_map>
#include <vector>

namespace eng {
class Rigidbody;
}

namespace showcase {

// One barrel: fires its context's bullet kind from its muzzle. Bullets that lie about (faded,
// stuck, fallen) are swept back into the pool after `maxLife` seconds.
class ShowcaseGun : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    eng::Ref<eng::Transform> muzzle;
    float maxLife = 4;

    Groundwork::IBulletManager* bulletManager = nullptr;
    Groundwork::ISceneState* sceneState = nullptr;

    void Fields(eng::FieldVisitor& f) override {
        f("muzzle", muzzle);
        f("maxLife", maxLife);
    }
    void Inject(eng::Injector& in) override {
        in(bulletManager);
        in(sceneState);
    }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe(sceneState->OnUpdate());
    }
    void Fire(eng::Vector3 at);
    void Do(float timeDelta) override;

private:
    std::unordered_map<Groundwork::AbstractBullet*, float> age;
};

// Turns to each target in turn and fires every gun at it, one after the other; a secondary bolt
// follows each volley.
class ShowcaseTurret : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    std::vector<eng::Ref<ShowcaseGun>> guns;
    std::vector<eng::Ref<eng::Transform>> targets;
    // The part that turns.
    eng::Ref<eng::Transform> head;
    eng::Ref<eng::Transform> boltMuzzle;
    float interval = 0.35f;
    // Degrees per second.
    float turnSpeed = 240;

    Groundwork::IBullet2Manager* bullet2Manager = nullptr;
    Groundwork::ISceneState* sceneState = nullptr;

    void Fields(eng::FieldVisitor& f) override {
        f("guns", guns);
        f("targets", targets);
        f("head", head);
        f("boltMuzzle", boltMuzzle);
        f("interval", interval);
        f("turnSpeed", turnSpeed);
    }
    void Inject(eng::Injector& in) override {
        in(bullet2Manager);
        in(sceneState);
    }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe(sceneState->OnUpdate());
    }
    void Do(float timeDelta) override;

private:
    size_t target = 0;
    size_t gun = 0;
    float wait = 0.5f;
};

// Puts a knocked-away target back where it stood, kinematic again, `after` seconds later.
class ShowcaseTargetReset : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    float after = 2.5f;
    Groundwork::ISceneState* sceneState = nullptr;

    void Fields(eng::FieldVisitor& f) override { f("after", after); }
    void Inject(eng::Injector& in) override { in(sceneState); }
    void Start() override;
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe(sceneState->OnUpdate());
    }
    void Do(float timeDelta) override;

private:
    eng::Rigidbody* body = nullptr;
    eng::Vector3 homePos;
    eng::Quaternion homeRot;
    float away = 0;
};

// Lights a fire stand at each of its children when the scene starts.
class ShowcaseTorches : public Groundwork::AbstractBehaviour {
public:
    Groundwork::IFireStandManager* fireStandManager = nullptr;
    void Inject(eng::Injector& in) override { in(fireStandManager); }
    void Start() override;
};

// Registers the scene's own components (idempotent).
void RegisterProjectilesShowcase(eng::ComponentRegistry& registry);

} // namespace showcase
