/*
 * Turns clock readings taken around each frame into a list of samples, and that list into means
 * and percentiles. BeginFrame has to run before EndFrame, which measures from the previous start
 * to this one, so a sample's interval spans the frame before while its phase times belong to the
 * current one.
 */
#include "platform/app/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace eng {

void FrameStats::Enable(size_t reserve) {
    enabled_ = true;
    lastStart_ = -1;
    samples_.reserve(reserve);
}

void FrameStats::BeginFrame() { start_ = WallNow(); }

void FrameStats::EndFrame(double simulation, double physics, double render) {
    FrameSample s;
    // Starts at 10.000 and 10.016 give the second sample 0.016; a negative lastStart_ means no
    // earlier start is known.
    s.interval = lastStart_ < 0 ? 0 : start_ - lastStart_;
    s.simulation = simulation;
    s.physics = physics;
    s.render = render;
    lastStart_ = start_;
    Add(s);
}

FrameSummary FrameStats::Summarize(size_t skip) const {
    FrameSummary out;
    // The first sample has no interval: it never counts towards frame times.
    const size_t from = std::max<size_t>(skip, 1);
    // Too few samples give a summary of zeros, so n below is at least 1.
    if (samples_.size() <= from) return out;
    std::vector<double> intervals;
    intervals.reserve(samples_.size() - from);
    for (size_t i = from; i < samples_.size(); ++i) {
        const FrameSample& s = samples_[i];
        intervals.push_back(s.interval);
        out.simulationMean += s.simulation;
        out.physicsMean += s.physics;
        out.renderMean += s.render;
    }
    out.frames = intervals.size();
    const double n = static_cast<double>(out.frames);
    out.simulationMean /= n;
    out.physicsMean /= n;
    out.renderMean /= n;
    // Nearest-rank percentiles.
    auto rank = [&](double p) {
        // With 150 intervals, 0.99 gives ceil(148.5) = 149, so index 148.
        size_t k = static_cast<size_t>(std::ceil(p * n));
        k = std::clamp<size_t>(k, 1, intervals.size()) - 1;
        std::nth_element(intervals.begin(), intervals.begin() + static_cast<std::ptrdiff_t>(k), intervals.end());
        return intervals[k];
    };
    out.intervalMedian = rank(0.5);
    out.intervalP99 = rank(0.99);
    return out;
}

double FrameStats::WallNow() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

double FrameStats::CpuNow() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

} // namespace eng
