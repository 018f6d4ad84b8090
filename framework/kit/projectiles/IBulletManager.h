#pragma once
// Bullets: what a target answers about itself, the spawn parameters, the pooled base every bullet
// kind shares, the target interface and the service that fires bullets and referees their hits.
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "framework/states/ISceneState.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <span>

namespace eng {
class GameObject;
class Rigidbody;
class Transform;
} // namespace eng

namespace Groundwork {

class IBulletManager;
class IFireBoomManager;

// A target's answer to a bullet hit. `not` is a C++ keyword, so its value is spelled not_ in code;
// scene files name it "not".
enum class WhereTargetBullet : int32_t {
    not_ = 0,
    needDel = 10,
    wall = 20,
    enemyStaticElive = 30,
    enemyStaticDie = 40,
    enemyDinamicElive = 50,
    enemyDinamicDie = 60,
    objectStaticElive = 70,
    objectStaticDie = 80,
    ignor = 100,
};

struct ParamBulletFactory {
    eng::Vector3 posStart;
    eng::Vector3 posFinish;
    // Carries the bullet until it reaches its aim point; may be null.
    eng::Transform* parent = nullptr;
};

class AbstractBullet;

// Implemented by whatever a bullet may hit.
class ITargetBullet {
public:
    virtual ~ITargetBullet() = default;
    virtual WhereTargetBullet GetWhereTargetBullet() = 0;
    // The bullet accepted the hit; posBullet is where it was just before the hit was handled.
    // Runs from the physics contact callbacks.
    virtual void BulletGoal(eng::Vector3 posBullet, AbstractBullet* bullet) = 0;
};

// Base of every bullet kind. A bullet is in its pool (inactive, pool null) or out; while out and
// enabled it is steered on every physics step of its state until it reaches its aim point.
class AbstractBullet : public AbstractBehaviour,
                       public eng::IPoolable<ParamBulletFactory>,
                       public IDisposable,
                       public IOnFixedUpdate {
public:
    // Hands out bullets from the pool its installer binds it to; the parameters launch them.
    class Factory : public eng::PlaceholderFactory<AbstractBullet, ParamBulletFactory> {};

    IBulletManager* bulletManager = nullptr;
    ISceneState* state = nullptr;
    IFireBoomManager* fireBoomManager = nullptr;

    // The current aim point; it sinks by the manager's SPEED_DOWN on every steering step.
    eng::Vector3 _posFinish;
    // Still steered towards _posFinish.
    bool isNeedVelosity = false;
    // Still acts on hits.
    bool isActiv = true;
    eng::Rigidbody* _rigidbody = nullptr;

    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;

    // Runs before the pool deactivates the object.
    void OnDespawned() override;
    // Runs after the pool activated the object: places, attaches and launches the bullet.
    void OnSpawned(ParamBulletFactory paramBulletFactory, eng::IMemoryPool* pool) override;
    // Restores the pooled object and returns it to its pool; does nothing while it is not out.
    void Dispose() override;
    // Reacts to a target's answer; true when the target is to be told (BulletGoal).
    virtual bool Order(WhereTargetBullet whereTargetBullet) = 0;
    // Where hits are measured and explosions play.
    virtual eng::Vector3 GetPos();

    bool isOut() const { return pool != nullptr; }

    // The steering step, from the state's physics-step list.
    void Do() override;
    // One steering step: sink the aim point, head for it, end the steering once within 0.5.
    void SetVelocity();
    // Stops the steering: detaches, and lets gravity take the bullet.
    virtual void EndVelocity();

protected:
    // Whether the state's physics steps steer the bullet now.
    virtual bool Steered() const { return isNeedVelosity; }
    // Whether the bullet turns to face its aim point as it flies.
    virtual bool FacesAim() const { return false; }
    // Gravity goes off at launch (the arrow keeps it off from creation instead).
    virtual bool GravityOffAtLaunch() const { return true; }
    // The kind's part of the launch, before the first steering step.
    virtual void Launched() {}
    // The kind's part of disposal, before the body is reset (colours, particles).
    virtual void Restore() {}
    // The body's part of disposal.
    virtual void ResetBody();

    // Explode: a fire boom where the bullet is, then delete.
    void Boom();
    void Delete();

    eng::IMemoryPool* pool = nullptr;

private:
    PoolHome home;
};

class IBulletManager {
public:
    virtual ~IBulletManager() = default;
    virtual float SPEED_BULLET() const = 0;
    virtual float OFFSE_UP() const = 0;
    virtual float SPEED_DOWN() const = 0;
    // Spawns a bullet at posStart aimed at posFinish, carried by paret until it gets there.
    virtual void Shot(eng::Vector3 posStart, eng::Vector3 posFinish, eng::Transform* paret) = 0;
    // Referees a hit on one object (or its parents' ITargetBullet); bullets not in flight are ignored.
    virtual void BulletHitTarget(AbstractBullet* bullet, eng::GameObject* GOB_Target) = 0;
    // Referees a hit on several objects: the answer is slot 0's; every object with a target is told.
    virtual void BulletHitTargetS(AbstractBullet* bullet, std::span<eng::GameObject* const> GOB_TargetS) = 0;
    // Removes a bullet from play and returns it to its pool; a bullet not in flight is left alone.
    virtual void DelBullet(AbstractBullet* bullet) = 0;
};

} // namespace Groundwork

ENG_ENUM_NAMES(Groundwork::WhereTargetBullet, {"not", 0}, {"needDel", 10}, {"wall", 20},
               {"enemyStaticElive", 30}, {"enemyStaticDie", 40}, {"enemyDinamicElive", 50},
               {"enemyDinamicDie", 60}, {"objectStaticElive", 70}, {"objectStaticDie", 80}, {"ignor", 100});
