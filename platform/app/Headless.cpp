/*
 * Ticks the engine frame by frame, feeding scripted input before the hook and the tick.
 */
#include "platform/app/Headless.h"

namespace eng {

void HeadlessDriver::Step() {
    const int64_t next = engine_.world().time().frameCount + 1;
    script_.Feed(engine_.input(), next);
    // A fresh copy each step, so a hook's change lasts one frame.
    float dt = frameTime_;
    if (beforeTick) beforeTick(next, dt);
    engine_.Tick(dt);
    if (onFrame) onFrame(next);
}

void HeadlessDriver::RunFrames(int64_t frames) {
    for (int64_t i = 0; i < frames; ++i) Step();
}

bool HeadlessDriver::RunUntil(const std::function<bool()>& cond, int64_t maxFrames) {
    for (int64_t i = 0; i < maxFrames; ++i) {
        Step();
        if (cond()) return true;
    }
    return false;
}

} // namespace eng
