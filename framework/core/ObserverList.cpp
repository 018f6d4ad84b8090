#include "framework/core/ObserverHandleManager.h"

#include <algorithm>

namespace Groundwork {

void ObserverHandle::Dispose() {
    // Remove clears List; `this` may be gone once it returns.
    if (IObserverList<>* list = List) list->Remove(*this);
}

IObserverList<>::~IObserverList() {
    // Passes still open keep their snapshot, emptied, so their next step ends them.
    for (auto& snapshot : snapshots_) {
        ObserverPass* pass = snapshot->pass;
        if (!pass) continue;
        std::fill(snapshot->observers.begin(), snapshot->observers.end(), nullptr);
        pass->list_ = nullptr;
        pass->orphan_ = std::move(snapshot);
    }
}

detail::ObserverSnapshot& IObserverList<>::AddSnapshot() {
    return *snapshots_.emplace_back(std::make_unique<detail::ObserverSnapshot>());
}

void IObserverList<>::KeepSnapshotRoom(std::size_t n) {
    if (snapshots_.empty()) AddSnapshot();
    detail::ObserverSnapshot& s = *snapshots_.front();
    if (s.pass) return; // being walked: its buffers stay where they are
    s.observers.reserve(n);
    s.handles.reserve(n);
}

void IObserverList<>::ForgetInOpenSnapshots(const ObserverHandle& handle) noexcept {
    for (const auto& snapshot : snapshots_) {
        if (!snapshot->pass || !snapshot->checked) continue;
        for (std::size_t i = 0; i < snapshot->handles.size(); ++i) {
            if (snapshot->handles[i] != &handle) continue;
            snapshot->observers[i] = nullptr;
            snapshot->handles[i] = nullptr;
        }
    }
}

ObserverHandleManager& ObserverHandleManager::operator=(ObserverHandleManager&& other) noexcept {
    if (this != &other) {
        Clear();
        handles = std::move(other.handles);
        other.handles.clear();
    }
    return *this;
}

void ObserverHandleManager::Unobserve(const ObserverHandlePtr& handle) {
    if (!handle) return;
    // Keep the handle alive: `handle` may be one of our own records, erased below.
    const ObserverHandlePtr keep = handle;
    keep->Dispose();
    const auto it = std::find(handles.begin(), handles.end(), keep);
    if (it != handles.end()) handles.erase(it);
}

void ObserverHandleManager::Clear() {
    // Disposing never calls back into the manager, so the records stay put while we walk them.
    for (const ObserverHandlePtr& handle : handles) handle->Dispose();
    handles.clear();
}

ObserverHandlePtr ObserverHandleManager::Alloc() {
    auto handle = std::make_shared<ObserverHandle>();
    handles.push_back(handle);
    return handle;
}

void ObserverHandleManager::Add(ObserverHandlePtr handle) {
    if (handle) handles.push_back(std::move(handle));
}

} // namespace Groundwork
