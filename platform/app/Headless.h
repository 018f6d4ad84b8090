#pragma once
// Runs the engine without a window: fixed frame time, scripted input, reproducible.
#include "platform/app/Engine.h"

#include <functional>

namespace eng {

class HeadlessDriver {
public:
    explicit HeadlessDriver(Engine& engine, float frameTime = 1.0f / 60.0f) : engine_(engine), frameTime_(frameTime) {}

    ScriptedInput& script() { return script_; }
    float frameTime() const { return frameTime_; }

    // One frame: feeds the script's events for the coming frame, then ticks.
    void Step();
    void RunFrames(int64_t frames);
    // Steps until cond holds (checked after each frame) or maxFrames pass. True when it held.
    bool RunUntil(const std::function<bool()>& cond, int64_t maxFrames);

    // Called before each frame's tick, after the script's events: more input for the frame (a bot, a
    // played-back recording) and its frame time, which the hook may change.
    std::function<void(int64_t frame, float& frameTime)> beforeTick;
    // Called after each frame with its frame number.
    std::function<void(int64_t frame)> onFrame;

private:
    Engine& engine_;
    float frameTime_;
    ScriptedInput script_;
};

} // namespace eng
