#include "framework/core/ObserverHandleManager.h"

#include <algorithm>

namespace Groundwork {

void ObserverHandle::Dispose() {
    // Remove clears List; `this` may be gone once it returns.
    if (IObserverList<>* list = List) list->Remove(*this);
}

void ObserverPass::Start() {
    if (state_ != State::Ready) throw std::logic_error("an observer sequence cannot be restarted");
    snapshot_ = &list_->Acquire(*this, checked_);
    state_ = State::Walking;
}

void ObserverPass::Finish() noexcept {
    if (snapshot_) list_->Release(*std::exchange(snapshot_, nullptr));
    if (state_ != State::Ready) state_ = State::Done;
}

IObserverList<>::~IObserverList() {
    for (const auto& snapshot : snapshots_)
        if (snapshot->pass) snapshot->pass->Detach();
}

detail::ObserverSnapshot& IObserverList<>::Acquire(ObserverPass& pass, bool checked) {
    auto free = std::find_if(snapshots_.begin(), snapshots_.end(), [](const auto& s) { return !s->pass; });
    // A new buffer only when more passes are open at once than ever before.
    detail::ObserverSnapshot& snapshot =
        free != snapshots_.end() ? **free : *snapshots_.emplace_back(std::make_unique<detail::ObserverSnapshot>());
    FillSnapshot(snapshot.entries);
    snapshot.pass = &pass;
    snapshot.checked = checked;
    if (checked) ++checkedPasses_;
    return snapshot;
}

void IObserverList<>::Release(detail::ObserverSnapshot& snapshot) noexcept {
    if (snapshot.checked) --checkedPasses_;
    snapshot.pass = nullptr;
    snapshot.checked = false;
}

void IObserverList<>::ForgetInOpenSnapshots(const ObserverHandle& handle) noexcept {
    for (const auto& snapshot : snapshots_) {
        if (!snapshot->pass || !snapshot->checked) continue;
        for (detail::ObserverSnapshotEntry& entry : snapshot->entries)
            if (entry.handle == &handle) entry = {nullptr, nullptr};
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
