#pragma once
// The record of every subscription made by one owner, so that they all end at once (a component
// clears it when disabled).
#include "framework/core/ObserverList.h"

#include <type_traits>
#include <vector>

namespace Groundwork {

class ObserverHandleManager final {
public:
    ObserverHandleManager() = default;
    ObserverHandleManager(const ObserverHandleManager&) = delete;
    ObserverHandleManager& operator=(const ObserverHandleManager&) = delete;
    ObserverHandleManager(ObserverHandleManager&& other) noexcept = default;
    ObserverHandleManager& operator=(ObserverHandleManager&& other) noexcept;
    // Ends what is still recorded, so no list keeps calling an owner that is gone.
    ~ObserverHandleManager() { Clear(); }

    // Subscribes with a fresh handle variable and returns the new handle.
    template <class T>
    ObserverHandlePtr Observe(IObserverList<T>& observable, std::type_identity_t<T>* observer) {
        ObserverHandlePtr handle;
        Observe(handle, observable, observer);
        return handle;
    }

    // Subscribes through the caller's handle variable (a disposed handle is registered anew) and
    // records the handle.
    template <class T>
    void Observe(ObserverHandlePtr& handle, IObserverList<T>& observable, std::type_identity_t<T>* observer) {
        observable.Add(handle, observer);
        Add(handle);
    }

    // Disposes the handle and forgets its first record; null is ignored.
    void Unobserve(const ObserverHandlePtr& handle);
    // Disposes every recorded handle in recording order, then forgets them all.
    void Clear();
    // A fresh unregistered handle, recorded.
    ObserverHandlePtr Alloc();
    // Records a handle (the same handle may be recorded more than once); null is not recorded.
    void Add(ObserverHandlePtr handle);

    std::size_t RecordedCount() const { return handles.size(); }

private:
    std::vector<ObserverHandlePtr> handles;
};

} // namespace Groundwork
