#pragma once
// Per-frame timing of a run, when asked for: the wall time from one frame's start to the next
// (what a player sees, presenting included) and the thread's CPU time in each phase of the tick.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng {

struct FrameSample {
    double interval = 0;   // wall seconds since the previous frame began (0 for the first)
    double simulation = 0; // CPU seconds: starts, updates, tweens, routines, late hooks, scene loads
    double physics = 0;    // CPU seconds in physics steps
    double render = 0;     // CPU seconds in the render hooks (draw-call submission)
};

struct FrameSummary {
    size_t frames = 0;
    double intervalMedian = 0, intervalP99 = 0;
    double simulationMean = 0, physicsMean = 0, renderMean = 0;
};

class FrameStats {
public:
    bool enabled() const { return enabled_; }
    // Starts collecting; `reserve` samples are allocated up front so collection does not allocate.
    void Enable(size_t reserve = 1 << 16);
    void Disable() { enabled_ = false; }
    void Clear() { samples_.clear(); }
    const std::vector<FrameSample>& samples() const { return samples_; }

    // The figures over the samples after the first `skip` (warm-up, scene loads).
    FrameSummary Summarize(size_t skip = 0) const;

    // One frame's figures (the engine's EndFrame adds them; tools may add their own).
    void Add(const FrameSample& sample) { samples_.push_back(sample); }

    // The engine's side: one frame's phases.
    void BeginFrame();
    void EndFrame(double simulation, double physics, double render);

    // Monotonic wall seconds and this thread's CPU seconds.
    static double WallNow();
    static double CpuNow();

private:
    bool enabled_ = false;
    double lastStart_ = -1, start_ = 0;
    std::vector<FrameSample> samples_;
};

} // namespace eng
