/*
 * Wraps the C math functions and adds clamping, blending, wrapping and smoothing, as free
 * functions that keep no state. The angle helpers stack up: Repeat wraps a difference, DeltaAngle
 * makes it the shortest signed turn, and the angle versions of the blends add that turn to the
 * start value, so their results can lie outside 0 to 360. SmoothDamp needs memory between calls,
 * which the caller holds in currentVelocity.
 */
#pragma once
// Scalar helpers with the engine's conventions: degrees at the API, round-half-to-even.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace eng::Mathf {

inline constexpr float PI = 3.14159265358979323846f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// The smallest positive float, not the rounding step at 1: adding it to 1 gives 1 again.
inline constexpr float Epsilon = std::numeric_limits<float>::denorm_min();
inline constexpr float Infinity = std::numeric_limits<float>::infinity();

inline float Abs(float v) { return std::fabs(v); }
inline int Abs(int v) { return v < 0 ? -v : v; }
// Zero counts as positive, so the result is never 0.
inline float Sign(float v) { return v >= 0.0f ? 1.0f : -1.0f; }
inline float Sqrt(float v) { return std::sqrt(v); }
// The trigonometric wrappers work in radians; convert with Deg2Rad and Rad2Deg.
inline float Sin(float r) { return std::sin(r); }
inline float Cos(float r) { return std::cos(r); }
inline float Tan(float r) { return std::tan(r); }
inline float Asin(float v) { return std::asin(v); }
inline float Acos(float v) { return std::acos(v); }
inline float Atan(float v) { return std::atan(v); }
inline float Atan2(float y, float x) { return std::atan2(y, x); }
inline float Pow(float v, float p) { return std::pow(v, p); }
inline float Exp(float v) { return std::exp(v); }
inline float Log(float v) { return std::log(v); }
inline float Log(float v, float base) { return std::log(v) / std::log(base); }
inline float Log10(float v) { return std::log10(v); }
inline float Min(float a, float b) { return a < b ? a : b; }
inline float Max(float a, float b) { return a > b ? a : b; }
inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.0f, 1.0f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
// An empty range yields 0 instead of a division by zero.
inline float InverseLerp(float a, float b, float v) { return a != b ? Clamp01((v - a) / (b - a)) : 0.0f; }

// Round half to even, so 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
inline float Round(float v) { return std::nearbyint(v); }
inline int RoundToInt(float v) { return static_cast<int>(std::nearbyint(v)); }
inline float Floor(float v) { return std::floor(v); }
// Floors before the cast, which would otherwise cut toward zero: -0.5 gives -1, not 0. The value
// must fit an int.
inline int FloorToInt(float v) { return static_cast<int>(std::floor(v)); }
inline float Ceil(float v) { return std::ceil(v); }
inline int CeilToInt(float v) { return static_cast<int>(std::ceil(v)); }

// Float comparison tolerant to accumulated error at the magnitude of the operands.
inline bool Approximately(float a, float b) {
    // The tolerance is a millionth of the larger operand, so 1000 and 1000.0005 match. The Epsilon
    // term keeps it above zero, without which 0 would not match 0 under the strict comparison.
    return Abs(b - a) < Max(1e-6f * Max(Abs(a), Abs(b)), Epsilon * 8.0f);
}
// Comparison with an absolute tolerance, for values whose scale the caller knows.
inline bool Approximately(float a, float b, float tolerance) { return Abs(b - a) <= tolerance; }

// Floor rather than truncation makes negatives wrap upward: Repeat(-30, 360) is -30 + 360 = 330.
// The clamp catches rounding at the ends. length must not be zero.
inline float Repeat(float t, float length) { return Clamp(t - Floor(t / length) * length, 0.0f, length); }
inline float PingPong(float t, float length) {
    // Wraps over a full there-and-back trip, then folds the second half: t = 5 with length 3 gives
    // 3 - |5 - 3| = 1.
    t = Repeat(t, length * 2.0f);
    return length - Abs(t - length);
}
inline float MoveTowards(float current, float target, float maxDelta) {
    // Returning target itself lands on it exactly and prevents overshoot. A negative maxDelta
    // moves away from target.
    if (Abs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}
inline float DeltaAngle(float current, float target) {
    // From 350 to 10 the difference -340 wraps to 20; from 10 to 350 it wraps to 340 and becomes
    // -20. An exact half turn stays +180.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}
inline float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }
inline float MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    if (-maxDelta < d && d < maxDelta) return target;
    // Aims at the unwrapped equivalent of target to go the short way: 350 toward 10 by 5 heads for
    // 370 and gives 355.
    return MoveTowards(current, current + d, maxDelta);
}
inline float SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    // The cubic 3t² - 2t³ is flat at both ends: t = 0.25 becomes 0.15625, while 0.5 stays 0.5.
    // from and to are output values, not input edges.
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Critically damped approach to target over roughly smoothTime seconds. currentVelocity is the
// caller's state between frames; deltaTime is explicit because the math module knows no clock.
// The result never passes the target.
inline float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                        float deltaTime) {
    // Written as a negation so that NaN is caught too; the velocity is left untouched.
    if (!(deltaTime > 0.0f)) return current;
    smoothTime = Max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x) without calling it: x = 1 gives about 0.368. It stays between 0 and 1
    // for long frames, which keeps the step stable.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limits speed by pulling the goal closer when the target is far, instead of cutting the step
    // afterwards.
    const float change = Clamp(current - target, -maxChange, maxChange);
    const float goal = current - change;
    const float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * decay;
    float output = goal + (change + temp) * decay;
    // Both sides agree when the output has reached or crossed the target, from either direction.
    // The velocity is cleared so the next frame does not carry on past it.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        currentVelocity = 0.0f;
    }
    return output;
}
inline float SmoothDampAngle(float current, float target, float& currentVelocity, float smoothTime,
                             float maxSpeed, float deltaTime) {
    return SmoothDamp(current, current + DeltaAngle(current, target), currentVelocity, smoothTime, maxSpeed,
                      deltaTime);
}

} // namespace eng::Mathf
