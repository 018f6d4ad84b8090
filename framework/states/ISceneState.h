#pragma once
// A scene state is one layer of the screen stack and the source of the per-frame events of the
// components that belong to it. The scene state manager raises the frame events; the state raises
// its own transitions.
//
// A pausing state is one whose UpdateParentState is false. Any Do below may push and pop states (in
// effect from the manager's next walk) and subscribe or unsubscribe (from that list's next dispatch);
// a Do never raises the same list again.
#include "framework/core/ObserverList.h"
#include "framework/core/Observes.h"

#include <cstdint>

namespace Groundwork {

// Each frame while no state above stopped its parents' updates (scaled time); the frame's own work.
class IOnUpdate : public virtual IObserver {
public:
    virtual void Do(float timeDelta) = 0;
};

// Each frame instead of OnUpdate once a state above stopped its parents' updates; work that goes on paused.
class IOnUpdateDuringPause : public virtual IObserver {
public:
    virtual void Do(float timeDelta) = 0;
};

// Each physics step before the world moves, top down to the first pausing state; sets forces, velocities.
class IOnFixedUpdate : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// Each frame after updates, tweens and routines, top down to the first pausing state; cameras follow here.
class IOnLateUpdate : public virtual IObserver {
public:
    virtual void Do(float timeDelta) = 0;
};

// At once when the state is pushed (now visible); shows the state's UI.
class IOnStateActivate : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// At once when the state is popped (no longer visible); hides the state's UI.
class IOnStateDeactivate : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// At the manager's first walk after the state came to the top; enables the state's input.
class IOnStateBecomeTopmost : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// At once when the current state is popped, else at the walk after a push over it; disables input.
class IOnStateResignTopmost : public virtual IObserver {
public:
    virtual void Do() = 0;
};

// At the first walk after the state's position (0 at the bottom) changed; orders its canvas.
class IOnStateSortingOrderChanged : public virtual IObserver {
public:
    virtual void Do(int32_t order) = 0;
};

class ISceneState {
public:
    virtual ~ISceneState() = default;
    virtual bool IsTopmost() const = 0;
    virtual bool IsVisible() const = 0;
    virtual int32_t SortingOrder() const = 0;
    // Whether the states below keep receiving OnUpdate, OnFixedUpdate and OnLateUpdate.
    virtual bool UpdateParentState() const = 0;
    virtual IObserverList<IOnUpdate>& OnUpdate() = 0;
    virtual IObserverList<IOnUpdateDuringPause>& OnUpdateDuringPause() = 0;
    virtual IObserverList<IOnFixedUpdate>& OnFixedUpdate() = 0;
    virtual IObserverList<IOnLateUpdate>& OnLateUpdate() = 0;
    virtual IObserverList<IOnStateActivate>& OnActivate() = 0;
    virtual IObserverList<IOnStateDeactivate>& OnDeactivate() = 0;
    virtual IObserverList<IOnStateBecomeTopmost>& OnBecomeTopmost() = 0;
    virtual IObserverList<IOnStateResignTopmost>& OnResignTopmost() = 0;
    virtual IObserverList<IOnStateSortingOrderChanged>& OnSortingOrderChanged() = 0;
};

// The transitions, driven by the scene state manager only. Each is idempotent: it changes its field
// first, then raises its list, so observers read the new value.
class ISceneStateInternal {
public:
    virtual ~ISceneStateInternal() = default;
    virtual void InternalBecomeTopmost() = 0;
    virtual void InternalResignTopmost() = 0;
    virtual void InternalActivate() = 0;
    virtual void InternalDeactivate() = 0;
    virtual void InternalSetSortingOrder(int32_t order) = 0;
};

} // namespace Groundwork
