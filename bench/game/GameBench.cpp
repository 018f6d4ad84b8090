// The whole game, headless: the bot plays each level of the build list as a player would, and the
// run reports game seconds simulated per second of this thread's CPU time (one core), heap
// allocations per frame in steady state (frames without a pool growing or a scene loading; the frame
// that ends the run and saves is reported apart as end_frame_allocs), and the process's peak
// resident memory. GW_BENCH_SMOKE (the CI smoke run) plays ten seconds of the first level.
#include "apps/runner/Modules.h"
#include "bench/core/AllocationCounter.h"
#include "framework/core/Rand.h"
#include "game/bot/AutoBot.h"
#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"
#include "platform/app/FrameStats.h"
#include "platform/app/Headless.h"
#include "platform/di/MemoryPool.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

const bool kSmoke = std::getenv("GW_BENCH_SMOKE") != nullptr;

long PoolGrowths() {
    long n = 0;
    for (const auto* p : eng::IMemoryPool::Live()) n += p->NumGrown();
    return n;
}

double PeakResidentMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

struct Figures {
    bool won = false;
    double gameSeconds = 0, cpuSeconds = 0, bulletSeconds = 0;
    long long frames = 0;
    long long steadyFrames = 0, steadyAllocations = 0, framesWithAllocations = 0, endFrameAllocations = 0;
    float finalSize = 0;
};

// One play of build index `level` by the bot with a fresh engine and save folder.
Figures Play(int level, uint64_t seed, double capSeconds) {
    Figures f;
    const auto data = std::filesystem::temp_directory_path() /
                      ("gw-bench-game-" + std::to_string(::getpid()) + "-" + std::to_string(level));
    {
        eng::EngineOptions options;
        options.seed = seed;
        Groundwork::Rand::Seed(static_cast<uint32_t>(seed));
        options.dataDir = data;
        eng::Engine engine(options);
        eng::PhysicsWorld physics(engine);
        eng::RenderSystem render(engine);
        if (!engine.LoadScene(level)) return f;
        eng::HeadlessDriver driver(engine);
        Runner::AutoBot bot({seed, false});
        driver.beforeTick = [&](int64_t, float& dt) { bot.Feed(engine.world(), engine.input(), dt); };
        driver.Step(); // start hooks
        auto* gm = engine.world().FindObjectOfType<Runner::GameManager>();
        if (!gm) return f;
        using Status = Runner::GameManager::StatusGame;
        const auto capFrames = static_cast<int64_t>(capSeconds * 60);
        physics.SetLibraryStepTiming(true);
        const double cpu0 = eng::FrameStats::CpuNow();
        const double game0 = static_cast<double>(engine.world().time().time);
        for (int64_t i = 0; i < capFrames; ++i) {
            const long long allocs = AllocationCount();
            const long growths = PoolGrowths();
            const Status before = gm->statusGame;
            driver.Step();
            ++f.frames;
            // The frame that ends the run saves the player's progress: counted on its own.
            if (gm->statusGame != before && (gm->statusGame == Status::Win || gm->statusGame == Status::Lost)) {
                f.endFrameAllocations += AllocationCount() - allocs;
                break;
            }
            // The first second settles the run's start (first spawns, first tweens of each kind).
            if (i >= 60 && PoolGrowths() == growths) {
                ++f.steadyFrames;
                const long long n = AllocationCount() - allocs;
                f.steadyAllocations += n;
                if (n > 0) ++f.framesWithAllocations;
            }
            if (gm->statusGame == Status::Win || gm->statusGame == Status::Lost) break;
        }
        f.cpuSeconds = eng::FrameStats::CpuNow() - cpu0;
        f.bulletSeconds = physics.libraryStepSeconds();
        f.gameSeconds = static_cast<double>(engine.world().time().time) - game0;
        f.won = gm->statusGame == Status::Win;
        if (gm->pl_Main) f.finalSize = gm->pl_Main->sizePlayer;
    }
    std::filesystem::remove_all(data);
    return f;
}

void BM_Level(benchmark::State& state, int level) {
    Figures f;
    for (auto _ : state) f = Play(level, 1, kSmoke ? 10.0 : 180.0);
    state.counters["won"] = f.won ? 1 : 0;
    state.counters["game_s"] = f.gameSeconds;
    state.counters["x_realtime_1core"] = f.cpuSeconds > 0 ? f.gameSeconds / f.cpuSeconds : 0;
    // Bullet's own step, timed apart: the run's speed if nothing else cost anything, and how many
    // microseconds a frame all the rest takes against what 500x real time would leave it.
    state.counters["bullet_share"] = f.cpuSeconds > 0 ? f.bulletSeconds / f.cpuSeconds : 0;
    state.counters["x_realtime_bullet_alone"] = f.bulletSeconds > 0 ? f.gameSeconds / f.bulletSeconds : 0;
    if (f.frames > 0) {
        const double perFrame = 1e6 / static_cast<double>(f.frames);
        state.counters["rest_us_per_frame"] = (f.cpuSeconds - f.bulletSeconds) * perFrame;
        state.counters["rest_us_per_frame_at_500x"] = (f.gameSeconds / 500.0 - f.bulletSeconds) * perFrame;
    }
    state.counters["allocs_per_frame"] =
        f.steadyFrames > 0 ? static_cast<double>(f.steadyAllocations) / static_cast<double>(f.steadyFrames) : 0;
    state.counters["frames_allocating"] = static_cast<double>(f.framesWithAllocations);
    state.counters["end_frame_allocs"] = static_cast<double>(f.endFrameAllocations);
    state.counters["steady_frames"] = static_cast<double>(f.steadyFrames);
    state.counters["final_size"] = f.finalSize;
    state.counters["peak_rss_MB"] = PeakResidentMb();
}

} // namespace

int main(int argc, char** argv) {
    RegisterAllComponents();
    int levels = 0;
    {
        eng::EngineOptions options;
        options.dataDir = std::filesystem::temp_directory_path() / ("gw-bench-game-" + std::to_string(::getpid()));
        eng::Engine probe(options);
        levels = probe.sceneCountInBuildSettings() - 1;
        std::filesystem::remove_all(options.dataDir);
    }
    for (int level = 1; level <= (kSmoke ? std::min(levels, 1) : levels); ++level)
        benchmark::RegisterBenchmark(("Game/level_" + std::to_string(level)).c_str(), BM_Level, level)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
