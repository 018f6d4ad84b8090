/*
 * Drives coroutine routines through a RoutineRunner frame by frame and checks in which frame, and
 * in what order, their code runs. Most routines write strings into a Trace, which a test empties
 * between steps and compares with the expected lines; the wait tests record a frame number in a
 * Probe instead. A routine runs to its first pause inside Start, and the Step of that same frame
 * does not resume it, which is why many tests make one step that is expected to do nothing.
 * Live-instance counts and a counting operator new show when coroutine frames are freed and
 * whether stepping allocates.
 */
#include "platform/routine/RoutineRunner.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace eng;

// Every allocation of this executable is counted, so the steady-state test can see one. The
// helpers stay out of line so the compiler does not pair the replaced operators with malloc/free.
namespace {
// Constant-initialised, so allocations made by other static initialisers are counted correctly
// too. The test compares two readings, so the absolute value does not matter.
std::atomic<long> gAllocations{0};
// malloc(0) may return null, which would look like a failed allocation, so a size of zero asks for
// one byte.
[[gnu::noinline]] void* Allocate(std::size_t size) noexcept {
    ++gAllocations;
    return std::malloc(size ? size : 1);
}
[[gnu::noinline]] void Release(void* p) noexcept { std::free(p); }
// The throwing forms of operator new must not return null. The nothrow forms call Allocate
// directly and pass the null on.
void* AllocateOrThrow(std::size_t size) {
    if (void* p = Allocate(size)) return p;
    throw std::bad_alloc();
}
} // namespace
// The plain, array, sized and nothrow forms are replaced together, so memory from malloc here is
// also given back with free.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

using Trace = std::vector<std::string>;
constexpr float kDt = 1.0f / 60.0f;

// Counts live instances; a routine holding one shows whether its frame was freed.
struct Alive {
    explicit Alive(int& n) : count(&n) { ++*count; }
    // A copy counts as one more instance, and as there is no move constructor a move copies as
    // well. The count therefore stays balanced when a token is moved into a coroutine frame.
    Alive(const Alive& other) : count(other.count) { ++*count; }
    ~Alive() { --*count; }
    // The counter belongs to the test and must outlive the instances, since the destructor writes
    // to it.
    int* count;
};

class RoutineTest : public ::testing::Test {
protected:
    // One frame's routine step. The two deltas can differ, as they do under a time scale.
    void Frame(float scaled = kDt, float unscaled = kDt) { runner.Step(scaled, unscaled); }
    // Returns the lines written since the last call and leaves the trace empty, so an expectation
    // covers just the steps in between.
    Trace Take() { return std::exchange(trace, {}); }

    RoutineRunner runner;
    Trace trace;
};

// With two pauses "a" writes "a0" in Start, "a1" in the next frame and "a end" in the one after.
// The name is taken by value so that it lives in the coroutine frame; the trace is a reference and
// must outlive the routine.
Routine Steps(Trace& t, std::string name, int pauses) {
    for (int i = 0; i < pauses; ++i) {
        t.push_back(name + std::to_string(i));
        co_await NextFrame{};
    }
    t.push_back(name + " end");
}

