#pragma once
// Pieces shared by the pooled modules: the disposable interface and the way an instance finds its
// way back under its installer.
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"

namespace Groundwork {

// Sends a pooled instance back to the pool that handed it out.
class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

// The parent a pooled instance waits under between uses (its installer's transform). Callers may
// hang an instance under another object while it is out; returning it home on despawn keeps it
// from being destroyed with that object.
class PoolHome {
public:
    // Called on spawn; the first call notes the parent the pool placed the instance under.
    void Remember(const eng::Transform& t) {
        if (known) return;
        home = t.parent();
        known = true;
    }
    // Called on despawn. Nothing moves while the instance is itself being destroyed, because the
    // scene is then taking the whole subtree apart.
    void Return(eng::Transform& t) const {
        eng::Transform* h = home.get();
        if (!h || t.parent() == h || t.gameObject().destroying() || h->gameObject().destroying()) return;
        t.SetParent(h, true);
    }

private:
    eng::Ref<eng::Transform> home;
    bool known = false;
};

} // namespace Groundwork
