/*
 * Holds the scalar helpers and the two, three and four component vectors to small tables of inputs
 * and hand-worked results. Scalars are compared exactly or through EXPECT_NEAR, whereas EXPECT_EQ
 * on whole vectors goes through their operator==, which itself forgives differences shorter than
 * about 1e-5. The vector equality test therefore underpins the other vector tests. The smooth
 * damping tests carry state: position and velocity are fed back in frame after frame, so both must
 * be reset before a new phase starts.
 */
#include "platform/math/Mathf.h"
#include "platform/math/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace eng {
namespace {

TEST(Mathf, RoundsHalfToEven) {
    struct Case {
        float in;
        float out;
    };
    // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2 again, where
    // rounding away from zero would give 1, 2 and 3.
    const Case cases[] = {{0.5f, 0},   {1.5f, 2},  {2.5f, 2},  {3.5f, 4},   {-0.5f, -0.0f}, {-1.5f, -2},
                          {-2.5f, -2}, {0.49f, 0}, {2.51f, 3}, {-2.7f, -3}, {7.0f, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::Round(c.in), c.out);
        EXPECT_EQ(Mathf::RoundToInt(c.in), static_cast<int>(c.out));
    }
    // 0.0f == -0.0f holds, so the table row for -0.5 cannot see a lost sign; signbit can.
    EXPECT_TRUE(std::signbit(Mathf::Round(-0.5f)));
}

TEST(Mathf, ApproximatelyScalesWithMagnitude) {
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 5e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.00001f));
    // The tolerance grows with the operands: 0.5 apart passes at 1e6, though 1e-5 apart already
    // fails at 1.
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(Mathf::Approximately(1e6f, 1e6f + 2.0f));
    // Scaling by magnitude leaves next to no slack around zero, so even 1e-30 counts as different
    // from it.
    EXPECT_FALSE(Mathf::Approximately(0.0f, 1e-30f));
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.05f, 0.1f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.2f, 0.1f));
}

TEST(Mathf, RepeatPingPongDeltaAngle) {
    struct Case {
        float t, length, repeat, pingPong;
    };
    // Repeat wraps t into one length, PingPong folds it over a period of two lengths. For t = -0.5
    // and length 2, Repeat gives -0.5 + 2 = 1.5, while PingPong wraps to 3.5 in a period of 4 and
    // folds back to 4 - 3.5 = 0.5.
    const Case cases[] = {{0.5f, 2, 0.5f, 0.5f}, {2.5f, 2, 0.5f, 1.5f}, {-0.5f, 2, 1.5f, 0.5f},
                          {4.0f, 2, 0.0f, 0.0f}, {3.0f, 2, 1.0f, 1.0f}, {-3.0f, 2, 1.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(Mathf::Repeat(c.t, c.length), c.repeat, 1e-6f);
        EXPECT_NEAR(Mathf::PingPong(c.t, c.length), c.pingPong, 1e-6f);
    }
    struct AngleCase {
        float from, to, delta;
    };
    // The difference to - from is wrapped to the shorter turn: 350 - 10 = 340 becomes -20. An
    // exact half turn comes out as +180, also for -90 to 90.
    const AngleCase angles[] = {{10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {0, 190, -170},
                                {720, 30, 30},  {-90, 90, 180}, {45, 45, 0}};
    for (const AngleCase& c : angles) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.delta, 1e-4f);
    }
    // The result is not wrapped: 350 plus half of the 20 degree turn stays 360 rather than
    // becoming 0.
    EXPECT_NEAR(Mathf::LerpAngle(350, 10, 0.5f), 360.0f, 1e-4f);
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
    // Only 20 degrees remain, less than the step of 30, so the target comes back as it was passed
    // in, 10 and not 370.
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10.0f);
}

TEST(Mathf, MoveTowardsStopsAtTarget) {
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    // A range of zero width would mean dividing by zero; the answer is defined as 0.
    EXPECT_EQ(Mathf::InverseLerp(2, 2, 5), 0.0f);
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
}

