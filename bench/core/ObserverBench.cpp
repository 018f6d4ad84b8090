// Per-frame dispatch cost of an observer list, and heap allocations per dispatch once warm.
#include "bench/core/AllocationCounter.h"
#include "framework/core/ObserverHandleManager.h"
#include "framework/core/ObserverList.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using namespace Groundwork;

struct IOnUpdate : virtual IObserver {
    virtual void Do(float timeDelta) = 0;
};

struct Mover final : IOnUpdate {
    void Do(float timeDelta) override { position += speed * timeDelta; }
    float position = 0;
    float speed = 1;
};

void SetUp(ObserverList<IOnUpdate>& list, std::vector<Mover>& movers, ObserverHandleManager& manager) {
    for (Mover& m : movers) manager.Observe(list, &m);
}

// Items are observer calls, so the reported rate gives the time per observer.
void Report(benchmark::State& state, long long frames, std::size_t observers, long long allocationsBefore) {
    const long long allocations = AllocationCount() - allocationsBefore;
    const auto calls = static_cast<double>(frames) * static_cast<double>(observers);
    state.SetItemsProcessed(static_cast<int64_t>(calls));
    // Seconds per observer call (shown with an SI prefix: 2.1n is 2.1 ns).
    state.counters["per_observer"] =
        benchmark::Counter(calls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(frames > 0 ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0);
}

// Dispatch through the owner's convenience call.
void BM_Dispatch(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObserverList<IOnUpdate> list;
    std::vector<Mover> movers(count);
    ObserverHandleManager manager;
    SetUp(list, movers, manager);
    list.Dispatch(0.016f); // warm: the snapshot buffer has its size now

    long long frames = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        list.Dispatch(0.016f);
        benchmark::ClobberMemory();
        ++frames;
    }
    Report(state, frames, count, before);
    benchmark::DoNotOptimize(movers.data());
}
BENCHMARK(BM_Dispatch)->Arg(1)->Arg(10)->Arg(1000);

// The same through Enumerate in a range-for, the way a source with extra per-observer work walks it.
void BM_Enumerate(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObserverList<IOnUpdate> list;
    std::vector<Mover> movers(count);
    ObserverHandleManager manager;
    SetUp(list, movers, manager);
    for (IOnUpdate* observer : list.Enumerate()) observer->Do(0.016f);

    long long frames = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        for (IOnUpdate* observer : list.Enumerate()) observer->Do(0.016f);
        benchmark::ClobberMemory();
        ++frames;
    }
    Report(state, frames, count, before);
    benchmark::DoNotOptimize(movers.data());
}
BENCHMARK(BM_Enumerate)->Arg(1)->Arg(10)->Arg(1000);

// A checked pass, the kind a routine holds open across frames: the same walk, no allocation.
void BM_EnumerateChecked(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObserverList<IOnUpdate> list;
    std::vector<Mover> movers(count);
    ObserverHandleManager manager;
    SetUp(list, movers, manager);
    for (IOnUpdate* observer : list.EnumerateChecked()) observer->Do(0.016f);

    long long frames = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        for (IOnUpdate* observer : list.EnumerateChecked()) observer->Do(0.016f);
        benchmark::ClobberMemory();
        ++frames;
    }
    Report(state, frames, count, before);
    benchmark::DoNotOptimize(movers.data());
}
BENCHMARK(BM_EnumerateChecked)->Arg(10)->Arg(1000);

// The first observer raises the same event again, once per frame: each nesting depth has its own
// snapshot buffer from the list's pool, so once warm this allocates nothing either.
struct Reraiser final : IOnUpdate {
    void Do(float timeDelta) override {
        if (depth++ == 0) list->Dispatch(timeDelta);
        --depth;
    }
    ObserverList<IOnUpdate>* list = nullptr;
    int depth = 0;
};

void BM_NestedDispatch(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObserverList<IOnUpdate> list;
    Reraiser reraiser;
    reraiser.list = &list;
    ObserverHandleManager manager;
    manager.Observe(list, &reraiser);
    std::vector<Mover> movers(count);
    SetUp(list, movers, manager);
    list.Dispatch(0.016f);

    long long frames = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        list.Dispatch(0.016f);
        benchmark::ClobberMemory();
        ++frames;
    }
    Report(state, frames, 2 * (count + 1), before);
    benchmark::DoNotOptimize(movers.data());
}
BENCHMARK(BM_NestedDispatch)->Arg(10)->Arg(1000);

// A frame in which one observer leaves and comes back: O(1) each way, no allocation once the
// handle exists.
void BM_DispatchWithResubscribe(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObserverList<IOnUpdate> list;
    std::vector<Mover> movers(count);
    ObserverHandleManager manager;
    SetUp(list, movers, manager);
    Mover extra;
    ObserverHandlePtr handle;
    list.Add(handle, &extra);
    list.Dispatch(0.016f);

    long long frames = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        handle->Dispose();
        list.Add(handle, &extra);
        list.Dispatch(0.016f);
        benchmark::ClobberMemory();
        ++frames;
    }
    Report(state, frames, count + 1, before);
    benchmark::DoNotOptimize(movers.data());
}
BENCHMARK(BM_DispatchWithResubscribe)->Arg(1)->Arg(10)->Arg(1000);

// Control for the meter: a subscription through an empty handle variable allocates its handle,
// so this reads one allocation per frame.
void BM_DispatchWithNewHandleEachFrame(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    ObserverList<IOnUpdate> list;
    std::vector<Mover> movers(count);
    ObserverHandleManager manager;
    SetUp(list, movers, manager);
    Mover extra;
    ObserverHandlePtr handle;
    list.Add(handle, &extra);
    list.Dispatch(0.016f);

    long long frames = 0;
    const long long before = AllocationCount();
    for (auto _ : state) {
        handle->Dispose();
        handle.reset();
        list.Add(handle, &extra);
        list.Dispatch(0.016f);
        benchmark::ClobberMemory();
        ++frames;
    }
    Report(state, frames, count + 1, before);
    benchmark::DoNotOptimize(movers.data());
}
BENCHMARK(BM_DispatchWithNewHandleEachFrame)->Arg(10);

} // namespace

BENCHMARK_MAIN();
