#pragma once
// Observer lists. The source of an event owns one ObserverList of the event's IOn... interface and
// raises the event by walking it; subscribers only Add and dispose their handle. Each pass calls the
// observers registered when it began, so observers may subscribe and unsubscribe (themselves or
// others) from inside Do, and may raise the same event again from there (the nested pass sees the
// list as it is then).
//
// Observer interfaces derive virtually from IObserver:
//     struct IOnUpdate : virtual IObserver { virtual void Do(float timeDelta) = 0; };
// Virtual, so that a component implementing several interfaces has exactly one IObserver; the
// untyped Add finds the interface from it with dynamic_cast.
//
// Observers are held as plain pointers. An observer must stay alive for the rest of an unchecked
// pass in which it was unsubscribed (the engine defers destruction to the end of the frame, which
// guarantees it within a frame); a pass held open across frames is a checked one, which skips it.
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>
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
class ObserverPass;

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

namespace detail {
// A snapshot buffer of a list's pool, in use while `pass` is set. Observers are stored as the list's
// interface type erased to void*, so one pass serves typed and untyped walks. A checked pass also
// notes each observer's handle, to drop the observers that unsubscribe before their turn (the handles
// are compared, never dereferenced).
struct ObserverSnapshot {
    std::vector<void*> observers;
    std::vector<const ObserverHandle*> handles;
    ObserverPass* pass = nullptr;
    bool checked = false;
};
} // namespace detail

// One pass over a list, behind both kinds of Enumerate (Dispatch, which cannot be held open, walks
// the live list instead). Start takes a snapshot of its own from the list's pool and returns it to walk with Next; Finish
// gives the snapshot back to the pool (at the last step, when the pass is abandoned, or on
// unwinding). Because each pass has its own snapshot, passes of one list may nest (an observer's Do
// raising the same event) or overlap (a routine holding a pass open across frames). The pool keeps
// its buffers, so a steady state allocates nothing.
//
// A checked pass also drops every observer that unsubscribes after the pass started and before its
// turn (a destroyed component unsubscribes in its disable hook); an unchecked pass calls the whole
// snapshot. Use a checked pass whenever the walk may be suspended between two calls. A list
// destroyed during a pass drops the rest of that pass.
class ObserverPass {
public:
    ObserverPass(IObserverList<>& list, bool checked) noexcept : list_(&list), checked_(checked) {}
    ObserverPass(const ObserverPass&) = delete;
    ObserverPass& operator=(const ObserverPass&) = delete;
    ~ObserverPass() { Finish(); }

    // Takes the snapshot and returns it; it stays readable until Finish, whatever happens to the
    // list. A pass cannot be restarted.
    inline std::span<void* const> Start();
    // Gives the snapshot back; later calls do nothing.
    inline void Finish() noexcept;
    // The list being walked; null once it was destroyed.
    IObserverList<>* list() const noexcept { return list_; }

    // One step of a walk from `at` to `end`: the next observer still in the snapshot, or null at the
    // end. The cursor lives with the caller, so the loop keeps it in registers.
    static void* Next(void* const*& at, void* const* end) noexcept {
        while (at != end) {
            if (void* observer = *at++) return observer;
        }
        return nullptr;
    }

private:
    friend class IObserverList<>;
    enum class State : uint8_t { Ready, Walking, Done };

    IObserverList<>* list_;
    detail::ObserverSnapshot* snapshot_ = nullptr;
    // The snapshot once its list is gone (emptied): the walk can still read it.
    std::unique_ptr<detail::ObserverSnapshot> orphan_;
    bool checked_;
    State state_ = State::Ready;
};

// The sequence of one pass, for a range-for. The snapshot is taken when iteration begins (begin()),
// not when the sequence is made, and given back at the last step. T is the list's interface, or
// void for the untyped view, which yields IObserver*. Iterating allocates nothing.
template <class T>
class ObserverSequence {
public:
    using value_type = std::conditional_t<std::is_void_v<T>, IObserver, T>*;
    struct Sentinel {};
    class Iterator {
    public:
        using value_type = ObserverSequence::value_type;
        using difference_type = std::ptrdiff_t;
        Iterator() = default;
        value_type operator*() const { return current_; }
        Iterator& operator++() {
            Step();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& it, Sentinel) { return it.current_ == nullptr; }

    private:
        friend class ObserverSequence;
        Iterator(ObserverSequence* sequence, std::span<void* const> snapshot)
            : sequence_(sequence), at_(snapshot.data()), end_(snapshot.data() + snapshot.size()) {
            Step();
        }
        void Step() {
            void* observer = ObserverPass::Next(at_, end_);
            if (!observer) {
                current_ = nullptr;
                sequence_->pass_.Finish();
            } else if constexpr (std::is_void_v<T>) {
                current_ = IObserverList<T>::AsObserver(*sequence_->pass_.list(), observer);
            } else {
                current_ = static_cast<T*>(observer);
            }
        }
        ObserverSequence* sequence_ = nullptr;
        void* const* at_ = nullptr;
        void* const* end_ = nullptr;
        value_type current_ = nullptr;
    };

