#pragma once
// Task: a completion handle. Whoever starts some work hands out a Task, keeps the TaskSource, and
// completes it when the work is over; a routine polls the task once per frame. Main thread only.
#include <concepts>
#include <exception>
#include <memory>
#include <vector>

namespace eng {

namespace detail {
struct TaskState;
}

// Cheap to copy: copies share one completion state.
class Task {
public:
    // A task bound to no source has nothing to wait for and reads as completed.
    Task() = default;

    // A failed task counts as completed too; ask IsFaulted() to tell the two apart.
    bool IsCompleted() const;
    bool IsFaulted() const;
    // The failure a faulted task was completed with; null otherwise.
    std::exception_ptr Error() const;

    static Task Completed() { return Task(); }
    // Completes once every task in the list has; faulted (with the first failure in list order)
    // if any of them is. An empty list is completed at once.
    static Task WhenAll(std::vector<Task> tasks);
    template <std::same_as<Task>... Rest>
    static Task WhenAll(const Task& first, const Rest&... rest) {
        return WhenAll(std::vector<Task>{first, rest...});
    }

private:
    friend class TaskSource;
    explicit Task(std::shared_ptr<detail::TaskState> state) : state_(std::move(state)) {}
    std::shared_ptr<detail::TaskState> state_;
};

// The completing side of a task. Copies share the same task, so a source can be captured by value in
// a completion callback.
class TaskSource {
public:
    TaskSource();

    Task GetTask() const;
    bool IsCompleted() const;

    // Each returns true if this call completed the task; a task completes once, later calls are
    // ignored (a tween's completion may well fire after the task was already ended another way).
    bool SetResult();
    bool Complete() { return SetResult(); }
    bool SetException(std::exception_ptr error);

private:
    std::shared_ptr<detail::TaskState> state_;
};

namespace detail {
struct TaskState {
    enum class Status : unsigned char { Pending, Succeeded, Faulted };
    Status status = Status::Pending;
    std::exception_ptr error;
    // Set for WhenAll: the state settles on the first poll that finds every part completed.
    std::vector<Task> parts;

    Status Poll();
};
} // namespace detail

} // namespace eng
