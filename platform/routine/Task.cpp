/*
 * Settles the completion state that copies of a Task and its TaskSource share. A source sets the
 * status directly, while a WhenAll state works out its own when polled, by polling its parts in
 * turn. Once the status leaves Pending it stays fixed.
 */
#include "platform/routine/Task.h"

namespace eng {
namespace detail {

TaskState::Status TaskState::Poll() {
    if (status != Status::Pending || parts.empty()) return status;
    const Task* firstFault = nullptr;
    for (const Task& part : parts) {
        // An unfinished part keeps the whole pending even after an earlier part faulted, so a
        // failure shows only when all are done.
        if (!part.IsCompleted()) return status;
        if (!firstFault && part.IsFaulted()) firstFault = &part;
    }
    status = firstFault ? Status::Faulted : Status::Succeeded;
    // Must come before the clear below, since firstFault points into parts.
    if (firstFault) error = firstFault->Error();
    parts.clear(); // the parts are no longer needed once settled
    return status;
}

} // namespace detail

bool Task::IsCompleted() const { return !state_ || state_->Poll() != detail::TaskState::Status::Pending; }

bool Task::IsFaulted() const { return state_ && state_->Poll() == detail::TaskState::Status::Faulted; }

std::exception_ptr Task::Error() const { return IsFaulted() ? state_->error : nullptr; }

Task Task::WhenAll(std::vector<Task> tasks) {
    auto state = std::make_shared<detail::TaskState>();
    // Poll takes an empty list of parts to mean a source will settle the state; left pending, this
    // one would never complete.
    if (tasks.empty()) {
        state->status = detail::TaskState::Status::Succeeded;
    } else {
        state->parts = std::move(tasks);
    }
    return Task(std::move(state));
}

TaskSource::TaskSource() : state_(std::make_shared<detail::TaskState>()) {}

Task TaskSource::GetTask() const { return Task(state_); }

bool TaskSource::IsCompleted() const { return state_->status != detail::TaskState::Status::Pending; }

bool TaskSource::SetResult() {
    if (state_->status != detail::TaskState::Status::Pending) return false;
    state_->status = detail::TaskState::Status::Succeeded;
    return true;
}

bool TaskSource::SetException(std::exception_ptr error) {
    if (state_->status != detail::TaskState::Status::Pending) return false;
    state_->status = detail::TaskState::Status::Faulted;
    state_->error = std::move(error);
    return true;
}

} // namespace eng
