#pragma once
// Observer lists. The source of an event owns one ObserverList of the event's IOn... interface and
// raises the event by walking it; subscribers only Add and dispose their handle. A pass walks a
// snapshot, so observers may subscribe and unsubscribe (themselves or others) from inside Do.
//
// Observer interfaces derive virtually from IObserver:
//     struct IOnUpdate : virtual IObserver { virtual void Do(float timeDelta) = 0; };
// Virtual, so that a component implementing several interfaces has exactly one IObserver; the
// untyped Add finds the interface from it with dynamic_cast.
//
// Observers are held as plain pointers. An observer must stay alive for the rest of a pass in which
// it was unsubscribed (the engine defers destruction to the end of the frame, which guarantees it).
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Groundwork {

// Root of every observer interface: the untyped observer of the untyped list.
class IObserver {
public:
    virtual ~IObserver() = default;
};

template <class T = void>
class IObserverList;
template <class T = void>
class ObserverSequence;
template <class T>
class ObserverList;

// The token of one subscription. Created on subscription only (never per dispatch) and shared by the
// caller's handle variable, the list item it is registered with and the owner's manager.
class ObserverHandle final {
public:
    ObserverHandle() = default;
    ObserverHandle(const ObserverHandle&) = delete;
    ObserverHandle& operator=(const ObserverHandle&) = delete;

    // Ends the registration; does nothing when not registered. The handle may be freed by the list
    // during this call if nothing else holds it, so callers must not touch it through a raw pointer
    // afterwards.
    void Dispose();

    // Position of its item in List; meaningful only while List is set.
    int32_t Index = 0;
    // The list it is registered in; null when not registered (never was, removed, or the list died).
    IObserverList<>* List = nullptr;
};

// A handle variable: null until the first Add stores a new handle into it.
using ObserverHandlePtr = std::shared_ptr<ObserverHandle>;

// The sequence of one untyped pass. The snapshot is taken when iteration begins (begin()), not when
// Enumerate is called. The walk is released at the last step, or when the sequence is destroyed
// (the loop was left early or unwound by an exception). A sequence cannot be restarted.
template <>
class ObserverSequence<void> {
public:
    struct Sentinel {};
    class Iterator {
    public:
        using value_type = IObserver*;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        IObserver* operator*() const;
        Iterator& operator++() {
            if (++index_ == count_) sequence_->Finish();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& it, Sentinel) { return it.index_ == it.count_; }

    private:
        friend class ObserverSequence;
        Iterator(ObserverSequence* sequence, std::size_t count) : sequence_(sequence), count_(count) {}
        ObserverSequence* sequence_ = nullptr;
        std::size_t index_ = 0;
        std::size_t count_ = 0;
    };

    explicit ObserverSequence(IObserverList<>& list) : list_(&list) {}
    ObserverSequence(const ObserverSequence&) = delete;
    ObserverSequence& operator=(const ObserverSequence&) = delete;
    ~ObserverSequence();

    Iterator begin();
    Sentinel end() const { return {}; }

private:
    enum class State { Ready, Walking, Done };
    void Finish() noexcept;
    IObserverList<>* list_;
    State state_ = State::Ready;
};

// The untyped view of a list.
template <>
class IObserverList<void> {
public:
    virtual int32_t ObserverCount() const = 0;
    // Registers the observer if it implements the list's interface; otherwise leaves the handle
    // variable as it was.
    virtual void Add(ObserverHandlePtr& handle, IObserver* observer) = 0;
    // Swap-remove in O(1); a handle not registered in this list is ignored.
    virtual void Remove(ObserverHandle& handle) = 0;
    // The observers of one pass, as IObserver.
    ObserverSequence<> Enumerate() { return ObserverSequence<>(*this); }

    IObserverList(const IObserverList&) = delete;
    IObserverList& operator=(const IObserverList&) = delete;

protected:
    IObserverList() = default;
    // Lists are owned by their source and never deleted through an interface.
    ~IObserverList() = default;

private:
    template <class>
    friend class ObserverSequence;
    // One pass: BeginPass fills the snapshot and returns its size, EndPass releases the walk.
    virtual std::size_t BeginPass() = 0;
    virtual IObserver* SnapshotItem(std::size_t index) const = 0;
    virtual void EndPass() noexcept = 0;
};

inline IObserver* ObserverSequence<void>::Iterator::operator*() const {
    return sequence_->list_->SnapshotItem(index_);
}

inline ObserverSequence<void>::~ObserverSequence() { Finish(); }

inline void ObserverSequence<void>::Finish() noexcept {
    if (state_ == State::Walking) list_->EndPass();
    if (state_ != State::Ready) state_ = State::Done;
}

inline ObserverSequence<void>::Iterator ObserverSequence<void>::begin() {
    if (state_ != State::Ready) throw std::logic_error("an observer sequence cannot be restarted");
    const std::size_t count = list_->BeginPass();
    state_ = State::Walking;
    if (count == 0) Finish();
    return Iterator(this, count);
}

// The sequence of one typed pass; same rules as the untyped one. Iterating it allocates nothing.
template <class T>
class ObserverSequence {
public:
    struct Sentinel {};
    class Iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        T* operator*() const { return *current_; }
        Iterator& operator++() {
            if (++current_ == last_) sequence_->Finish();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& it, Sentinel) { return it.current_ == it.last_; }

    private:
        friend class ObserverSequence;
        Iterator(ObserverSequence* sequence, T* const* current, T* const* last)
            : sequence_(sequence), current_(current), last_(last) {}
        ObserverSequence* sequence_ = nullptr;
        T* const* current_ = nullptr;
        T* const* last_ = nullptr;
    };

    explicit ObserverSequence(IObserverList<T>& list) : list_(&list) {}
    ObserverSequence(const ObserverSequence&) = delete;
    ObserverSequence& operator=(const ObserverSequence&) = delete;
    ~ObserverSequence() { Finish(); }

    Iterator begin() {
        if (state_ != State::Ready) throw std::logic_error("an observer sequence cannot be restarted");
        list_->BeginPass();
        state_ = State::Walking;
        const std::span<T* const> snapshot = list_->Snapshot();
        if (snapshot.empty()) Finish();
        return Iterator(this, snapshot.data(), snapshot.data() + snapshot.size());
    }
    Sentinel end() const { return {}; }

private:
    enum class State { Ready, Walking, Done };
    // The walk ends at the last step, when the loop is left early, or on unwinding.
    void Finish() noexcept {
        if (state_ == State::Walking) list_->EndPass();
        if (state_ != State::Ready) state_ = State::Done;
    }
    IObserverList<T>* list_;
    State state_ = State::Ready;
};

