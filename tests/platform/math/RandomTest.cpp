/*
 * Checks a seeded random generator for the limits of its ranges, for repeatable streams and for
 * the shapes it samples. The tests use fixed seeds, so a failure repeats on the next run. Each
 * draw advances the generator's state, which makes the order and kind of calls part of the
 * expected result, and the literal values near the end change if the mapping from raw bits to
 * numbers does.
 */
#include "platform/math/Random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace eng {
namespace {

TEST(Random, IntRangeExcludesMaxAndCoversTheRest) {
    Random r(7);
    std::set<int> seen;
    // With 2000 draws over five values, missing one by chance is practically impossible, so the
    // exact set comparison below is stable.
    for (int i = 0; i < 2000; ++i) {
        const int v = r.Range(-2, 3);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 3);
        seen.insert(v);
    }
    EXPECT_EQ(seen, (std::set<int>{-2, -1, 0, 1, 2}));

    struct Case {
        int min, max;
    };
    // A range with a single value, an empty one and a reversed one each return min: Range(9, 2)
    // gives 9.
    for (const Case c : {Case{3, 4}, Case{5, 5}, Case{9, 2}}) {
        for (int i = 0; i < 50; ++i) ASSERT_EQ(r.Range(c.min, c.max), c.min) << c.min << ", " << c.max;
    }
    // The full int range neither overflows nor leaves it.
    for (int i = 0; i < 100; ++i) {
        // The width of this range is 2^32 - 1, more than an int can hold.
        const int v = r.Range(INT32_MIN, INT32_MAX);
        ASSERT_LT(v, INT32_MAX);
    }
}

TEST(Random, FloatRangeStaysWithinBothEnds) {
    Random r(11);
    float lo = 1e9f, hi = -1e9f, sum = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float v = r.Range(0.1f, 0.7f);
        ASSERT_GE(v, 0.1f);
        // Unlike the int overload, the float overload may return its upper end.
        ASSERT_LE(v, 0.7f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        sum += v;
        const float u = r.value();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
    }
    // About 33 of the 20000 draws should fall in the lowest 0.001 of a range 0.6 wide, so both
    // ends are sure to be approached.
    EXPECT_LT(lo, 0.101f);
    EXPECT_GT(hi, 0.699f);
    EXPECT_NEAR(sum / n, 0.4f, 0.01f);
    EXPECT_EQ(r.Range(2.0f, 2.0f), 2.0f);
    for (int i = 0; i < 100; ++i) {
        const float v = r.Range(5.0f, -5.0f); // reversed ends still bound the result
        ASSERT_GE(v, -5.0f);
        ASSERT_LE(v, 5.0f);
    }
}

TEST(Random, SameSeedSameStream) {
    // The generator is taken by reference so its state advances, and the kinds of draw are
    // interleaved so that one consuming a different amount of the stream shifts what follows.
    auto draw = [](Random& r) {
        std::vector<float> out;
        for (int i = 0; i < 32; ++i) {
            out.push_back(r.value());
            out.push_back(static_cast<float>(r.Range(0, 1000)));
            out.push_back(r.Range(-5.0f, 5.0f));
            out.push_back(r.insideUnitSphere().x);
        }
        return out;
    };
    Random a(42), b(42), c(43);
    const std::vector<float> first = draw(a);
    EXPECT_EQ(first, draw(b));
    EXPECT_NE(first, draw(c));
    a.Seed(42);
    EXPECT_EQ(first, draw(a));

    Random& shared = Random::Shared();
    EXPECT_EQ(&shared, &Random::Shared());
    shared.Seed(42);
    EXPECT_EQ(first, draw(Random::Shared()));
}

// The mapping from the raw stream is ours, so a seeded run replays identically on every standard
// library. These values come from an independent model of the 64-bit twister and the mapping.
TEST(Random, StreamIsPinned) {
    Random r(2024);
    std::vector<int> ints;
    for (int i = 0; i < 6; ++i) ints.push_back(r.Range(0, 100));
    EXPECT_EQ(ints, (std::vector<int>{74, 69, 81, 14, 12, 77}));

    r.Seed(2024);
    std::vector<float> units;
    for (int i = 0; i < 4; ++i) units.push_back(r.value());
    const float step = 1.0f / 16777216.0f; // value() is k / 2^24, k in [0, 2^24], so 1 is possible
    // Exact comparison is sound here: k up to 2^24 fits a float, and multiplying by a power of two
    // does not round.
    EXPECT_EQ(units, (std::vector<float>{80483 * step, 6589561 * step, 10579334 * step, 1630418 * step}));
}

TEST(Random, UnitShapes) {
    Random r(5);
    for (int i = 0; i < 500; ++i) {
        ASSERT_LE(r.insideUnitCircle().sqrMagnitude(), 1.0f);
        ASSERT_LE(r.insideUnitSphere().sqrMagnitude(), 1.0f);
        ASSERT_NEAR(r.onUnitSphere().magnitude(), 1.0f, 1e-5f);
        const Quaternion q = r.rotation();
        ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-5f);
    }
}

} // namespace
} // namespace eng