TEST(Mathf, SmoothDampApproachesWithoutOvershootAndHonoursMaxSpeed) {
    float value = 0, velocity = 0, previous = 0;
    for (int i = 0; i < 120; ++i) {
        // velocity is passed by reference and carries the motion from one frame to the next. The
        // loop covers two seconds, between six and seven smoothing times.
        value = Mathf::SmoothDamp(value, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f);
        ASSERT_GE(value, previous);
        ASSERT_LE(value, 10.0f);
        previous = value;
    }
    EXPECT_NEAR(value, 10.0f, 0.05f);

    value = 0;
    velocity = 0;
    for (int i = 0; i < 60; ++i)
        value = Mathf::SmoothDamp(value, 1000.0f, velocity, 0.1f, 5.0f, 1.0f / 60.0f);
    EXPECT_LE(value, 5.0f * 1.0f + 0.5f); // about one second at five units per second

    // Arriving fast, it stops at the target instead of passing it.
    velocity = 200;
    // At speed 200 one frame would cover 200 / 60 = 3.3 units with only 1 left to go. Velocity
    // must be cleared as well, or the next frame would carry on past the target.
    EXPECT_EQ(Mathf::SmoothDamp(9.0f, 10.0f, velocity, 0.3f, Mathf::Infinity, 1.0f / 60.0f), 10.0f);
    EXPECT_EQ(velocity, 0.0f);

    // A zero time step has to leave value and velocity untouched, so that a frame without elapsed
    // time does not lose the motion under way.
    velocity = 3;
    EXPECT_EQ(Mathf::SmoothDamp(4.0f, 10.0f, velocity, 0.3f, Mathf::Infinity, 0.0f), 4.0f);
    EXPECT_EQ(velocity, 3.0f);
}

TEST(Vector, EqualityIsWithinOneHundredThousandth) {
    struct Case {
        Vector3 a, b;
        bool equal;
    };
    // The rows sit just either side of the 1e-5 bound. The NaN row must be unequal, since a NaN
    // length compares false with any bound.
    const Case cases[] = {
        {{0, 0, 0}, {9e-6f, 0, 0}, true},          {{0, 0, 0}, {1.1e-5f, 0, 0}, false},
        {{0, 0, 0}, {5e-6f, 5e-6f, 5e-6f}, true},  // length 8.7e-6
        {{0, 0, 0}, {6e-6f, 6e-6f, 6e-6f}, false}, // length 1.04e-5
        {{1, 2, 3}, {1, 2, 3.000009f}, true},      {{1, 2, 3}, {1, 2.000012f, 3}, false},
        {{1, 2, 3}, {1, 2, std::nanf("")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.a != c.b, !c.equal);
    }
    // The bound is on the whole length, not per component.
    EXPECT_TRUE(Vector2(0, 0) == Vector2(6e-6f, 6e-6f));                  // length 8.5e-6
    EXPECT_FALSE(Vector2(0, 0) == Vector2(8e-6f, 8e-6f));                 // length 1.13e-5
    EXPECT_TRUE(Vector4::zero() == Vector4(4e-6f, 4e-6f, 4e-6f, 4e-6f));  // length 8e-6
    EXPECT_FALSE(Vector4::zero() == Vector4(6e-6f, 6e-6f, 6e-6f, 6e-6f)); // length 1.2e-5
}

TEST(Vector, NormalizedOfNearZeroIsZero) {
    for (const Vector3 v : {Vector3::zero(), Vector3(1e-6f, 0, 0), Vector3(-3e-6f, 2e-6f, 1e-6f)}) {
        SCOPED_TRACE(testing::Message() << v.x);
        const Vector3 n = v.normalized();
        // Components are compared one by one, because vector equality would also accept the tiny
        // input handed back unchanged.
        EXPECT_EQ(n.x, 0.0f);
        EXPECT_EQ(n.y, 0.0f);
        EXPECT_EQ(n.z, 0.0f);
    }
    EXPECT_EQ(Vector3(3, 0, 4).normalized(), Vector3(0.6f, 0, 0.8f));
    EXPECT_EQ(Vector2(1e-7f, 0).normalized(), Vector2::zero());
    EXPECT_EQ(Vector4(0, 0, 2, 0).normalized(), Vector4(0, 0, 1, 0));
    Vector3 v(0, 5, 0);
    v.Normalize();
    EXPECT_EQ(v, Vector3::up());
}

TEST(Vector, AnglesInDegrees) {
    struct Case {
        Vector3 from, to;
        float angle;
    };
    // The last row guards precision at small angles: the cosine of 0.001 degrees is about 1 -
    // 1.5e-10, which rounds to 1 in a float, so an arc cosine of the dot product alone would
    // return 0.
    const Case cases[] = {
        {Vector3::forward(), Vector3::right(), 90},
        {Vector3::forward(), Vector3(1, 0, 1), 45},
        {Vector3::forward(), Vector3::back(), 180},
        {Vector3(1, 1, 1), Vector3(2, 2, 2), 0}, // dot of normals may round above 1
        {Vector3(0.3f, 0.7f, -0.2f), Vector3(0.3f, 0.7f, -0.2f) * 1e-3f, 0},
        {Vector3::zero(), Vector3::up(), 0},
        {Vector3::forward(), Vector3(0, std::sin(0.001f * Mathf::Deg2Rad), std::cos(0.001f * Mathf::Deg2Rad)),
         0.001f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        const float a = Vector3::Angle(c.from, c.to);
        EXPECT_FALSE(std::isnan(a));
        EXPECT_NEAR(a, c.angle, 1e-4f);
    }
    // Signed about +y agrees with Euler yaw: forward to right is +90.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::Angle(Vector2::right(), Vector2(-1, -1)), 135.0f, 1e-4f);
    // In the plane, counterclockwise is positive: right to up is +90, right to down is -90.
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::up()), 90.0f, 1e-4f);
    EXPECT_NEAR(Vector2::SignedAngle(Vector2::right(), Vector2::down()), -90.0f, 1e-4f);
}