// The typed view of a list of observers of interface T.
template <class T>
class IObserverList : public IObserverList<> {
    static_assert(std::is_base_of_v<IObserver, T>, "an observer interface derives virtually from IObserver");

public:
    using IObserverList<>::Add;
    // Registers the observer (a null observer is ignored). A null handle variable receives a new
    // handle; a disposed handle is registered anew. There is no duplicate check.
    virtual void Add(ObserverHandlePtr& handle, T* observer) = 0;
    // The observers of one pass.
    ObserverSequence<T> Enumerate() { return ObserverSequence<T>(*this); }

protected:
    IObserverList() = default;
    ~IObserverList() = default;

private:
    friend class ObserverSequence<T>;
    virtual std::span<T* const> Snapshot() const = 0;
};

template <class T>
class ObserverList final : public IObserverList<T> {
public:
    // One registration. Items hold their handle, so a registered handle lives as long as its item.
    struct Item {
        ObserverHandlePtr handle;
        T* observer;
    };

    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    // Handles that outlive the list read as unregistered, so a later Dispose is harmless.
    ~ObserverList() {
        assert(walking == 0 && "an observer list destroyed during its own pass");
        for (Item& item : list)
            if (item.handle->List == this) item.handle->List = nullptr;
    }

    int32_t ObserverCount() const override { return static_cast<int32_t>(list.size()); }

    void Add(ObserverHandlePtr& handle, T* observer) override {
        if (observer == nullptr) return;
        if (!handle) handle = std::make_shared<ObserverHandle>();
        // Passing a handle that is still registered would leave its old item behind.
        assert(handle->List == nullptr && "a registered handle passed to Add again");
        handle->Index = static_cast<int32_t>(list.size());
        handle->List = this;
        list.push_back(Item{handle, observer});
    }

    void Add(ObserverHandlePtr& handle, IObserver* observer) override {
        if (T* typed = dynamic_cast<T*>(observer)) Add(handle, typed);
    }

    void Remove(ObserverHandle& handle) override {
        const std::size_t count = list.size();
        const auto index = static_cast<std::size_t>(handle.Index);
        if (handle.List != this || handle.Index < 0 || index >= count || list[index].handle.get() != &handle)
            return;
        // The item may hold the last reference to the handle: keep it alive until we are done.
        ObserverHandlePtr removed = std::move(list[index].handle);
        handle.List = nullptr;
        if (index != count - 1) {
            list[index] = std::move(list.back());
            if (list[index].handle->List == this) list[index].handle->Index = handle.Index;
        }
        list.pop_back();
    }

    // Raises the event: calls Do(args...) on every observer of one pass. Allocates nothing unless the
    // list has grown since the last pass.
    template <class... A>
    void Dispatch(A&&... args) {
        struct Pass {
            ObserverList* owner;
            ~Pass() { owner->EndPass(); }
        };
        const std::size_t count = BeginPass();
        Pass pass{this};
        for (std::size_t i = 0; i < count; ++i) cachedList[i]->Do(args...);
    }

private:
    std::size_t BeginPass() override {
        // One snapshot buffer per list: a pass never starts inside a pass of the same list.
        assert(walking == 0 && "an observer list dispatched from inside its own pass");
        // Without asserts a nested pass walks the outer snapshot instead of overwriting it under
        // the outer walk.
        if (walking == 0) {
            cachedList.resize(list.size());
            for (std::size_t i = 0; i < list.size(); ++i) cachedList[i] = list[i].observer;
        }
        ++walking;
        return cachedList.size();
    }
    IObserver* SnapshotItem(std::size_t index) const override { return cachedList[index]; }
    void EndPass() noexcept override { --walking; }
    std::span<T* const> Snapshot() const override { return {cachedList.data(), cachedList.size()}; }

    // Live registrations in dispatch order; list[i].handle->Index == i.
    std::vector<Item> list;
    // The observers of the current or last pass. Only observers: a pass never reads the handles.
    std::vector<T*> cachedList;
    int walking = 0;
};

} // namespace Groundwork
