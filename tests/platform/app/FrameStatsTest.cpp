/*
 * Checks frame timing in two ways: the summary arithmetic on hand-made samples, and the split of
 * CPU time between phases in a running headless engine. The second test burns known amounts of CPU
 * time in physics and rendering through Spin, then looks for them in the recorded samples.
 */
#include "platform/app/FrameStats.h"
#include "platform/app/Headless.h"
#include "platform/scene/EngineHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

using namespace eng;

// Waits on the clock FrameStats itself uses, so the time spent here is comparable with the
// measured phases.
void Spin(double seconds) {
    const double until = FrameStats::CpuNow() + seconds;
    volatile double x = 0;
    while (FrameStats::CpuNow() < until) x = x + 1;
}

TEST(FrameStats, SummaryTakesNearestRankPercentilesAfterTheWarmUp) {
    FrameStats stats;
    stats.Enable(256);
    for (int i = 0; i < 5; ++i) stats.Add({1.0, 9, 9, 9}); // warm-up: a scene load's long frames
    // Added longest first, so the percentiles come out right only if the intervals are sorted. Of
    // 100 values, rank 50 is 0.050 and rank 99 is 0.099.
    for (int i = 100; i >= 1; --i) stats.Add({i * 0.001, 0.002, 0.001, 0.004});
    const FrameSummary s = stats.Summarize(5);
    EXPECT_EQ(s.frames, 100u);
    EXPECT_DOUBLE_EQ(s.intervalMedian, 0.050);
    EXPECT_DOUBLE_EQ(s.intervalP99, 0.099);
    EXPECT_NEAR(s.simulationMean, 0.002, 1e-12);
    EXPECT_NEAR(s.physicsMean, 0.001, 1e-12);
    EXPECT_NEAR(s.renderMean, 0.004, 1e-12);

    const FrameSummary all = stats.Summarize(0);
    EXPECT_EQ(all.frames, 104u) << "the first sample has no interval and never counts";
    // Rank 103 of 104 (0.99 * 104 = 102.96, rounded up) falls among the four remaining 1.0 warm-up
    // intervals.
    EXPECT_DOUBLE_EQ(all.intervalP99, 1.0);
    EXPECT_EQ(stats.Summarize(105).frames, 0u);
}

class BusyPhysics : public IPhysicsStep {
public:
    void Step(float) override { Spin(0.002); }
};

TEST(FrameStats, TheEngineSplitsEachFramesCpuTimeByPhase) {
    const auto data = std::filesystem::temp_directory_path() / ("gw-framestats-" + std::to_string(::getpid()));
    EngineOptions options;
    options.dataDir = data;
    options.loadProjectContext = false;
    Engine engine(options);
    BusyPhysics physics;
    engine.SetPhysics(&physics);
    engine.AddRenderHook([] { Spin(0.003); });
    engine.frameStats().Enable();
    HeadlessDriver driver(engine, 0.04f); // two 0.02 s physics steps a frame
    driver.RunFrames(4);
    // physics is declared after engine and so destroyed before it; detaching it keeps the engine
    // from holding a dangling pointer.
    engine.SetPhysics(nullptr);
    ASSERT_EQ(engine.frameStats().samples().size(), 4u);
    for (const FrameSample& f : engine.frameStats().samples()) {
        EXPECT_GE(f.physics, 0.004);
        EXPECT_LT(f.physics, 0.004 + 0.003) << "render time leaked into physics";
        EXPECT_GE(f.render, 0.003);
        EXPECT_LT(f.render, 0.003 + 0.004) << "physics time leaked into render";
        EXPECT_GE(f.simulation, 0);
        EXPECT_LT(f.simulation, 0.003);
    }
    // Sample 0 has no preceding frame to measure from, so sample 1 is the first with an interval:
    // at least 0.004 of physics plus 0.003 of rendering.
    EXPECT_GT(engine.frameStats().samples()[1].interval, 0.007) << "a frame lasts at least its phases";
    std::filesystem::remove_all(data);
}

} // namespace