    ObserverSequence(IObserverList<T>& list, bool checked) noexcept : pass_(list, checked) {}
    ObserverSequence(const ObserverSequence&) = delete;
    ObserverSequence& operator=(const ObserverSequence&) = delete;

    Iterator begin() { return Iterator(this, pass_.Start()); }
    Sentinel end() const { return {}; }

private:
    ObserverPass pass_;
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
    ObserverSequence<> Enumerate() { return ObserverSequence<>(*this, false); }
    // The same as a checked pass (see ObserverPass), for walks held open across frames.
    ObserverSequence<> EnumerateChecked() { return ObserverSequence<>(*this, true); }

    IObserverList(const IObserverList&) = delete;
    IObserverList& operator=(const IObserverList&) = delete;

protected:
    IObserverList() = default;
    // Lists are owned by their source and never deleted through an interface. A pass still open on
    // the list ends here.
    ~IObserverList();

    // Called by Remove before the handle is released, so checked passes skip its observer.
    void ForgetInCheckedPasses(const ObserverHandle& handle) noexcept {
        if (checkedPasses_ > 0) ForgetInOpenSnapshots(handle);
    }
    // Room in the first buffer for n observers, made as observers sign up (which allocates anyway),
    // so that the list's first pass, whenever it comes, allocates nothing.
    void KeepSnapshotRoom(std::size_t n);

public:
    // The first pass's buffer made now, for a list first walked in the middle of play (the lists
    // of a state pushed then), empty or not.
    void ReserveFirstPass() { KeepSnapshotRoom(static_cast<std::size_t>(ObserverCount())); }

private:
    friend class ObserverPass;
    template <class>
    friend class ObserverSequence;

    // Fills a pass's snapshot with the live registrations, in dispatch order, and their handles for
    // a checked pass.
    virtual void FillSnapshot(detail::ObserverSnapshot& snapshot) const = 0;
    // A snapshot observer (of the list's interface type) as IObserver.
    virtual IObserver* ToObserver(void* observer) const = 0;
    static IObserver* AsObserver(const IObserverList& list, void* observer) {
        return list.ToObserver(observer);
    }

    detail::ObserverSnapshot& Acquire(ObserverPass& pass, bool checked) {
        detail::ObserverSnapshot* snapshot = nullptr;
        for (const auto& s : snapshots_) {
            if (!s->pass) {
                snapshot = s.get();
                break;
            }
        }
        if (!snapshot) snapshot = &AddSnapshot();
        snapshot->checked = checked;
        FillSnapshot(*snapshot); // may grow the buffer: the snapshot is taken only once it is full
        snapshot->pass = &pass;
        if (checked) ++checkedPasses_;
        return *snapshot;
    }
    void Release(detail::ObserverSnapshot& snapshot) noexcept {
        if (snapshot.checked) --checkedPasses_;
        snapshot.pass = nullptr;
        snapshot.checked = false;
    }
    // A new buffer, only when more passes are open at once than ever before.
    detail::ObserverSnapshot& AddSnapshot();
    void ForgetInOpenSnapshots(const ObserverHandle& handle) noexcept;

    // One buffer per pass open at the same time; buffers are kept for reuse.
    std::vector<std::unique_ptr<detail::ObserverSnapshot>> snapshots_;
    int checkedPasses_ = 0;
};

inline std::span<void* const> ObserverPass::Start() {
    if (state_ != State::Ready) throw std::logic_error("an observer sequence cannot be restarted");
    snapshot_ = &list_->Acquire(*this, checked_);
    state_ = State::Walking;
    return snapshot_->observers;
}

inline void ObserverPass::Finish() noexcept {
    if (snapshot_) {
        if (list_) list_->Release(*snapshot_);
        snapshot_ = nullptr;
        orphan_.reset();
    }
    if (state_ != State::Ready) state_ = State::Done;
}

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
    ObserverSequence<T> Enumerate() { return ObserverSequence<T>(*this, false); }
    // The same as a checked pass (see ObserverPass), for walks held open across frames.
    ObserverSequence<T> EnumerateChecked() { return ObserverSequence<T>(*this, true); }

protected:
    IObserverList() = default;
    ~IObserverList() = default;
};

template <class T>
class ObserverList final : public IObserverList<T> {
public:
    ObserverList() = default;
    ObserverList(const ObserverList&) = delete;
    ObserverList& operator=(const ObserverList&) = delete;
    // Handles that outlive the list read as unregistered, so a later Dispose is harmless. A
    // Dispatch still under way stops after the observer it is calling.
    ~ObserverList() {
        for (const ObserverHandlePtr& handle : handles_)
            if (handle->List == this) handle->List = nullptr;
        for (Walk* walk = walks_; walk; walk = walk->outer) {
            walk->count = 0;
            walk->list = nullptr;
        }
    }

    int32_t ObserverCount() const override { return static_cast<int32_t>(observers_.size()); }

