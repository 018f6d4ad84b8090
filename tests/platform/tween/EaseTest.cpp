/*
 * Checks the easing curves by their shared properties first and by single values after that. One
 * parameterised suite runs over every ease for end values, clamping and continuity; another takes
 * the In, Out and InOut curves of a family and checks how they follow from each other. The
 * remaining tests pin known points, the range of the curves and the default.
 */
#include "platform/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace eng {
namespace {

// Builds the list by casting 0 to kEaseCount - 1, so the enum values must run without gaps and the
// count must match them. An ease added within that range is tested without a change here.
std::vector<Ease> AllEases() {
    std::vector<Ease> all;
    for (int i = 0; i < kEaseCount; ++i) all.push_back(static_cast<Ease>(i));
    return all;
}

class EachEase : public ::testing::TestWithParam<Ease> {};

TEST_P(EachEase, StartsAtZeroEndsAtOneAndClampsOutside) {
    const Ease e = GetParam();
    EXPECT_FLOAT_EQ(EaseValue(e, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(e, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(EaseValue(e, -0.5f), 0.0f);
    EXPECT_FLOAT_EQ(EaseValue(e, 1.5f), 1.0f);
    // Near the ends the curve approaches its end values (no jump at the boundary); Circ is vertical
    // at one end, hence the tolerance.
    EXPECT_NEAR(EaseValue(e, 1e-4f), 0.0f, 0.02f);
    // InCirc is the steep one here: 1 - sqrt(1 - t * t) at t = 0.9999 is about 0.986, which is
    // 0.014 short of 1 and within the 0.02 allowed.
    EXPECT_NEAR(EaseValue(e, 1.0f - 1e-4f), 1.0f, 0.02f);
}

TEST_P(EachEase, HasNoGapsBetweenNeighbouringSamples) {
    // Catches a piece of a piecewise curve that does not meet the next one.
    const Ease e = GetParam();
    float previous = EaseValue(e, 0.0f);
    for (int i = 1; i <= 1000; ++i) {
        const float v = EaseValue(e, static_cast<float>(i) / 1000.0f);
        // The limit has to let the steepest curve through: OutCirc rises from 0 to about 0.045 in
        // its first step of 0.001. A jump smaller than 0.05 is not noticed.
        EXPECT_LT(std::fabs(v - previous), 0.05f) << EaseName(e) << " at " << i;
        previous = v;
    }
}

// The ease name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Ease, EachEase, ::testing::ValuesIn(AllEases()),
                         [](const auto& info) { return std::string(EaseName(info.param)); });

// Each family's Out curve is its In curve mirrored, and its InOut curve is point-symmetric.
struct Family {
    Ease in, out, inOut;
};
class EachFamily : public ::testing::TestWithParam<Family> {};

TEST_P(EachFamily, OutMirrorsInAndInOutIsSymmetric) {
    const Family f = GetParam();
    for (int i = 0; i <= 20; ++i) {
        const float t = static_cast<float>(i) / 20.0f;
        EXPECT_NEAR(EaseValue(f.out, t), 1.0f - EaseValue(f.in, 1.0f - t), 1e-4f) << EaseName(f.out) << " t=" << t;
        // At t = 0.5 both sides use the same value, so this also forces the curve through 0.5 in
        // the middle.
        EXPECT_NEAR(EaseValue(f.inOut, t), 1.0f - EaseValue(f.inOut, 1.0f - t), 1e-4f)
            << EaseName(f.inOut) << " t=" << t;
        if (t <= 0.5f && f.in != Ease::InBack) { // InOutBack uses a larger overshoot per half
            // The first half is the In curve at half size and double speed: for Quad at t = 0.25
            // it is 0.5 * 0.5 * 0.5 = 0.125.
            EXPECT_NEAR(EaseValue(f.inOut, t), 0.5f * EaseValue(f.in, 2.0f * t), 1e-4f) << EaseName(f.inOut);
        }
    }
}

// Tests are named after the In curve without its first two letters, so InSine gives Sine.
INSTANTIATE_TEST_SUITE_P(
    Ease, EachFamily,
    ::testing::Values(Family{Ease::InSine, Ease::OutSine, Ease::InOutSine},
                      Family{Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
                      Family{Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
                      Family{Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
                      Family{Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
                      Family{Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
                      Family{Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
                      Family{Ease::InBack, Ease::OutBack, Ease::InOutBack},
                      Family{Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
                      Family{Ease::InBounce, Ease::OutBounce, Ease::InOutBounce}),
    [](const auto& info) { return std::string(EaseName(info.param.in)).substr(2); });

TEST(Ease, KnownValues) {
    struct Case {
        Ease ease;
        float t, expected;
    };
    // Values worked out from the formulas: InExpo at 0.5 is 2 to the power -5, or 1/32, and InCirc
    // at 0.6 is 1 - sqrt(1 - 0.36) = 0.2. OutBounce touches 1 at the two listed times before it
    // ends.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InCubic, 0.5f, 0.125f},
        {Ease::InQuart, 0.5f, 0.0625f},
        {Ease::InQuint, 0.5f, 0.03125f},
        {Ease::InSine, 0.5f, 1.0f - std::sqrt(0.5f)},
        {Ease::OutSine, 0.5f, std::sqrt(0.5f)},
        {Ease::InExpo, 0.5f, 1.0f / 32.0f},
        {Ease::InCirc, 0.6f, 0.2f},
        {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
        {Ease::OutBounce, 2.0f / 2.75f, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f) << EaseName(c.ease);
}

TEST(Ease, BackAndElasticOvershootOthersStayInRange) {
    auto extremes = [](Ease e) {
        // Starting from 0 and 1 means a curve that stays in range returns exactly that pair, which
        // is why the checks in the loop below need no tolerance.
        float lo = 0, hi = 1;
        for (int i = 0; i <= 1000; ++i) {
            const float v = EaseValue(e, static_cast<float>(i) / 1000.0f);
            lo = std::fmin(lo, v);
            hi = std::fmax(hi, v);
        }
        return std::pair{lo, hi};
    };
    EXPECT_LT(extremes(Ease::InBack).first, -0.05f);
    EXPECT_GT(extremes(Ease::OutBack).second, 1.05f);
    EXPECT_GT(extremes(Ease::OutElastic).second, 1.1f);
    EXPECT_LT(extremes(Ease::InElastic).first, -0.1f);
    for (Ease e : {Ease::Linear, Ease::InOutSine, Ease::OutQuad, Ease::InOutCubic, Ease::OutExpo, Ease::InOutCirc,
                   Ease::OutBounce}) {
        const auto [lo, hi] = extremes(e);
        EXPECT_GE(lo, 0.0f) << EaseName(e);
        EXPECT_LE(hi, 1.0f) << EaseName(e);
    }
}

TEST(Ease, DefaultIsOutQuad) { EXPECT_EQ(kDefaultEase, Ease::OutQuad); }

} // namespace
} // namespace eng
