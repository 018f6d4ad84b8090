#pragma once
// Routine: work spread over frames, written as a coroutine and run by a RoutineRunner.
//
//   Routine Fade(Image& image) {
//       while (image.alpha < 1) { image.alpha += 0.1f; co_await NextFrame{}; }
//   }
//
// A routine body may await only the waits below, a Task, or another Routine. Frames are counted by
// the runner's Step calls; "a later frame" means the first Step of a frame after the one in which the
// routine paused (see RoutineRunner for which frame a pause between two Steps belongs to).
#include "platform/routine/Task.h"

#include <coroutine>
#include <exception>
#include <type_traits>
#include <utility>

namespace eng {

class RoutineRunner;

// The time that passed in one Step.
struct StepDelta {
    float scaled = 0;
    float unscaled = 0;
};

namespace detail {
// What a paused routine stack waits for: polled once per Step, true when the wait is over.
struct Wait {
    bool (*poll)(void* self, const StepDelta& delta) = nullptr;
    void* self = nullptr;
};
// Base of the waits a routine may await.
struct RoutineAwaitable {};
} // namespace detail

// Owns its coroutine frame. Destroying a routine that has not run to its end frees its frame, and with
// it the frames of the routines it is awaiting.
class [[nodiscard]] Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    explicit operator bool() const { return static_cast<bool>(handle_); }
    bool Done() const { return handle_ && handle_.done(); }

    // Awaiting a routine runs it inside the awaiting one: it starts at once, is stepped in the same
    // frames, and the awaiting routine goes on in the frame it ends. An exception it lets out is
    // rethrown at the co_await.
    class Awaiter;
    Awaiter operator co_await() & noexcept;
    Awaiter operator co_await() && noexcept;

private:
    friend class RoutineRunner;
    explicit Routine(Handle handle) : handle_(handle) {}
    void Reset() {
        if (handle_) std::exchange(handle_, {}).destroy();
    }
    Handle handle_;
};

struct Routine::promise_type {
    // Every frame of a nested stack points at the outermost one, which holds the stack's state.
    promise_type* root = this;
    std::coroutine_handle<> parent; // the awaiting routine; null for the outermost
    std::coroutine_handle<> leaf;   // outermost only: the innermost frame, the one to resume
    detail::Wait wait;              // outermost only: what the stack waits for
    std::exception_ptr error;

    Routine get_return_object() noexcept {
        leaf = Handle::from_promise(*this);
        return Routine(Handle::from_promise(*this));
    }
    // Lazy: a routine starts when a runner starts it or another routine awaits it.
    std::suspend_always initial_suspend() noexcept { return {}; }

    struct FinalAwaiter {
        bool await_ready() noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle self) noexcept {
            promise_type& p = self.promise();
            if (!p.parent) return std::noop_coroutine();
            p.root->leaf = p.parent; // hand the stack back with no frame in between
            return p.parent;
        }
        void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    template <class A>
    A&& await_transform(A&& awaitable) noexcept {
        using T = std::remove_cvref_t<A>;
        static_assert(std::is_base_of_v<detail::RoutineAwaitable, T> || std::is_same_v<T, Task> ||
                          std::is_same_v<T, Routine>,
                      "a routine awaits NextFrame, WaitForSeconds, WaitForSecondsRealtime, WaitUntil, "
                      "WaitWhile, a Task or a Routine");
        return std::forward<A>(awaitable);
    }
};

namespace detail {
// Parks the stack that `frame` belongs to on a wait.
inline void Park(Routine::Handle frame, bool (*poll)(void*, const StepDelta&), void* self) noexcept {
    Routine::promise_type& root = *frame.promise().root;
    root.leaf = frame;
    root.wait = {poll, self};
}
} // namespace detail

