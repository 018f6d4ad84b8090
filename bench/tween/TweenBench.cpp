// Frame cost of the tween engine, and heap allocations in steady state. Global operator new and
// delete are replaced in this executable so that every allocation is counted.
#include "platform/math/Vector.h"
#include "platform/tween/TweenManager.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
long long g_allocations = 0;

void* Allocate(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    ++g_allocations;
    const std::size_t a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr float kFrame = 1.0f / 60.0f;

void Report(benchmark::State& state, long long allocations, int tweens) {
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / iterations;
    state.counters["time_per_tween"] =
        benchmark::Counter(iterations * tweens, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * tweens);
}

// One frame of 500 running tweens: half float, half Vector3, through getters and setters, with
// durations long enough that none finishes.
void BM_Frame500Tweens(benchmark::State& state) {
    eng::TweenManager tweens;
    tweens.SetCapacity(500, 200);
    std::vector<float> floats(250);
    std::vector<eng::Vector3> vectors(250);
    for (float& f : floats) tweens.To([p = &f] { return *p; }, [p = &f](float v) { *p = v; }, 1000.0f, 1.0e6f);
    for (eng::Vector3& v : vectors) {
        tweens.To([p = &v] { return *p; }, [p = &v](const eng::Vector3& x) { *p = x; }, eng::Vector3(1, 2, 3), 1.0e6f);
    }
    tweens.Update(kFrame, kFrame); // every tween starts here
    const long long before = g_allocations;
    for (auto _ : state) {
        tweens.Update(kFrame, kFrame);
        benchmark::DoNotOptimize(floats.data());
        benchmark::DoNotOptimize(vectors.data());
    }
    Report(state, g_allocations - before, 500);
    if (tweens.TotalActive() != 500) state.SkipWithError("tweens finished during the run");
}
BENCHMARK(BM_Frame500Tweens);

// The game's other steady loads, within its capacity: 150 looping sequences of two half-second tweens (loops wrap and
// rewind during the run) and 129 sea-vertex shakes.
void BM_FrameSequencesAndShakes(benchmark::State& state) {
    eng::TweenManager tweens;
    tweens.SetCapacity(500, 200);
    std::vector<float> scales(150, 1.0f);
    std::vector<eng::Vector3> vertices(129);
    for (float& s : scales) {
        auto get = [p = &s] { return *p; };
        auto set = [p = &s](float v) { *p = v; };
        tweens.CreateSequence()
            .Append(tweens.To(get, set, 1.3f, 0.5f))
            .Append(tweens.To(get, set, 1.0f, 0.5f))
            .AppendCallback([p = &s] { *p += 0.0f; })
            .SetLoops(-1);
    }
    for (eng::Vector3& v : vertices) {
        tweens.Shake([p = &v] { return *p; }, [p = &v](const eng::Vector3& x) { *p = x; }, 1000.0f,
                     eng::Vector3(0, 0.15f, 0), 1, 90, false);
    }
    for (int i = 0; i < 120; ++i) tweens.Update(kFrame, kFrame); // past the first loop wraps
    const long long before = g_allocations;
    for (auto _ : state) {
        tweens.Update(kFrame, kFrame);
        benchmark::DoNotOptimize(scales.data());
        benchmark::DoNotOptimize(vertices.data());
    }
    Report(state, g_allocations - before, 150 * 3 + 129);
}
BENCHMARK(BM_FrameSequencesAndShakes);

// Creating and finishing tweens once storage is warm: recycled slots and small captures mean no
// allocation per tween either.
void BM_CreateAndFinish(benchmark::State& state) {
    eng::TweenManager tweens;
    tweens.SetCapacity(500, 200);
    float value = 0;
    auto run = [&] {
        for (int i = 0; i < 10; ++i) {
            tweens.To([p = &value] { return *p; }, [p = &value](float v) { *p = v; }, 1.0f, 0.0f);
        }
        tweens.Update(kFrame, kFrame);
    };
    run();
    const long long before = g_allocations;
    for (auto _ : state) run();
    state.counters["allocs_per_tween"] =
        static_cast<double>(g_allocations - before) / (static_cast<double>(state.iterations()) * 10);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10);
}
BENCHMARK(BM_CreateAndFinish);

} // namespace

BENCHMARK_MAIN();
