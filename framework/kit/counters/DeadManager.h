#pragma once
// Fly-offs: pooled bodies thrown from a point in a direction, out until someone deletes them.
#include "platform/physics/Rigidbody.h"
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "platform/di/Container.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

#include <unordered_set>

namespace Groundwork {

class AbstractDead : public AbstractBehaviour, public eng::IPoolable<>, public IDisposable {
public:
    class Factory : public eng::PlaceholderFactory<AbstractDead> {};

    void OnDespawned() override = 0;
    void OnSpawned(eng::IMemoryPool* pool) override = 0;
    void Dispose() override = 0;
    // Puts the body at the world point posMir and throws it along dir.
    virtual void Fly(eng::Vector3 posMir, eng::Vector3 dir) = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    eng::IMemoryPool* pool = nullptr;
    PoolHome home;
};

class Dead : public AbstractDead {
public:
    static constexpr float kSpeed = 20;
    eng::Ref<eng::Rigidbody> _rigidbody;

    void Awake() override;
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Dispose() override;
    void Fly(eng::Vector3 posMir, eng::Vector3 dir) override;
};

// Binds AbstractDead::Factory, backed by a pool of poolSize instances of PrefabDead under this object.
class DeadFactory : public eng::Installer {
public:
    int poolSize = 100;
    eng::Prefab PrefabDead;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabDead", PrefabDead);
    }
    void InstallBindings(eng::Container& container) override;
};

class IDeadManager {
public:
    virtual ~IDeadManager() = default;
    // Throws a fly-off from posMir along dir.
    virtual void Creat(eng::Vector3 posMir, eng::Vector3 dir) = 0;
    // Takes a fly-off back; one that is not out through this manager is ignored.
    virtual void Del(AbstractDead* dead) = 0;
};

class DeadManager : public AbstractService<IDeadManager>, public IDeadManager {
public:
    AbstractDead::Factory* deadFactory = nullptr;
    std::unordered_set<AbstractDead*> ListDead;

    void Inject(eng::Injector& in) override { in(deadFactory); }
    void Creat(eng::Vector3 posMir, eng::Vector3 dir) override;
    void Del(AbstractDead* dead) override;
};

} // namespace Groundwork
