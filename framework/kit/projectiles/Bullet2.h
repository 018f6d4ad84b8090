#pragma once
// Secondary bullets: simple projectiles that glide straight, frame by frame and without physics,
// from a start point to an end point, and vanish on arrival or when a caller reports a hit.
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "framework/states/ISceneState.h"
#include "platform/di/Container.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Prefab.h"

#include <unordered_map>

namespace Groundwork {

struct ParamBullet2Factory {
    eng::Vector3 posStart;
    eng::Vector3 posFinish;
};

// Base of the secondary bullet kinds. In its pool (inactive, pool null) or out and gliding.
class AbstractBullet2 : public AbstractBehaviour,
                        public eng::IPoolable<ParamBullet2Factory>,
                        public IDisposable {
public:
    class Factory : public eng::PlaceholderFactory<AbstractBullet2, ParamBullet2Factory> {};

    void OnDespawned() override = 0;
    void OnSpawned(ParamBullet2Factory paramBullet2Factory, eng::IMemoryPool* pool) override = 0;
    // Returns the bullet to its pool; does nothing while it is not out.
    void Dispose() override = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    void TakePool(eng::IMemoryPool* from) {
        pool = from;
        home.Remember(transform());
    }
    void ReleasePool() {
        home.Return(transform());
        pool = nullptr;
    }

    eng::IMemoryPool* pool = nullptr;

private:
    PoolHome home;
};

class IBullet2Manager {
public:
    virtual ~IBullet2Manager() = default;
    // Glide speed in world units per second.
    virtual float SPEED_BULLET() const = 0;
    virtual void Shot(eng::Vector3 posStart, eng::Vector3 posFinish) = 0;
    // A hit was reported: the bullet goes back to its pool if it is one of this service's.
    virtual void Bullet2HitTarget(AbstractBullet2* bullet) = 0;
    // Returns the bullet to its pool if it is one of this service's and still out; else nothing.
    virtual void DelBullet2(AbstractBullet2* bullet) = 0;
};

// Binds AbstractBullet2::Factory, backed by a pool of poolSize instances of PrefabBullet2 placed
// under this object. The pool grows on demand.
class Bullet2Factory : public eng::Installer {
public:
    int poolSize = 50;
    eng::Prefab PrefabBullet2;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabBullet2", PrefabBullet2);
    }
    void InstallBindings(eng::Container& container) override;
};

class Bullet2Manager : public AbstractService<IBullet2Manager>, public IBullet2Manager {
public:
    float speed_bullet = 30;
    AbstractBullet2::Factory* bullet2Factory = nullptr;

    void Fields(eng::FieldVisitor& f) override { f("speed_bullet", speed_bullet); }
    void Inject(eng::Injector& in) override { in(bullet2Factory); }

    float SPEED_BULLET() const override { return speed_bullet; }
    void Shot(eng::Vector3 posStart, eng::Vector3 posFinish) override;
    void Bullet2HitTarget(AbstractBullet2* bullet) override;
    void DelBullet2(AbstractBullet2* bullet) override;

    // Entries of ListActivBullet2 (an arrived bullet stays listed until it is shot again or deleted).
    int CountListed() const { return static_cast<int>(ListActivBullet2.size()); }
    bool IsListed(const AbstractBullet2* bullet) const { return ListActivBullet2.count(bullet) != 0; }

private:
    // Bullets handed out by Shot, with the id each had then.
    std::unordered_map<const AbstractBullet2*, eng::ObjectId> ListActivBullet2;
};

// The one secondary bullet kind: moves towards its end point by SPEED_BULLET per second on every
// update of its state, and returns itself to the pool once within 0.5 of it on every axis.
class Bullet2_std : public AbstractBullet2, public IOnUpdate {
public:
    IBullet2Manager* bulletManager = nullptr;
    ISceneState* state = nullptr;
    eng::Vector3 _posFinish;
    bool isFly = true;

    void Inject(eng::Injector& in) override {
        in(bulletManager);
        in(state);
    }
    void OnEnable() override;
    void OnDespawned() override;
    void OnSpawned(ParamBullet2Factory paramBullet2Factory, eng::IMemoryPool* pool) override;
    void Dispose() override;
    void Do(float timeDelta) override;
};

} // namespace Groundwork