class Routine::Awaiter {
public:
    explicit Awaiter(Handle child) : child_(child) {}
    // An empty or finished routine has nothing left to run.
    bool await_ready() const noexcept { return !child_ || child_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        promise_type& c = child_.promise();
        c.parent = parent;
        c.root = parent.promise().root;
        c.root->leaf = child_;
        return child_; // start the inner routine in this same step
    }
    void await_resume() const {
        if (child_ && child_.promise().error) std::rethrow_exception(child_.promise().error);
    }

private:
    Handle child_;
};

inline Routine::Awaiter Routine::operator co_await() & noexcept { return Awaiter(handle_); }
inline Routine::Awaiter Routine::operator co_await() && noexcept { return Awaiter(handle_); }

// Resumes in the next frame.
struct NextFrame : detail::RoutineAwaitable {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept { detail::Park(h, &Poll, this); }
    void await_resume() const noexcept {}

private:
    static bool Poll(void*, const StepDelta&) { return true; }
};

namespace detail {
// Counts the deltas of the frames after the pause; always waits at least one frame, even for 0 s.
template <bool Scaled>
class TimeWait : public RoutineAwaitable {
public:
    explicit TimeWait(float seconds) : seconds_(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) noexcept {
        remaining_ = seconds_;
        Park(h, &Poll, this);
    }
    void await_resume() const noexcept {}

private:
    // Float frame deltas do not sum exactly (50 x 0.02f falls short of 1), so a microsecond counts as
    // there.
    static constexpr double kTolerance = 1e-6;
    static bool Poll(void* self, const StepDelta& delta) {
        auto& wait = *static_cast<TimeWait*>(self);
        wait.remaining_ -= Scaled ? delta.scaled : delta.unscaled;
        return wait.remaining_ <= kTolerance;
    }
    float seconds_;
    double remaining_ = 0;
};

template <class F, bool Until>
struct PredicateWait : RoutineAwaitable {
    F predicate;
    // A condition that already holds goes on at once, without waiting a frame.
    bool await_ready() { return Satisfied(); }
    void await_suspend(Routine::Handle h) noexcept { Park(h, &Poll, this); }
    void await_resume() const noexcept {}

private:
    bool Satisfied() { return static_cast<bool>(predicate()) == Until; }
    static bool Poll(void* self, const StepDelta&) { return static_cast<PredicateWait*>(self)->Satisfied(); }
};
} // namespace detail

// Waits in scaled time, so it stands still while the time scale is 0.
struct WaitForSeconds : detail::TimeWait<true> {
    explicit WaitForSeconds(float seconds) : TimeWait(seconds) {}
};

// Waits in unscaled time.
struct WaitForSecondsRealtime : detail::TimeWait<false> {
    explicit WaitForSecondsRealtime(float seconds) : TimeWait(seconds) {}
};

// Polled once per frame until the predicate returns true (WaitUntil) or false (WaitWhile).
template <class F>
struct WaitUntil : detail::PredicateWait<F, true> {
    explicit WaitUntil(F predicate) : detail::PredicateWait<F, true>{{}, std::move(predicate)} {}
};
template <class F>
struct WaitWhile : detail::PredicateWait<F, false> {
    explicit WaitWhile(F predicate) : detail::PredicateWait<F, false>{{}, std::move(predicate)} {}
};

namespace detail {
class TaskAwaiter {
public:
    explicit TaskAwaiter(Task task) : task_(std::move(task)) {}
    // A task that is already complete goes on at once, without waiting a frame.
    bool await_ready() const { return task_.IsCompleted(); }
    void await_suspend(Routine::Handle h) noexcept { Park(h, &Poll, this); }
    // A failure completes the task like a success: the routine goes on, and may ask the task.
    void await_resume() const noexcept {}

private:
    static bool Poll(void* self, const StepDelta&) {
        return static_cast<TaskAwaiter*>(self)->task_.IsCompleted();
    }
    Task task_;
};
} // namespace detail

// Polls the task once per frame until it is completed.
inline detail::TaskAwaiter operator co_await(const Task& task) { return detail::TaskAwaiter(task); }

} // namespace eng
