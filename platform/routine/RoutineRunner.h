#pragma once
// RoutineRunner: runs routines for the scene or a persistent object. The frame loop calls Step once
// per frame, after tweens and delayed calls and before the late hooks.
//
// Frames: a routine that pauses during Step belongs to that Step's frame; one that pauses between
// two Steps (started from a hook, a trigger, a start hook) belongs to the frame whose Step comes next,
// because the hooks of a frame run before its routine step. Either way it is resumed no earlier than
// the Step of the following frame, so a routine never runs twice in one frame.
#include "platform/routine/Routine.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

// Identifies one started routine; stays unique for the runner's lifetime. Null when default.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class RoutineRunner {
public:
    RoutineRunner() = default;
    // Frees the frames of every routine still running.
    ~RoutineRunner();
    RoutineRunner(const RoutineRunner&) = delete;
    RoutineRunner& operator=(const RoutineRunner&) = delete;

    // Runs the routine at once up to its first pause, then keeps it until it ends. A routine that ends
    // (or throws) within this call is not kept; its handle then reads as not running. An empty or
    // finished routine gives a null handle. `owner` groups routines for StopAll(owner).
    RoutineHandle Start(Routine routine, const void* owner = nullptr);

    // Ends a routine and frees its frame, also from inside a routine during Step. A routine that
    // stops itself (or the routine that started it, which is still on the stack) runs on to its next
    // pause and is freed there. Returns false for a handle that is not running.
    bool Stop(RoutineHandle handle);
    // Stops every routine started with this owner (the scene calls it when the owner is deactivated or
    // destroyed). Routines started without an owner are not matched by a null owner.
    void StopAll(const void* owner);
    void StopAll();

    // Resumes, in start order, every routine whose wait is over. Routines started during Step were
    // run at their start and wait for the next frame.
    void Step(float scaledDelta, float unscaledDelta);

    bool IsRunning(RoutineHandle handle) const;
    std::size_t Count() const { return live_; }

private:
    struct Entry {
        std::uint64_t id;
        const void* owner;
        Routine::Handle frame; // the outermost frame; null once freed
        std::uint64_t pausedInFrame = 0;
        bool executing = false;     // on the call stack right now
        bool stopRequested = false; // stopped while executing: freed at its next pause
    };

    Entry* Find(RoutineHandle handle);
    const Entry* Find(RoutineHandle handle) const;
    // Resumes entry `index` and settles it afterwards; the entry may have moved by then.
    void Resume(std::size_t index);
    void Stop(Entry& entry);
    void Free(Entry& entry);
    void CompactIfIdle();

    std::vector<Entry> entries_; // in start order, so sorted by id
    std::uint64_t nextId_ = 1;
    std::uint64_t frame_ = 0; // the frame whose Step is in progress, or comes next
    std::size_t live_ = 0;
    int busy_ = 0; // > 0 while entries may be referenced by index up the stack
    bool stepping_ = false;
    bool closing_ = false;
};

} // namespace eng
