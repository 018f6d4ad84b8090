#pragma once
// Pooled effects: the effect types, the pooled base of every effect kind and the service that shows
// them.
#include "framework/core/AbstractBehaviour.h"
#include "framework/pools/Pooled.h"
#include "platform/di/MemoryPool.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <string_view>

namespace Groundwork {

enum class TypeEffect : int32_t {
    CanEat = 10, // the highlight ring under an edible subject
    Magic = 11,  // the burst when a plain subject is eaten
    KaPow = 12,  // the burst when a person is eaten or an enemy knocks the player over
};

// The name of a type, which is also the identifier its factory is bound under; empty for a value
// that is not a type.
std::string_view TypeEffectName(TypeEffect typeEffect);

// Base of every effect kind. An effect is in its pool (inactive, pool null) or out (active, pool
// set); it goes out through its factory and comes back only through Hide().
class AbstractEffect : public AbstractBehaviour, public eng::IPoolable<> {
public:
    // Hands out effects from the pool its installer binds it to.
    class Factory : public eng::PlaceholderFactory<AbstractEffect> {};

    // Runs before the pool deactivates the object.
    void OnDespawned() override = 0;
    // Runs after the pool activated the object.
    void OnSpawned(eng::IMemoryPool* pool) override = 0;
    // Places the effect at the world position pos and starts it.
    virtual void Show(eng::Vector3 pos) = 0;
    // Returns the effect to its pool; does nothing while it is not out.
    virtual void Hide() = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    // What every kind does on spawn and despawn besides its own work.
    void TakePool(eng::IMemoryPool* from) {
        pool = from;
        home.Remember(transform());
    }
    void ReleasePool() {
        home.Return(transform());
        pool = nullptr;
    }
    // Asks the pool to take this effect back (which runs OnDespawned).
    void Despawn() {
        if (eng::IMemoryPool* p = pool) p->Despawn(this);
    }

    eng::IMemoryPool* pool = nullptr;

private:
    PoolHome home;
};

// Shows effects by type. Each type has its own pool.
class IEffectManager {
public:
    virtual ~IEffectManager() = default;
    // Takes an effect of the type from its pool, shows it at the world position pos and returns it;
    // null for a value that is not a type. Callers treat the result as the kind they need
    // (CanEat: Effect_CanEat, Magic: Effect_magic).
    virtual AbstractEffect* Show(TypeEffect typeEffect, eng::Vector3 pos) = 0;
};

} // namespace Groundwork

ENG_ENUM_NAMES(Groundwork::TypeEffect, {"CanEat", 10}, {"Magic", 11}, {"KaPow", 12});
