/*
 * Drives coroutine stacks: Start runs a routine to its first pause, Step polls the paused ones and
 * resumes those whose wait is over, and the stop calls end them early. Routine code, predicates
 * and destructors may call back into the runner, so busy_ holds off erasing while indexes are in
 * use up the stack. An ended entry just loses its frame until CompactIfIdle removes it.
 */
#include "platform/routine/RoutineRunner.h"

#include "platform/services/Log.h"

#include <algorithm>
#include <string>

namespace eng {
namespace {

// Rethrowing is how the exception behind the pointer is reached. The pointer must not be null;
// callers test it first.
std::string Describe(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

void LogEscaped(std::uint64_t id, const char* where, const std::exception_ptr& error) {
    Log::Error("routine " + std::to_string(id) + " ended by an exception" + where + ": " + Describe(error));
}

} // namespace

RoutineRunner::~RoutineRunner() {
    // Destructors run by Free may call Start; this flag makes it refuse, so no new routine appears
    // during teardown.
    closing_ = true;
    ++busy_;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].frame) Free(entries_[i]);
    --busy_;
}

RoutineHandle RoutineRunner::Start(Routine routine, const void* owner) {
    if (!routine || routine.Done() || closing_) return {};
    const std::uint64_t id = nextId_++;
    // Taking the handle out of `routine` moves ownership to the entry; otherwise the parameter's
    // destructor would free the frame on return.
    entries_.push_back(Entry{id, owner, std::exchange(routine.handle_, {}), frame_});
    ++live_;
    Resume(entries_.size() - 1);
    CompactIfIdle();
    return {id};
}

void RoutineRunner::Resume(std::size_t index) {
    std::coroutine_handle<> leaf;
    {
        Entry& e = entries_[index];
        e.executing = true;
        leaf = e.frame.promise().leaf;
        // The old wait points at an awaiter inside the coroutine, which is gone once the routine
        // moves on.
        e.frame.promise().wait = {};
    }
    ++busy_;
    leaf.resume();
    --busy_;
    // The routine may have started others, so the vector may have grown under us.
    Entry& e = entries_[index];
    e.executing = false;
    if (e.frame.done()) {
        // The error lives in the promise, so it is copied out before Free destroys the frame.
        const std::exception_ptr error = e.frame.promise().error;
        const std::uint64_t id = e.id;
        Free(e);
        if (error) LogEscaped(id, "", error);
    } else if (e.stopRequested) {
        Free(e);
    } else {
        e.pausedInFrame = frame_;
    }
}

void RoutineRunner::Step(float scaledDelta, float unscaledDelta) {
    // A nested call would poll routines again within the same frame, so it is refused.
    if (stepping_) {
        Log::Error("RoutineRunner::Step called from inside a routine step; ignored");
        return;
    }
    stepping_ = true;
    ++busy_;
    const std::uint64_t now = frame_;
    const StepDelta delta{scaledDelta, unscaledDelta};
    // Routines started during this Step are appended past `count` and wait for the next one.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        {
            Entry& e = entries_[i];
            // With frame_ at 5, a routine that pauses before or during that Step is stamped 5 and
            // skipped by it; the Step of frame 6 is the first to poll it.
            if (!e.frame || e.stopRequested || e.pausedInFrame >= now) continue;
            e.executing = true; // a predicate may stop its own routine; its frame must outlive the call
        }
        bool over = false;
        std::exception_ptr error;
        try {
            const detail::Wait wait = entries_[i].frame.promise().wait;
            over = wait.poll(wait.self, delta);
        } catch (...) {
            error = std::current_exception();
        }
        // Looked up again because the predicate may have started routines and made the vector
        // reallocate. The wait itself sits in the coroutine frame, which does not move.
        Entry& e = entries_[i];
        e.executing = false;
        // A throwing predicate ends its routine. The error is logged even if the routine was also
        // stopped during the poll.
        if (error || e.stopRequested) {
            const std::uint64_t id = e.id;
            Free(e);
            if (error) LogEscaped(id, " in its wait", error);
        } else if (over) {
            Resume(i);
        }
    }
    frame_ = now + 1;
    --busy_;
    stepping_ = false;
    CompactIfIdle();
}

bool RoutineRunner::Stop(RoutineHandle handle) {
    Entry* e = Find(handle);
    if (!e || !e->frame || e->stopRequested) return false;
    Stop(*e);
    CompactIfIdle();
    return true;
}

void RoutineRunner::StopAll(const void* owner) {
    // Called for every component that goes inactive, so the common case of no routines is cheap.
    if (!owner || entries_.empty()) return;
    ++busy_;
    // The size is read on every pass, so a matching routine started by a destructor during the
    // loop is stopped too.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.frame && !e.stopRequested && e.owner == owner) Stop(e);
    }
    --busy_;
    CompactIfIdle();
}

void RoutineRunner::StopAll() {
    ++busy_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (e.frame && !e.stopRequested) Stop(e);
    }
    --busy_;
    CompactIfIdle();
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
    const Entry* e = Find(handle);
    return e && e->frame && !e->stopRequested;
}

void RoutineRunner::Stop(Entry& entry) {
    // A frame on the call stack cannot be destroyed yet, so it is only marked. It leaves the live
    // count now, and Free skips its own decrement for a marked entry.
    if (entry.executing) {
        entry.stopRequested = true;
        --live_;
    } else {
        Free(entry);
    }
}

void RoutineRunner::Free(Entry& entry) {
    if (!entry.stopRequested) --live_;
    // The entry is emptied before the destroy, so a destructor that calls Stop or IsRunning finds
    // the routine already gone.
    Routine::Handle frame = std::exchange(entry.frame, {});
    // Destroying the frame runs the routine's destructors, which may call back into the runner; the
    // entry is not touched after this.
    ++busy_;
    frame.destroy();
    --busy_;
}

void RoutineRunner::CompactIfIdle() {
    if (busy_ == 0) std::erase_if(entries_, [](const Entry& e) { return !e.frame; });
}

RoutineRunner::Entry* RoutineRunner::Find(RoutineHandle handle) {
    return const_cast<Entry*>(std::as_const(*this).Find(handle));
}

const RoutineRunner::Entry* RoutineRunner::Find(RoutineHandle handle) const {
    // Binary search works because ids only grow and erasing keeps their order. A null handle has
    // id 0, below the first id 1, so it matches nothing.
    auto it = std::lower_bound(entries_.begin(), entries_.end(), handle.id,
                               [](const Entry& e, std::uint64_t id) { return e.id < id; });
    return it != entries_.end() && it->id == handle.id ? &*it : nullptr;
}

} // namespace eng
