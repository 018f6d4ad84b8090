#pragma once
// An empty pooled module: the smallest complete shape of a pooled module, to copy from.
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "platform/di/Container.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/scene/Prefab.h"

#include <unordered_set>

namespace Groundwork {

// Shared settings; none yet.
struct EEEConfig {
    void Fields(eng::FieldVisitor&) {}
};

class AbstractEEE : public AbstractBehaviour, public eng::IPoolable<>, public IDisposable {
public:
    class Factory : public eng::PlaceholderFactory<AbstractEEE> {};

    void OnDespawned() override = 0;
    void OnSpawned(eng::IMemoryPool* pool) override = 0;
    void Dispose() override = 0;
    virtual void Do1() = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    eng::IMemoryPool* pool = nullptr;
};

class EEE : public AbstractEEE {
public:
    void OnDespawned() override { pool = nullptr; }
    void OnSpawned(eng::IMemoryPool* from) override { pool = from; }
    void Dispose() override {
        if (eng::IMemoryPool* p = pool) p->Despawn(this);
    }
    void Do1() override {}
};

// Binds AbstractEEE::Factory, backed by a pool of poolSize instances of PrefabEEE under this object.
class EEEFactory : public eng::Installer {
public:
    int poolSize = 100;
    eng::Prefab PrefabEEE;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabEEE", PrefabEEE);
    }
    void InstallBindings(eng::Container& container) override {
        eng::BindFactoryPool<AbstractEEE::Factory>(container, "", poolSize, PrefabEEE, &transform());
    }
};

class IEEEManager {
public:
    virtual ~IEEEManager() = default;
    virtual AbstractEEE* Creat() = 0;
    // Takes an instance back; one that is not out through this manager is ignored.
    virtual void Del(AbstractEEE* eee) = 0;
};

class EEEManager : public AbstractService<IEEEManager>, public IEEEManager {
public:
    AbstractEEE::Factory* eeeFactory = nullptr;
    EEEConfig eeeConfig;
    std::unordered_set<AbstractEEE*> ListEEE;

    void Fields(eng::FieldVisitor& f) override { f("eeeConfig", eeeConfig); }
    void Inject(eng::Injector& in) override { in(eeeFactory); }
    AbstractEEE* Creat() override {
        AbstractEEE* e = eeeFactory->Create();
        if (e) ListEEE.insert(e);
        return e;
    }
    void Del(AbstractEEE* eee) override {
        if (!ListEEE.erase(eee)) return;
        eee->Dispose();
    }
};

} // namespace Groundwork