// Does not end by itself: it goes away when it is stopped or when its runner is destroyed.
Routine Forever(Trace& t, std::string name) {
    for (;;) {
        t.push_back(name);
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, RunsToItsFirstPauseAtStartThenOneStepPerFrameInStartOrder) {
    // Frame 0: started from a hook, before the routine step.
    const RoutineHandle a = runner.Start(Steps(trace, "a", 2));
    EXPECT_EQ(Take(), Trace{"a0"});
    EXPECT_TRUE(runner.IsRunning(a));
    Frame();
    EXPECT_EQ(Take(), Trace{}) << "a paused in this frame already";

    // Frame 1.
    runner.Start(Steps(trace, "b", 1));
    // b is started in frame 1 before the step, so that step resumes a alone, and b waits for frame
    // 2.
    EXPECT_EQ(Take(), Trace{"b0"});
    Frame();
    EXPECT_EQ(Take(), Trace{"a1"});
    EXPECT_EQ(runner.Count(), 2u);

    // Frame 2: both resume, in start order, and end.
    Frame();
    EXPECT_EQ(Take(), (Trace{"a end", "b end"}));
    EXPECT_EQ(runner.Count(), 0u);
    EXPECT_FALSE(runner.IsRunning(a));
}

TEST_F(RoutineTest, RoutineEndingWithinStartIsNotKept) {
    const RoutineHandle h = runner.Start(Steps(trace, "a", 0));
    EXPECT_EQ(Take(), Trace{"a end"});
    // The handle is a real one even though the routine is over already; IsRunning tells the two
    // states apart.
    EXPECT_TRUE(h);
    EXPECT_FALSE(runner.IsRunning(h));
    EXPECT_EQ(runner.Count(), 0u);
    // An empty Routine has no coroutine to run, so Start gives back a null handle.
    EXPECT_FALSE(runner.Start(Routine()));
}

// One wait per case: the routine is started in frame 0 (from a hook), and the case names the frame in
// whose Step it goes on; 0 means it went on within Start.
struct Probe {
    int frame = 0;
    // Stays at -1 while the routine waits; a value of 0 or more also ends the test's frame loop.
    int endFrame = -1;
    int polls = 0;
    float seconds = 0;
    TaskSource source;
};

Routine AwaitNextFrame(Probe& p) {
    co_await NextFrame{};
    p.endFrame = p.frame;
}
Routine AwaitSeconds(Probe& p) {
    co_await WaitForSeconds{p.seconds};
    p.endFrame = p.frame;
}
Routine AwaitRealtime(Probe& p) {
    co_await WaitForSecondsRealtime{p.seconds};
    p.endFrame = p.frame;
}
// The comma counts the poll before the condition is evaluated, so polls holds the exact number of
// predicate calls.
Routine AwaitUntilFrame3(Probe& p) {
    co_await WaitUntil{[&p] { return ++p.polls, p.frame >= 3; }};
    p.endFrame = p.frame;
}
Routine AwaitWhileBeforeFrame3(Probe& p) {
    co_await WaitWhile{[&p] { return ++p.polls, p.frame < 3; }};
    p.endFrame = p.frame;
}
Routine AwaitUntilTrue(Probe& p) {
    co_await WaitUntil{[&p] { return ++p.polls, true; }};
    p.endFrame = p.frame;
}
Routine AwaitTask(Probe& p) {
    co_await p.source.GetTask();
    p.endFrame = p.frame;
}

struct WaitCase {
    const char* name;
    // The coroutine reads the Probe as soon as it is started, so seconds must be set before Start.
    Routine (*make)(Probe&);
    float seconds;
    float scaled;
    float unscaled;
    int completeTaskInFrame; // the task's source completes in this frame, before the Step; -1 never
    int endFrame;            // -1: still waiting after 200 frames
    int polls;               // predicate calls, for predicate waits
};

// GoogleTest uses this to print a case by its name rather than as raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

class RoutineWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RoutineWaits, GoesOnInTheExpectedFrame) {
    const WaitCase& c = GetParam();
    RoutineRunner runner;
    Probe p;
    p.seconds = c.seconds;
    // The loop stops after the frame in which the routine went on, or after frame 200 if it is
    // still waiting.
    for (p.frame = 0; p.frame <= 200 && p.endFrame < 0; ++p.frame) {
        // Completion comes before Start, so a task completed in frame 0 is already complete when
        // the routine awaits it.
        if (p.frame == c.completeTaskInFrame) p.source.Complete();
        if (p.frame == 0) runner.Start(c.make(p));
        runner.Step(c.scaled, c.unscaled);
    }
    EXPECT_EQ(p.endFrame, c.endFrame);
    EXPECT_EQ(p.polls, c.polls);
    // A wait that did not end keeps its routine in the runner; an ended one must have been
    // removed.
    EXPECT_EQ(runner.Count(), c.endFrame < 0 ? 1u : 0u);
}

