#pragma once
// Frame-step animations whose state lives with the caller; call once per frame.
namespace Groundwork {

class ProcessAnim {
public:
    ProcessAnim() = delete;

    // Ping-pong between min and max, one leg per sec seconds.
    static void ProcessAnimation(float min, float max, float sec, bool& goUp, float& now, float deltaTime) {
        const float step = (max - min) / sec * deltaTime;
        now = goUp ? now + step : now - step;
        if (now > max) {
            goUp = false;
            now = max;
        }
        if (now < min) {
            goUp = true;
            now = min;
        }
    }

    // Repeating ramp from start to finish in sec seconds; restarts at start once past finish.
    static void ProcessAnimation2(float start, float finish, float sec, float& now, float deltaTime) {
        // A flat ramp never moves, whatever sec is.
        if (start == finish) return;
        float v = now + (finish - start) / sec * deltaTime;
        if (start < finish && v > finish) v = start;
        if (start > finish && v < finish) v = start;
        now = v;
    }
};

} // namespace Groundwork
