#pragma once
// Stains: pooled coloured marks placed on the ground that go back to their pool 5 s later.
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "platform/di/Container.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Prefab.h"

#include <cstdint>

namespace eng {
class Material;
}

namespace Groundwork {

// Shared stain settings; none yet.
struct KljksaConfig {
    void Fields(eng::FieldVisitor&) {}
};

class AbstractKljksa : public AbstractBehaviour, public eng::IPoolable<>, public IDisposable {
public:
    class Factory : public eng::PlaceholderFactory<AbstractKljksa> {};

    void OnDespawned() override = 0;
    void OnSpawned(eng::IMemoryPool* pool) override = 0;
    void Dispose() override = 0;
    // Places the stain at pos with local scale scale, tinted color (r, g, b), turned by a random angle.
    virtual void Show(eng::Vector3 pos, eng::Vector3 scale, eng::Vector3 color) = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    eng::IMemoryPool* pool = nullptr;
    PoolHome home;
};

class Kljksa : public AbstractKljksa {
public:
    static constexpr float kLife = 5;
    // Its renderer's own material.
    eng::Material* _material = nullptr;

    void Awake() override;
    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Dispose() override;
    void Show(eng::Vector3 pos, eng::Vector3 scale, eng::Vector3 color) override;

private:
    // Tells one use from the next, so an old timer never returns a later use.
    uint32_t spawns = 0;
};

// Binds AbstractKljksa::Factory, backed by a pool of poolSize instances of PrefabKljksa under this object.
class KljksaFactory : public eng::Installer {
public:
    int poolSize = 30;
    eng::Prefab PrefabKljksa;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabKljksa", PrefabKljksa);
    }
    void InstallBindings(eng::Container& container) override;
};

class IKljksaManager {
public:
    virtual ~IKljksaManager() = default;
    virtual void Creat(eng::Vector3 pos, eng::Vector3 scale, eng::Vector3 color) = 0;
    // Stains return by themselves; this does nothing.
    virtual void Del(AbstractKljksa* kljksa) = 0;
};

class KljksaManager : public AbstractService<IKljksaManager>, public IKljksaManager {
public:
    AbstractKljksa::Factory* kljksaFactory = nullptr;
    KljksaConfig kljksaConfig;

    void Fields(eng::FieldVisitor& f) override { f("kljksaConfig", kljksaConfig); }
    void Inject(eng::Injector& in) override { in(kljksaFactory); }
    void Creat(eng::Vector3 pos, eng::Vector3 scale, eng::Vector3 color) override;
    void Del(AbstractKljksa*) override {}
};

} // namespace Groundwork
