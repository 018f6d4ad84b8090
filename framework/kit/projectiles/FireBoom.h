#pragma once
// Fire booms (a short explosion that also vibrates the phone, back in its pool 2 s later) and fire
// stands (a lasting fire that burns until something disposes of it).
#include "framework/core/AbstractBehaviour.h"
#include "framework/input/VibroManager.h"
#include "framework/pools/Pooled.h"
#include "platform/di/Container.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

#include <cstdint>

namespace eng {
class ParticleSystem;
}

namespace Groundwork {

// A pooled object whose particle system on its own object plays while it is out.
class AbstractFire : public AbstractBehaviour, public eng::IPoolable<>, public IDisposable {
public:
    eng::Ref<eng::ParticleSystem> _particleSystem;

    // Takes the particle system and stops it.
    void Awake() override;
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    // Returns it to its pool; does nothing while it is not out.
    void Dispose() override;

    bool isOut() const { return pool != nullptr; }
    // Times it went out; tells one use from the next.
    uint32_t spawnCount() const { return spawns; }

private:
    eng::IMemoryPool* pool = nullptr;
    PoolHome home;
    uint32_t spawns = 0;
};

class FireBoom : public AbstractFire {
public:
    class Factory : public eng::PlaceholderFactory<FireBoom> {};
};

class FireStand : public AbstractFire {
public:
    class Factory : public eng::PlaceholderFactory<FireStand> {};
};

class IFireBoomManager {
public:
    virtual ~IFireBoomManager() = default;
    // Plays a fire boom at the world position pos and a soft-impact vibration; the boom returns to
    // its pool 2 s (scaled time) later.
    virtual void FireBoom(eng::Vector3 pos) = 0;
};

class IFireStandManager {
public:
    virtual ~IFireStandManager() = default;
    // Places a fire stand at the world position pos; it burns until something calls its Dispose().
    virtual void FireStand(eng::Vector3 pos) = 0;
};

// Binds FireBoom::Factory, backed by a pool of poolSize instances of PrefabFireBoom placed under
// this object. The pool grows on demand.
class FireBoomFactory : public eng::Installer {
public:
    int poolSize = 5;
    eng::Prefab PrefabFireBoom;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabFireBoom", PrefabFireBoom);
    }
    void InstallBindings(eng::Container& container) override;
};

// Binds FireStand::Factory the same way.
class FireStandFactory : public eng::Installer {
public:
    int poolSize = 80;
    eng::Prefab PrefabFireStand;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabFireStand", PrefabFireStand);
    }
    void InstallBindings(eng::Container& container) override;
};

class FireBoomManager : public AbstractService<IFireBoomManager>, public IFireBoomManager {
public:
    static constexpr float kLife = 2;
    Groundwork::FireBoom::Factory* fireBoomFactory = nullptr;
    IVibroManager* vibroManager = nullptr;

    void Inject(eng::Injector& in) override {
        in(fireBoomFactory);
        in(vibroManager);
    }
    void FireBoom(eng::Vector3 pos) override;
};

class FireStandManager : public AbstractService<IFireStandManager>, public IFireStandManager {
public:
    Groundwork::FireStand::Factory* fireStandFactory = nullptr;

    void Inject(eng::Injector& in) override { in(fireStandFactory); }
    void FireStand(eng::Vector3 pos) override;
};

} // namespace Groundwork
