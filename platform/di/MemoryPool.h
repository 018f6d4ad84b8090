#pragma once
// Memory pools of template instances and the placeholder factories that front them.
// Spawning activates an instance and then calls its spawn hook; despawning calls the despawn hook
// and then deactivates it. An empty pool grows on demand.
#include "platform/di/Container.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Prefab.h"
#include "platform/services/Log.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace eng {

class IMemoryPool {
public:
    IMemoryPool() { Registry().push_back(this); }
    virtual ~IMemoryPool() { std::erase(Registry(), this); }
    IMemoryPool(const IMemoryPool&) = delete;
    IMemoryPool& operator=(const IMemoryPool&) = delete;
    // Every pool alive now, oldest first (soak runs check that pools stop growing).
    static const std::vector<IMemoryPool*>& Live() { return Registry(); }

    // Returns an instance handed out by this pool. Anything else, or a second return, is ignored.
    virtual void Despawn(Component* item) = 0;
    virtual int NumActive() const = 0;
    virtual int NumInactive() const = 0;
    int NumTotal() const { return NumActive() + NumInactive(); }
    // Instances made on demand, because a spawn found the pool empty, over the pool's life.
    int NumGrown() const { return grown_; }

protected:
    int grown_ = 0;

private:
    static std::vector<IMemoryPool*>& Registry() {
        static std::vector<IMemoryPool*> pools;
        return pools;
    }
};

// Implemented by pooled components; P are the spawn parameters (none for most modules).
template <class TValue, class... P>
class MemoryPool;

template <class... P>
class IPoolable {
public:
    virtual ~IPoolable() = default;
    virtual void OnDespawned() = 0;
    virtual void OnSpawned(P... params, IMemoryPool* pool) = 0;

private:
    template <class, class...>
    friend class MemoryPool;
    // The pool that made this instance and the instance's slot in it, so that a return finds the
    // slot without a look-up. A copy keeps them, and the pool tells it from its instance.
    const IMemoryPool* poolOwner_ = nullptr;
    void* poolSlot_ = nullptr;
};

template <class TValue, class... P>
class MemoryPool final : public IMemoryPool {
public:
    using Make = std::function<TValue*()>;
    MemoryPool(Make make, int initialSize) : make_(std::move(make)) {
        for (int i = 0; i < initialSize; ++i)
            if (Slot* slot = Grow()) inactive_.push_back(slot);
    }

    TValue* Spawn(P... params) {
        Slot* slot = nullptr;
        while (!slot && !inactive_.empty()) {
            slot = inactive_.back();
            inactive_.pop_back();
            if (!Object::IsAlive(slot->id)) slot = nullptr; // destroyed behind the pool's back
        }
        if (!slot) {
            slot = Grow();
            if (slot) ++grown_;
        }
        if (!slot) return nullptr;
        TValue* v = slot->value;
        slot->out = true;
        ++active_;
        v->gameObject().SetActive(true);
        v->OnSpawned(params..., this);
        return v;
    }

    void Despawn(Component* item) override {
        // Instances come back every time an effect or a text ends: the cast is the memoized one.
        TValue* v = detail::ComponentCast<TValue>::From(item);
        Slot* slot = v ? SlotOf(v) : nullptr;
        if (!slot || !slot->out) return;
        slot->out = false;
        --active_;
        v->OnDespawned();
        v->gameObject().SetActive(false);
        inactive_.push_back(slot);
    }

    int NumActive() const override { return active_; }
    int NumInactive() const override { return static_cast<int>(inactive_.size()); }

private:
    // What the pool knows of one instance. Waiting instances are kept as their slots, and every
    // instance knows its own, so that neither a spawn nor a return looks the instance up.
    struct Slot {
        TValue* value = nullptr;
        ObjectId id;
        bool out = false;
    };
    using Poolable = IPoolable<P...>;
    // This pool's slot of v, or null when v did not come from this pool.
    Slot* SlotOf(TValue* v) const {
        const Poolable& p = *v;
        if (p.poolOwner_ != this) return nullptr;
        auto* slot = static_cast<Slot*>(p.poolSlot_);
        return slot && slot->value == v ? slot : nullptr;
    }
    Slot* Grow() {
        TValue* v = make_();
        if (!v) return nullptr;
        Slot* slot = SlotOf(v);
        if (!slot) {
            slot = &slots_.emplace_back();
            Poolable& p = *v;
            p.poolOwner_ = this;
            p.poolSlot_ = slot;
            // Every instance may come back at once: despawning never grows the list.
            if (inactive_.capacity() < slots_.size()) inactive_.reserve(std::max(slots_.size(), 2 * inactive_.capacity()));
        }
        *slot = Slot{v, v->id(), false};
        return slot;
    }
    Make make_;
    std::vector<Slot*> inactive_;
    // One slot per instance; a deque's elements stay where they are while it grows.
    std::deque<Slot> slots_;
    int active_ = 0;
};

// Base of a module's factory type; Create hands out an instance from the pool it is bound to.
template <class TValue, class... P>
class PlaceholderFactory {
public:
    using Value = TValue;
    using Pool = MemoryPool<TValue, P...>;
    virtual ~PlaceholderFactory() = default;
    TValue* Create(P... params) { return pool_ ? pool_->Spawn(params...) : nullptr; }
    Pool* pool() const { return pool_; }
    void SetPool(Pool* pool) { pool_ = pool; }

private:
    Pool* pool_ = nullptr;
};

namespace detail {
template <class TValue, class... P>
MemoryPool<TValue, P...>* PoolTypeOf(PlaceholderFactory<TValue, P...>*);
}

// Binds TFactory (under id) in container, backed by a pool of `size` instances of prefab placed
// under `parent`. Each instance is the prefab's root component of the factory's value type.
template <class TFactory>
TFactory& BindFactoryPool(Container& container, std::string_view id, int size, const Prefab& prefab,
                          Transform* parent) {
    using PoolT = std::remove_pointer_t<decltype(detail::PoolTypeOf(static_cast<TFactory*>(nullptr)))>;
    using TValue = typename TFactory::Value;
    auto make = [&container, prefab, parent, made = 0]() mutable -> TValue* {
        IInstantiator* inst = container.instantiator();
        if (!inst || !prefab) {
            Log::Error("pool of " + DemangledName(typeid(TValue)) + ": no template to instantiate");
            return nullptr;
        }
        GameObject* go = inst->Instantiate(prefab, parent, container, false);
        if (!go) return nullptr;
        // Every instance may be back under the parent at once, also those made while others were
        // out: returning one never grows the parent's list.
        if (parent && go->transform().parent() == parent) {
            const int want = parent->childCount() + ++made;
            if (parent->children().capacity() < static_cast<size_t>(want)) parent->ReserveChildren(2 * want);
        }
        auto* v = go->GetComponent<TValue>();
        if (!v) Log::Error("template '" + prefab.path() + "' has no " + DemangledName(typeid(TValue)) + " on its root");
        return v;
    };
    auto& pool = container.Own<PoolT>(make, size);
    auto& factory = container.Own<TFactory>();
    factory.SetPool(&pool);
    container.Bind<TFactory>(id).FromInstance(&factory);
    return factory;
}

} // namespace eng