TEST(Vector, ProjectionsReflectionAndClamps) {
    // The vector projected onto need not be unit length: the dot product 8 over the squared length
    // 4 gives 2, and 2 * (0, 2, 0) is (0, 4, 0).
    EXPECT_EQ(Vector3::Project(Vector3(3, 4, 5), Vector3(0, 2, 0)), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::Project(Vector3(3, 4, 5), Vector3::zero()), Vector3::zero());
    EXPECT_EQ(Vector3::ProjectOnPlane(Vector3(3, 4, 5), Vector3::up()), Vector3(3, 0, 5));
    EXPECT_EQ(Vector3::Reflect(Vector3(1, -1, 0), Vector3::up()), Vector3(1, 1, 0));
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 0, 10), 2), Vector3(0, 0, 2));
    // A vector already shorter than the limit keeps its length and is not stretched to it.
    EXPECT_EQ(Vector3::ClampMagnitude(Vector3(0, 1, 0), 2), Vector3(0, 1, 0));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), Vector3(0, 0, 10), 4), Vector3(0, 0, 4));
    EXPECT_EQ(Vector3::MoveTowards(Vector3::zero(), Vector3(0, 0, 1), 4), Vector3(0, 0, 1));
    EXPECT_EQ(Vector3::Lerp(Vector3::zero(), Vector3::one(), 2), Vector3::one());
    EXPECT_EQ(Vector3::LerpUnclamped(Vector3::zero(), Vector3::one(), 2), Vector3(2, 2, 2));
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_EQ(Vector2::Perpendicular(Vector2::right()), Vector2::up());
    EXPECT_EQ(Vector2(2, 3) * Vector2(4, 5), Vector2(8, 15));
}

TEST(Vector, SmoothDampArrivesAndStops) {
    Vector3 pos, vel;
    const Vector3 target(3, 0, -4);
    for (int i = 0; i < 240; ++i) {
        pos = Vector3::SmoothDamp(pos, target, vel, 0.2f, Mathf::Infinity, 1.0f / 60.0f);
        // The dot product turns positive once pos lies beyond the target as seen from the origin.
        // The target has length 5, so 1e-4 allows an excess of 2e-5 units.
        ASSERT_LE(Vector3::Dot(pos - target, target), 1e-4f) << "passed the target at frame " << i;
    }
    EXPECT_EQ(pos, target);
    EXPECT_LT(vel.magnitude(), 1e-3f);

    vel = Vector3(0, 0, 200);
    EXPECT_EQ(
        Vector3::SmoothDamp(Vector3(0, 0, 9), Vector3(0, 0, 10), vel, 0.3f, Mathf::Infinity, 1.0f / 60.0f),
        Vector3(0, 0, 10));
    EXPECT_EQ(vel, Vector3::zero());
}

TEST(Vector, PrintsTwoDecimals) {
    std::ostringstream s;
    // The -0.001 must print as 0.00, without the minus sign that plain two-decimal formatting
    // would leave on it.
    s << Vector3(1, -2.5f, 1.0f / 3.0f) << ' ' << Vector2(-0.001f, 2) << ' ' << Vector4(1, 2, 3, 4);
    EXPECT_EQ(s.str(), "(1.00, -2.50, 0.33) (0.00, 2.00) (1.00, 2.00, 3.00, 4.00)");
}

} // namespace
} // namespace eng
