/*
 * Converts linear progress into eased progress with one formula per curve. EaseValue settles both
 * ends first, so the formulas run only for t strictly between 0 and 1 and the ends come out exact.
 * Many in-out forms are made from an in curve by InOut, and the bounce-in forms mirror OutBounce.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace eng {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;            // overshoot of about 10 %
constexpr float kBackInOut = kBack * 1.525f; // same overshoot on each half
constexpr float kElasticPeriod = 0.3f;

float OutBounce(float t) {
    // Four parabolic arcs of decreasing height that meet the floor at 1.
    constexpr float n = 7.5625f;
    // n is d squared (2.75 * 2.75 = 7.5625), so the first arc reaches exactly 1 at t = 1/d.
    // Changing one without the other breaks the joins between arcs.
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        // Centres the arc on its lowest point. For t = 0.5 the shifted t is about -0.045, and the
        // result is 0.015625 + 0.75 = 0.765625.
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

float InElastic(float t) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    // A quarter period of phase shift. At t = 1, u is 0 and the sine is sin(-pi/2) = -1, so the
    // negated product lands on 1.
    constexpr float s = kElasticPeriod / 4.0f;
    const float u = t - 1.0f;
    return -std::pow(2.0f, 10.0f * u) * std::sin((u - s) * (2.0f * kPi) / kElasticPeriod);
}

float OutElastic(float t) {
    if (t <= 0.0f || t >= 1.0f) return t <= 0.0f ? 0.0f : 1.0f;
    constexpr float s = kElasticPeriod / 4.0f;
    // The same shift makes the sine -1 at t = 0, which the added 1 cancels, so the curve leaves
    // from 0.
    return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * (2.0f * kPi) / kElasticPeriod) + 1.0f;
}

// Builds the in-out form from an in curve: the first half runs it, the second half mirrors it.
template <class F>
float InOut(F in, float t) {
    // With a square as the in curve, t = 0.25 gives 0.25 * 0.5 = 0.125 and t = 0.75 gives 1 -
    // 0.125 = 0.875. Both halves meet at 0.5 because in(1) is 1.
    return t < 0.5f ? in(2.0f * t) * 0.5f : 1.0f - in(2.0f - 2.0f * t) * 0.5f;
}

float Power(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}

} // namespace

float EaseValue(Ease ease, float t) {
    if (!(t > 0.0f)) return 0.0f; // also maps NaN to the start
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return 0.5f * (1.0f - std::cos(kPi * t));
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2.0f - t);
    case Ease::InOutQuad: return InOut([](float x) { return x * x; }, t);
    case Ease::InCubic: return Power(t, 3);
    case Ease::OutCubic: return 1.0f - Power(1.0f - t, 3);
    case Ease::InOutCubic: return InOut([](float x) { return Power(x, 3); }, t);
    case Ease::InQuart: return Power(t, 4);
    case Ease::OutQuart: return 1.0f - Power(1.0f - t, 4);
    case Ease::InOutQuart: return InOut([](float x) { return Power(x, 4); }, t);
    case Ease::InQuint: return Power(t, 5);
    case Ease::OutQuint: return 1.0f - Power(1.0f - t, 5);
    case Ease::InOutQuint: return InOut([](float x) { return Power(x, 5); }, t);
    case Ease::InExpo: return std::pow(2.0f, 10.0f * (t - 1.0f));
    case Ease::OutExpo: return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo: return InOut([](float x) { return x <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (x - 1.0f)); }, t);
    case Ease::InCirc: return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc: return std::sqrt((2.0f - t) * t);
    case Ease::InOutCirc: return InOut([](float x) { return 1.0f - std::sqrt(std::fmax(0.0f, 1.0f - x * x)); }, t);
    // Negative until t reaches kBack / (kBack + 1), about 0.63; t = 0.5 gives roughly -0.088.
    // Callers must accept values outside 0 to 1.
    case Ease::InBack: return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
        const float u = t - 1.0f;
        return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    }
    case Ease::InOutBack: return InOut([](float x) { return x * x * ((kBackInOut + 1.0f) * x - kBackInOut); }, t);
    case Ease::InElastic: return InElastic(t);
    case Ease::OutElastic: return OutElastic(t);
    case Ease::InOutElastic: return InOut(InElastic, t);
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce: return InOut([](float x) { return 1.0f - OutBounce(1.0f - x); }, t);
    }
    // Reached only by a value outside the enumerators, which then runs as linear.
    return t;
}

std::string_view EaseName(Ease ease) {
    // Indexed by the enum's value, so the order must match Ease exactly; a new curve needs its
    // name at the same position.
    static constexpr std::string_view names[] = {
        "Linear",
        "InSine", "OutSine", "InOutSine",
        "InQuad", "OutQuad", "InOutQuad",
        "InCubic", "OutCubic", "InOutCubic",
        "InQuart", "OutQuart", "InOutQuart",
        "InQuint", "OutQuint", "InOutQuint",
        "InExpo", "OutExpo", "InOutExpo",
        "InCirc", "OutCirc", "InOutCirc",
        "InBack", "OutBack", "InOutBack",
        "InElastic", "OutElastic", "InOutElastic",
        "InBounce", "OutBounce", "InOutBounce",
    };
    const int i = static_cast<int>(ease);
    return i >= 0 && i < kEaseCount ? names[i] : std::string_view("?");
}

} // namespace eng
