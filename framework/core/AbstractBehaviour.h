#pragma once
// The two base classes of the framework's components. Both subscribe to observer lists while
// enabled and drop every subscription in their disable hook (which also runs before destruction).
#include "framework/core/ObserverHandleManager.h"
#include "framework/core/ObserverList.h"
#include "platform/di/Container.h"
#include "platform/scene/Component.h"

#include <memory>

namespace Groundwork {

namespace detail {
// Lazily created subscription record shared by both bases.
class ObserverOwner {
protected:
    ObserverHandleManager& Observers() {
        if (!observers) observers = std::make_unique<ObserverHandleManager>();
        return *observers;
    }
    void ClearObservers() {
        if (observers) observers->Clear();
    }
    // The owner seen as the observer interface O; subscribing with one it lacks is a bug.
    template <class O, class Self>
    static O* As(Self* self) {
        O* o = dynamic_cast<O*>(self);
        if (!o) throw std::logic_error("component does not implement the observer interface it subscribes with");
        return o;
    }
    std::unique_ptr<ObserverHandleManager> observers;
};
} // namespace detail

class AbstractBehaviour : public eng::Component, protected detail::ObserverOwner {
public:
    // Subclasses call the base hook first, then make their Observe calls.
    void OnEnable() override {}
    void OnDisable() override { ClearObservers(); }

protected:
    using detail::ObserverOwner::Observers;

    // Registers this component, viewed as O, in observable.
    template <class O>
    void Observe(IObserverList<O>& observable) {
        Observers().Observe(observable, As<O>(this));
    }
    // The same with a handle kept by the caller, to end this one subscription early. A disposed
    // handle may be passed again: the same handle object is registered anew.
    template <class O>
    void Observe(ObserverHandlePtr& handle, IObserverList<O>& observable) {
        Observers().Observe(handle, observable, As<O>(this));
    }
    void Unobserve(const ObserverHandlePtr& handle) { Observers().Unobserve(handle); }
};

// A scene singleton: when its context is built it binds T to itself.
template <class T>
class AbstractService : public eng::Installer, protected detail::ObserverOwner {
public:
    void InstallBindings(eng::Container& container) override {
        T* self = dynamic_cast<T*>(this);
        if (!self)
            throw eng::InjectionError(eng::DemangledName(typeid(*this)) +
                                      " does not implement the type it binds");
        container.Bind<T>().FromInstance(self);
    }
    void OnEnable() override {}
    void OnDisable() override { ClearObservers(); }

protected:
    using detail::ObserverOwner::Observers;

    template <class O>
    void Observe(IObserverList<O>& observable) {
        Observers().Observe(observable, As<O>(this));
    }
};

} // namespace Groundwork
