// Switching a small pooled-like object off and on while many other components run each frame:
// what one switch costs, and whether that grows with the number of components in play.
#include "bench/core/AllocationCounter.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Ticking final : eng::Component {
    int ticks = 0;
    void Update() override { ++ticks; }
};
struct Hooked final : eng::Component {
    int enables = 0;
    void OnEnable() override { ++enables; }
    void OnDisable() override { --enables; }
    void Update() override {}
    void LateUpdate() override {}
};
struct Plain final : eng::Component {};

// range(0): components ticking elsewhere in the world. Every iteration switches the object off and
// on when range(1) is 1; a frame runs every 16 iterations either way, so what a switch costs is the
// difference between the two.
void BM_SwitchOffAndOn(benchmark::State& state) {
    eng::World world;
    std::vector<eng::GameObject*> roots;
    for (int64_t i = 0; i < state.range(0); ++i) {
        eng::GameObject* go = world.activeScene().CreateGameObject("other");
        go->AddComponent<Ticking>();
        roots.push_back(go);
    }
    eng::GameObject* pooled = world.activeScene().CreateGameObject("pooled");
    pooled->AddComponent<Hooked>();
    pooled->AddComponent<Plain>();
    eng::GameObject* child = world.activeScene().CreateGameObject("child", &pooled->transform());
    child->AddComponent<Plain>();
    roots.push_back(pooled);
    world.StartLifecycle(roots);
    world.RunPendingStarts();
    world.RunUpdate();
    world.RunLateUpdate();
    long long allocs = 0, n = 0;
    for (auto _ : state) {
        const long long a = AllocationCount();
        if (state.range(1)) {
            pooled->SetActive(false);
            pooled->SetActive(true);
        }
        if (++n % 16 == 0) {
            world.RunPendingStarts();
            world.RunUpdate();
            world.RunLateUpdate();
        }
        allocs += AllocationCount() - a;
    }
    state.counters["allocs_per_iteration"] = static_cast<double>(allocs) / static_cast<double>(n);
}
BENCHMARK(BM_SwitchOffAndOn)->ArgsProduct({{10, 1000, 10000}, {0, 1}});

} // namespace

BENCHMARK_MAIN();
