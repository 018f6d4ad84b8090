#pragma once
// Frame time of the running world. Scaled time follows the time scale; unscaled time does not.
// Inside FixedUpdate, deltaTime is the fixed step.
#include <cstdint>

namespace eng {

struct TimeState {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    // Sums over the whole session, kept in double so they do not drift from the frames' own times
    // (a float sum loses a frame in about 10 minutes); Time hands them out as float.
    double time = 0;
    double unscaledTime = 0;
    double fixedTime = 0;
    float timeScale = 1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    int64_t frameCount = 0;
    bool inFixedTimeStep = false;
};

class Time {
public:
    static float deltaTime();
    static float unscaledDeltaTime();
    static float time();
    static float unscaledTime();
    static float fixedTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float scale);
    static int64_t frameCount();
    static bool inFixedTimeStep();
};

} // namespace eng