    void Add(ObserverHandlePtr& handle, T* observer) override {
        if (observer == nullptr) return;
        if (!handle) handle = std::make_shared<ObserverHandle>();
        // Passing a handle that is still registered would leave its old item behind.
        assert(handle->List == nullptr && "a registered handle passed to Add again");
        T* const* before = observers_.data();
        observers_.push_back(observer);
        try {
            handles_.push_back(handle);
        } catch (...) {
            observers_.pop_back();
            throw;
        }
        handle->Index = static_cast<int32_t>(observers_.size() - 1);
        handle->List = this;
        this->KeepSnapshotRoom(observers_.capacity());
        // Appending leaves what a running Dispatch walks in place; only a grown buffer moves it.
        if (walks_ && observers_.data() != before) {
            for (Walk* walk = walks_; walk; walk = walk->outer)
                if (!walk->copy) walk->data = observers_.data();
        }
    }

    void Add(ObserverHandlePtr& handle, IObserver* observer) override {
        if (T* typed = dynamic_cast<T*>(observer)) Add(handle, typed);
    }

    void Remove(ObserverHandle& handle) override {
        const std::size_t count = observers_.size();
        const auto index = static_cast<std::size_t>(handle.Index);
        if (handle.List != this || handle.Index < 0 || index >= count || handles_[index].get() != &handle) return;
        this->ForgetInCheckedPasses(handle);
        if (walks_) DetachWalks();
        // The list may hold the last reference to the handle: keep it alive until we are done.
        ObserverHandlePtr removed = std::move(handles_[index]);
        handle.List = nullptr;
        if (index != count - 1) {
            handles_[index] = std::move(handles_.back());
            observers_[index] = observers_.back();
            if (handles_[index]->List == this) handles_[index]->Index = handle.Index;
        }
        handles_.pop_back();
        observers_.pop_back();
    }

    // Raises the event: calls Do(args...) on every observer registered when the call began, in
    // order, also those that unsubscribe during it; observers added during it wait for the next
    // one. It walks the live registrations and copies them only once one is removed during the walk
    // (the copy buffer is kept, so a steady state allocates nothing).
    template <class... A>
    void Dispatch(A&&... args) {
        Walk walk(*this);
        // walk.data and walk.count are read afresh after each call: Do may move or end the walk.
        for (std::size_t i = 0; i < walk.count; ++i) walk.data[i]->Do(args...);
    }

private:
    // A buffer the running Dispatch calls read from once the live registrations changed under them.
    struct Copy {
        std::vector<T*> observers;
        int users = 0;
    };
    // One running Dispatch; they nest, innermost first.
    struct Walk {
        explicit Walk(ObserverList& l) noexcept
            : list(&l), outer(l.walks_), data(l.observers_.data()), count(l.observers_.size()) {
// GCC 12 cannot see that the destructor unlinks the walk again (or that the list is gone by then).
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
            l.walks_ = this;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
        }
        ~Walk() {
            if (!list) return;
            list->walks_ = outer;
            if (copy) --copy->users;
        }
        Walk(const Walk&) = delete;
        Walk& operator=(const Walk&) = delete;
        ObserverList* list;
        Walk* outer;
        T* const* data;
        std::size_t count;
        Copy* copy = nullptr;
    };

    // Before a removal: every Dispatch still reading the live registrations moves to a copy of them
    // (they all began after the last change, so one copy serves them all).
    void DetachWalks() {
        Copy* copy = nullptr;
        for (Walk* walk = walks_; walk; walk = walk->outer) {
            if (walk->copy) continue;
            if (!copy) copy = &FreeCopy();
            walk->copy = copy;
            walk->data = copy->observers.data();
            ++copy->users;
        }
    }
    Copy& FreeCopy() {
        Copy* copy = nullptr;
        for (const auto& c : copies_) {
            if (c->users == 0) {
                copy = c.get();
                break;
            }
        }
        if (!copy) copy = copies_.emplace_back(std::make_unique<Copy>()).get();
        copy->observers.assign(observers_.begin(), observers_.end());
        return *copy;
    }

    void FillSnapshot(detail::ObserverSnapshot& snapshot) const override {
        const std::size_t count = observers_.size();
        snapshot.observers.resize(count);
        for (std::size_t i = 0; i < count; ++i) snapshot.observers[i] = observers_[i];
        if (!snapshot.checked) return;
        snapshot.handles.resize(count);
        for (std::size_t i = 0; i < count; ++i) snapshot.handles[i] = handles_[i].get();
    }
    IObserver* ToObserver(void* observer) const override { return static_cast<T*>(observer); }

    // Live registrations in dispatch order: observers_[i] is registered by handles_[i], and
    // handles_[i]->Index == i. The handles are held here, so a registered handle lives as long as
    // its registration.
    std::vector<T*> observers_;
    std::vector<ObserverHandlePtr> handles_;
    Walk* walks_ = nullptr;
    std::vector<std::unique_ptr<Copy>> copies_;
};

} // namespace Groundwork
