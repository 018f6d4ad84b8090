/*
 * Draws uniform numbers, points and rotations from one 64-bit generator. Below yields an unbiased
 * integer, value scales it to [0, 1], and the float Range stretches that over its bounds. The
 * shape samplers redraw until a candidate lies within the unit ball, so the number of draws they
 * use up varies between calls.
 */
#include "platform/math/Random.h"

namespace eng {
namespace {

// Uniform in [0, span) without modulo bias.
uint64_t Below(std::mt19937_64& gen, uint64_t span) {
    // Largest multiple of span that fits; draws from it upwards are rejected. For span 10 the top
    // six values go, leaving each remainder equally likely. span must not be 0.
    const uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t r;
    do r = gen();
    while (r >= limit);
    return r % span;
}

constexpr uint64_t kUnitSteps = 1u << 24; // float has 24 significant bits, so k / 2^24 is exact

} // namespace

Random& Random::Shared() {
    static Random shared;
    return shared;
}

float Random::value() {
    return static_cast<float>(Below(gen_, kUnitSteps + 1)) / static_cast<float>(kUnitSteps);
}

float Random::Range(float min, float max) {
    const float t = value();
    if (t >= 1.0f) return max;
    const float r = min + (max - min) * t;
    // Rounding must not step outside the range.
    return min <= max ? Mathf::Clamp(r, min, max) : Mathf::Clamp(r, max, min);
}

int Random::Range(int min, int max) {
    if (max <= min) return min;
    // Widened first, because INT_MIN to INT_MAX spans 2^32 - 1, which int cannot hold.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(gen_, span)));
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        const Vector2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        const Vector3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        const Vector3 p = insideUnitSphere();
        const float sq = p.sqrMagnitude();
        if (sq > 1e-4f) return p / Mathf::Sqrt(sq);
    }
}

Quaternion Random::rotation() {
    for (;;) {
        const Quaternion q(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        const float sq = Quaternion::Dot(q, q);
        // Cutting the cube down to its ball removes the bias towards corners that normalising
        // alone would keep.
        if (sq > 1e-4f && sq <= 1.0f) return q.normalized();
    }
}

} // namespace eng