// The step of frame 0 does not count towards a wait: 0.5 s at 0.1 per step ends in frame 5, not 4,
// and at 0.25 in frame 2. One second at 0.02 must end in frame 50 even if the added floats come
// out slightly under 1, as a strict comparison would then need a 51st frame.
INSTANTIATE_TEST_SUITE_P(
    Routine, RoutineWaits,
    ::testing::Values(WaitCase{"NextFrame", AwaitNextFrame, 0, kDt, kDt, -1, 1, 0},
                      WaitCase{"ScaledSeconds", AwaitSeconds, 0.5f, 0.1f, 0.1f, -1, 5, 0},
                      WaitCase{"ScaledSecondsAtTimeScaleZeroNeverEnd", AwaitSeconds, 0.5f, 0, 0.1f, -1, -1,
                               0},
                      WaitCase{"ScaledSecondsFollowTheTimeScale", AwaitSeconds, 0.5f, 0.25f, 0.1f, -1, 2, 0},
                      WaitCase{"RealtimeRunsAtTimeScaleZero", AwaitRealtime, 0.5f, 0, 0.1f, -1, 5, 0},
                      WaitCase{"RealtimeIgnoresTheTimeScale", AwaitRealtime, 0.5f, 0.25f, 0.1f, -1, 5, 0},
                      WaitCase{"OneSecondAt60Fps", AwaitSeconds, 1, kDt, kDt, -1, 60, 0},
                      WaitCase{"FloatDeltasSummingShortOfTheWait", AwaitSeconds, 1, 0.02f, 0.02f, -1, 50, 0},
                      WaitCase{"ZeroSecondsStillWaitsAFrame", AwaitSeconds, 0, kDt, kDt, -1, 1, 0},
                      // Polled at the co_await, then once per Step of frames 1, 2 and 3.
                      WaitCase{"WaitUntil", AwaitUntilFrame3, 0, kDt, kDt, -1, 3, 4},
                      WaitCase{"WaitWhile", AwaitWhileBeforeFrame3, 0, kDt, kDt, -1, 3, 4},
                      WaitCase{"WaitUntilAlreadyTrueGoesOnAtOnce", AwaitUntilTrue, 0, kDt, kDt, -1, 0, 1},
                      WaitCase{"TaskCompletedLater", AwaitTask, 0, kDt, kDt, 3, 3, 0},
                      WaitCase{"TaskAlreadyCompletedGoesOnAtOnce", AwaitTask, 0, kDt, kDt, 0, 0, 0},
                      WaitCase{"TaskNeverCompleted", AwaitTask, 0, kDt, kDt, -1, -1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Writes after the pause, so "inner 0" appears in the frame that resumes it. With no pauses it
// runs from start to end without suspending.
Routine Inner(Trace& t, int pauses) {
    t.push_back("inner start");
    for (int i = 0; i < pauses; ++i) {
        co_await NextFrame{};
        t.push_back("inner " + std::to_string(i));
    }
    t.push_back("inner end");
}

// Awaits a temporary and then a named Routine. The second one has no pauses, so "outer after" and
// the whole of that inner run fall in one frame; the last NextFrame puts "outer end" in a frame of
// its own.
Routine Outer(Trace& t, int pauses) {
    t.push_back("outer start");
    co_await Inner(t, pauses);
    t.push_back("outer after");
    Routine again = Inner(t, 0); // awaited as a variable, same rules
    co_await again;
    co_await NextFrame{};
    t.push_back("outer end");
}

TEST_F(RoutineTest, NestedRoutineRunsInTheSameFramesAsItsCaller) {
    struct Case {
        int pauses;
        std::vector<Trace> frames; // [0] is what Start runs
    };
    const Case cases[] = {
        {0,
         {{"outer start", "inner start", "inner end", "outer after", "inner start", "inner end"},
          {"outer end"}}},
        {2,
         {{"outer start", "inner start"},
          {"inner 0"},
          {"inner 1", "inner end", "outer after", "inner start", "inner end"},
          {"outer end"}}},
    };
    // The cases share the fixture's runner and trace, so a case has to leave both empty for the
    // next one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pauses);
        runner.Start(Outer(trace, c.pauses));
        EXPECT_EQ(Take(), c.frames[0]);
        Frame(); // frame 0's step: nothing, the routine paused in this frame
        for (std::size_t f = 1; f < c.frames.size(); ++f) {
            Frame();
            EXPECT_EQ(Take(), c.frames[f]) << "frame " << f;
        }
        EXPECT_EQ(runner.Count(), 0u);
    }
}

// Only the innermost level waits for time; the levels above are suspended on the one below them.
Routine Nest(Trace& t, int depth) {
    t.push_back("enter " + std::to_string(depth));
    if (depth > 0)
        co_await Nest(t, depth - 1);
    else
        co_await WaitForSeconds{0.03f};
    t.push_back("leave " + std::to_string(depth));
}

TEST_F(RoutineTest, DeepNestingHasNoLatencyAtEitherEnd) {
    runner.Start(Nest(trace, 3));
    EXPECT_EQ(Take(), (Trace{"enter 3", "enter 2", "enter 1", "enter 0"}));
    // The step of the starting frame must not count: 1/60 + 0.02 is already more than 0.03 and
    // would end the wait one step early. Without it, 0.02 is too short and 0.04 is enough.
    Frame();
    Frame(0.02f, 0.02f);
    EXPECT_EQ(Take(), Trace{});
    Frame(0.02f, 0.02f);
    // One step ends the wait and unwinds the four levels, innermost first.
    EXPECT_EQ(Take(), (Trace{"leave 0", "leave 1", "leave 2", "leave 3"}));
}

Routine ThrowAfterAFrame() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
}

// The exception leaves the nested frame and comes out of the co_await here, one frame after the
// start. The routine then carries on like any other.
Routine CatchInner(Trace& t) {
    try {
        co_await ThrowAfterAFrame();
    } catch (const std::runtime_error& e) {
        t.push_back(std::string("caught ") + e.what());
    }
    co_await NextFrame{};
    t.push_back("after");
}

TEST_F(RoutineTest, ExceptionOfANestedRoutineReachesItsCaller) {
    LogCapture log;
    runner.Start(CatchInner(trace));
    Frame();
    // The throw, the catch and the pause that follows happen within this one step.
    Frame();
    EXPECT_EQ(Take(), Trace{"caught boom"});
    Frame();
    EXPECT_EQ(Take(), Trace{"after"});
    // The routine handled the exception itself, so the runner has nothing to report.
    EXPECT_TRUE(log.lines().empty());
}

// The loading routine's pattern: ask for each task only after the previous one completed.
Routine AwaitInTurn(Trace& t, std::vector<TaskSource>& sources) {
    for (std::size_t i = 0; i < sources.size(); ++i) {
        t.push_back("wait " + std::to_string(i));
        // Awaiting a failed task does not throw here; the routine goes on and has to ask IsFaulted
        // to learn the outcome.
        co_await sources[i].GetTask();
        t.push_back(sources[i].GetTask().IsFaulted() ? "failed " + std::to_string(i)
                                                     : "done " + std::to_string(i));
    }
}

TEST_F(RoutineTest, TasksAreAwaitedInTurnAndAFailureCountsAsCompletion) {
    std::vector<TaskSource> sources(3);
    runner.Start(AwaitInTurn(trace, sources));
    EXPECT_EQ(Take(), Trace{"wait 0"});
    Frame();
    // Frame 1: the last two complete first, the second one with a failure.
    sources[2].Complete();
    sources[1].SetException(std::make_exception_ptr(std::runtime_error("killed")));
    Frame();
    // The routine waits for task 0, so the completion of tasks 1 and 2 does not wake it.
    EXPECT_EQ(Take(), Trace{});
    // Frame 2: the first completes; the others are complete already, so all go on in this frame.
    sources[0].Complete();
    Frame();
    EXPECT_EQ(Take(), (Trace{"done 0", "wait 1", "failed 1", "wait 2", "done 2"}));
    EXPECT_EQ(runner.Count(), 0u);
}

// One routine holds two tokens, one in its own frame and one in the nested frame, so the count
// shows whether the whole stack was freed. The lambda captures nothing; what it needs is passed as
// parameters and kept in the nested frame.
Routine Holding(int& alive, Trace& t, std::string name) {
    Alive outer(alive);
    co_await [](int& n, Trace& tr, std::string nm) -> Routine {
        Alive inner(n);
        for (;;) {
            tr.push_back(nm);
            co_await NextFrame{};
        }
    }(alive, t, std::move(name));
}

TEST_F(RoutineTest, StopByHandleOwnerOrAllFreesTheStoppedStacksOnly) {
    struct Case {
        const char* name;
        std::function<void(RoutineRunner&, const std::vector<RoutineHandle>&)> stop;
        Trace survivors;
    };
    // An owner is identified by address, so the equal values do not matter: these are two
    // different owners.
    const int ownerA = 0, ownerB = 0;
    const Case cases[] = {
        {"by handle",
         [](RoutineRunner& r, const auto& h) { EXPECT_TRUE(r.Stop(h[1])); },
         {"a0", "b0", "none"}},
        {"by owner", [&](RoutineRunner& r, const auto&) { r.StopAll(&ownerA); }, {"b0", "none"}},
        {"null owner matches nothing",
         [](RoutineRunner& r, const auto&) { r.StopAll(nullptr); },
         {"a0", "a1", "b0", "none"}},
        {"all", [](RoutineRunner& r, const auto&) { r.StopAll(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the block because the runner's destructor frees the remaining frames,
        // and their tokens still write to it.
        int alive = 0;
        {
            RoutineRunner r;
            const std::vector<RoutineHandle> h = {
                r.Start(Holding(alive, trace, "a0"), &ownerA),
                r.Start(Holding(alive, trace, "a1"), &ownerA),
                r.Start(Holding(alive, trace, "b0"), &ownerB),
                r.Start(Holding(alive, trace, "none")),
            };
            // Four routines with two tokens each.
            EXPECT_EQ(alive, 8);
            // This is the starting frame's step and resumes nothing; Take then drops the lines
            // written by Start.
            r.Step(kDt, kDt);
            Take();

            c.stop(r, h);
            // Stopping a1 by handle leaves three routines and so six tokens, before another step
            // is made. StopAll(nullptr) leaves eight: it does not match the routine started
            // without an owner.
            EXPECT_EQ(alive, 2 * static_cast<int>(c.survivors.size())) << "stopped frames are freed at once";
            EXPECT_EQ(r.Count(), c.survivors.size());
            int running = 0;
            // Handles of stopped routines can still be asked about and report false.
            for (RoutineHandle handle : h) running += r.IsRunning(handle);
            EXPECT_EQ(running, static_cast<int>(c.survivors.size()));

            r.Step(kDt, kDt);
            EXPECT_EQ(Take(), c.survivors);
        }
        EXPECT_EQ(alive, 0) << "the runner frees what is left";
    }
}

// Writes a line after calling stop, which shows that a routine stopping itself keeps running to
// its next co_await instead of being destroyed while it executes.
Routine StopsInFrame1(Trace& t, std::string name, std::function<void()> stop) {
    t.push_back(name + " 0");
    co_await NextFrame{};
    stop();
    t.push_back(name + " 1");
    co_await NextFrame{};
    t.push_back(name + " 2");
}

TEST_F(RoutineTest, StoppingFromInsideAStepIsSafe) {
    struct Case {
        const char* name;
        int stopper; // position in start order of the routine that stops
        int target;  // position of the routine it stops; "self" when equal
        bool byOwner;
        Trace frame1;
        Trace frame2;
    };
    const Case cases[] = {
        {"itself, by handle: runs on to its pause", 0, 0, false, {"s 1", "t"}, {"t"}},
        {"itself, by owner", 0, 0, true, {"s 1", "t"}, {"t"}},
        {"a later one: not stepped in this frame", 0, 1, false, {"s 1"}, {"s 2"}},
        {"an earlier one: already stepped in this frame", 1, 0, false, {"t", "s 1"}, {"s 2"}},
    };
    const int stopperOwner = 0, tickerOwner = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineRunner r;
        // Filled in after both routines are started. The stop callback captures it by reference
        // and first runs in the second step, when the handle is known.
        RoutineHandle target;
        const void* targetOwner = c.stopper == c.target ? &stopperOwner : &tickerOwner;
        auto stop = [&] {
            if (c.byOwner)
                r.StopAll(targetOwner);
            else
                EXPECT_TRUE(r.Stop(target));
            // IsRunning turns false at once, even for the routine that is executing this very
            // call.
            EXPECT_FALSE(r.IsRunning(target));
        };
        RoutineHandle handles[2];
        for (int i = 0; i < 2; ++i) {
            // The loop index is the place in start order, which decides whether the target has
            // been stepped before or after the stopper. "t" is then present in frame 1's trace or
            // missing from it.
            handles[i] = i == c.stopper ? r.Start(StopsInFrame1(trace, "s", stop), &stopperOwner)
                                        : r.Start(Forever(trace, "t"), &tickerOwner);
        }
        target = handles[c.target];
        // The starting frame's step; the stop happens in the next one.
        r.Step(kDt, kDt);
        Take();
        r.Step(kDt, kDt);
        EXPECT_EQ(Take(), c.frame1);
        EXPECT_EQ(r.Count(), 1u);
        r.Step(kDt, kDt);
        EXPECT_EQ(Take(), c.frame2);
    }
}

// Calls Start from within a running step, so the child's first part runs nested inside the
// spawner's own.
Routine Spawner(RoutineRunner& r, Trace& t) {
    co_await NextFrame{};
    t.push_back("spawner");
    r.Start(Steps(t, "child", 2));
    t.push_back("spawner after start");
    co_await NextFrame{};
    t.push_back("spawner end");
}

TEST_F(RoutineTest, RoutineStartedDuringStepRunsAtItsStartThenFromTheNextFrame) {
    runner.Start(Spawner(runner, trace));
    Frame();
    Frame();
    // "child0" comes from Start itself. The step under way does not pick the new routine up again,
    // or "child1" would follow here.
    EXPECT_EQ(Take(), (Trace{"spawner", "child0", "spawner after start"}));
    EXPECT_EQ(runner.Count(), 2u);
    Frame();
    // The child was started later, so it is stepped after the spawner.
    EXPECT_EQ(Take(), (Trace{"spawner end", "child1"}));
    Frame();
    EXPECT_EQ(Take(), Trace{"child end"});
}

// Runs inside the starter's call to Start, while the starter is still executing.
Routine StopsItsStarter(RoutineRunner& r, Trace& t, const void* starterOwner) {
    t.push_back("child stops starter");
    r.StopAll(starterOwner);
    co_await NextFrame{};
    t.push_back("child 1");
}

// The starter is stopped by owner because its own handle is not known until the outer Start
// returns. The token shows when its frame is freed, and "starter resumed" must not be written.
Routine StartsAChildThatStopsIt(RoutineRunner& r, Trace& t, const void* self, int& alive) {
    Alive token(alive);
    r.Start(StopsItsStarter(r, t, self));
    t.push_back("starter goes on to its pause");
    co_await NextFrame{};
    t.push_back("starter resumed");
}

TEST_F(RoutineTest, RoutineStoppedByTheChildItStartsIsFreedAtItsPause) {
    int alive = 0;
    const int owner = 0;
    const RoutineHandle starter = runner.Start(StartsAChildThatStopsIt(runner, trace, &owner, alive), &owner);
    EXPECT_EQ(Take(), (Trace{"child stops starter", "starter goes on to its pause"}));
    // The frame is already gone when Start returns; no step was needed to free it.
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(runner.IsRunning(starter));
    EXPECT_EQ(runner.Count(), 1u);
    // The first step belongs to the child's starting frame, the second resumes it.
    Frame();
    Frame();
    EXPECT_EQ(Take(), Trace{"child 1"});
}

Routine ThrowAtStart() {
    throw std::runtime_error("boom at start");
    // Not reached, but this co_return makes the function a coroutine. Without it the exception
    // would leave the plain call, before Start is entered.
    co_return;
}
Routine ThrowInFrame1() {
    co_await NextFrame{};
    throw std::runtime_error("boom in frame 1");
}
Routine ThrowFromInner() { co_await ThrowAfterAFrame(); }
// The first poll, at the co_await, returns false; the second, in frame 1, throws. The runner
// reports this as an exception in the wait and not in the routine's body.
Routine ThrowFromPredicate() {
    int polls = 0;
    co_await WaitUntil{[&polls]() -> bool {
        if (++polls == 2) throw std::runtime_error("boom in predicate");
        return false;
    }};
}
Routine ThrowNonStandard() {
    co_await NextFrame{};
    // An int has no what(), so the log can only say that the exception is unknown.
    throw 42;
}

TEST_F(RoutineTest, EscapingExceptionEndsThatRoutineOnlyAndIsLogged) {
    struct Case {
        const char* name;
        Routine (*make)();
        const char* logged;
    };
    const Case cases[] = {
        {"at start", ThrowAtStart, "ended by an exception: boom at start"},
        {"in a later frame", ThrowInFrame1, "ended by an exception: boom in frame 1"},
        {"from a nested routine", ThrowFromInner, "ended by an exception: boom"},
        {"from a wait's predicate", ThrowFromPredicate,
         "ended by an exception in its wait: boom in predicate"},
        {"not a standard exception", ThrowNonStandard, "ended by an exception: unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        RoutineRunner r;
        // The failing routine is started between two others, so the trace shows that its
        // neighbours on both sides go on in order.
        r.Start(Forever(trace, "before"));
        const RoutineHandle h = r.Start(c.make());
        r.Start(Forever(trace, "after"));
        r.Step(kDt, kDt);
        r.Step(kDt, kDt);
        r.Step(kDt, kDt);
        EXPECT_FALSE(r.IsRunning(h));
        EXPECT_EQ(r.Count(), 2u);
        // One failure gives one log line, even though two or more steps may follow it.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        EXPECT_NE(log.lines()[0].text.find("routine " + std::to_string(h.id)), std::string::npos)
            << log.lines()[0].text;
        EXPECT_TRUE(log.Contains(c.logged)) << log.lines()[0].text;
        // The others were stepped in every frame.
        EXPECT_EQ(Take(), (Trace{"before", "after", "before", "after", "before", "after"}));
    }
}

// Calls Step while the runner is already stepping this routine.
Routine StepsTheRunner(RoutineRunner& r, Trace& t) {
    co_await NextFrame{};
    r.Step(kDt, kDt);
    t.push_back("after nested step");
}

TEST_F(RoutineTest, StepFromInsideAStepIsIgnored) {
    LogCapture log;
    runner.Start(StepsTheRunner(runner, trace));
    runner.Start(Forever(trace, "t"));
    Frame();
    Take();
    Frame();
    // Had the inner Step run the others, "t" would come before "after nested step" and appear
    // twice.
    EXPECT_EQ(Take(), (Trace{"after nested step", "t"})) << "no routine ran twice";
    EXPECT_TRUE(log.Contains("Step called from inside a routine step"));
}

// The token is a parameter, so it lives in the coroutine frame from the call on, even if the body
// never starts.
Routine HoldsParameter(Alive token) {
    co_await NextFrame{};
    (void)token;
}

TEST_F(RoutineTest, DestroyingUnstartedOrSuspendedRoutinesFreesTheirFrames) {
    int alive = 0;
    {
        Routine unstarted = HoldsParameter(Alive(alive));
        EXPECT_EQ(alive, 1) << "the parameter copy lives in the frame";
        Routine replaced = HoldsParameter(Alive(alive));
        // Two frames exist here. The assignment destroys the one replaced held and takes over the
        // other, leaving unstarted without a frame to free a second time.
        replaced = std::move(unstarted);
        EXPECT_EQ(alive, 1) << "move-assignment frees the frame it replaces";
    }
    EXPECT_EQ(alive, 0);
    {
        RoutineRunner r;
        for (int depth = 0; depth < 4; ++depth) r.Start(Holding(alive, trace, "x"));
        r.Step(kDt, kDt);
        // Four routines, each with an outer and a nested token.
        EXPECT_EQ(alive, 8);
    }
    EXPECT_EQ(alive, 0) << "destroying the runner freed the suspended nested frames";
}

Routine SteadyNextFrame() {
    for (;;) co_await NextFrame{};
}
// Goes through the kinds of wait in turn. While the task is pending it stays at that await; once
// the task is complete the await no longer pauses, and a nested routine is created on every round.
Routine SteadyMixed(Task task) {
    int frames = 0;
    for (;;) {
        co_await WaitForSeconds{0.05f};
        co_await WaitForSecondsRealtime{0.05f};
        co_await WaitUntil{[&frames] { return ++frames % 3 == 0; }};
        co_await task;
        co_await []() -> Routine { co_await NextFrame{}; }();
    }
}

TEST_F(RoutineTest, SteadyStateStepAllocatesNothing) {
    TaskSource pending;
    // The starts and the first five steps come before the first reading, so allocations for
    // setting up are not counted.
    for (int i = 0; i < 50; ++i) runner.Start(SteadyNextFrame());
    for (int i = 0; i < 10; ++i) runner.Start(SteadyMixed(pending.GetTask()));
    for (int i = 0; i < 5; ++i) Frame();

    const long before = gAllocations.load();
    // The mixed routines need about eight frames to reach the pending task: three for each time
    // wait and two for the predicate. The hundred steps thus cover changes between waits as well
    // as plain waiting.
    for (int i = 0; i < 100; ++i) Frame();
    EXPECT_EQ(gAllocations.load() - before, 0) << "NextFrame and pending waits";

    // Past the task, each mixed routine creates one nested routine: its frame is the only allocation.
    pending.Complete();
    // Read after Complete, so that the count covers the step alone.
    const long created = gAllocations.load();
    Frame();
    // Ten mixed routines each create one nested frame and pause in it; the fifty plain ones add
    // nothing.
    EXPECT_EQ(gAllocations.load() - created, 10);
}

} // namespace
