/*
 * Checks rotations built from Euler angles, axes, look directions and pairs of directions, then
 * converted back, interpolated and stepped. Most results are judged by turning a known vector.
 * EXPECT_EQ on quaternions compares the rotations they stand for, ignoring sign and length, so
 * unit length needs its own helper. The convention throughout is +x right, +y up, +z forward,
 * angles in degrees, with roll about z applied first, then pitch about x, then yaw about y.
 */
#include "platform/math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace eng {
namespace {

// Quaternion equality ignores length, so a result that is not normalized would slip through it;
// this looks at the length itself. The bound is on the squared length, which keeps the length
// within about 5e-6 of 1.
bool IsFiniteUnit(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           std::fabs(Quaternion::Dot(q, q) - 1.0f) < 1e-5f;
}

TEST(Rotation, EulerOrderAndHandedness) {
    struct Case {
        Vector3 euler, in, out;
    };
    // In the last row the three turns cancel for this vector: roll takes right to up, pitch takes
    // up to forward and yaw takes forward back to right.
    const Case cases[] = {
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},
        {{0, -90, 0}, Vector3::forward(), Vector3::left()},
        {{0, 180, 0}, Vector3::forward(), Vector3::back()},
        {{90, 0, 0}, Vector3::forward(), Vector3::down()}, // pitching +x tips the nose down
        {{-90, 0, 0}, Vector3::forward(), Vector3::up()},
        {{0, 0, 90}, Vector3::right(), Vector3::up()},
        {{0, 0, 90}, Vector3::up(), Vector3::left()},
        // z before x: right rolls to up, then pitches to forward (x first would give up).
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},
        // x before y: up pitches to forward, then yaws to right (y first would give forward).
        {{90, 90, 0}, Vector3::up(), Vector3::right()},
        {{90, 90, 90}, Vector3::right(), Vector3::right()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Euler" << c.euler << " * " << c.in);
        EXPECT_EQ(Quaternion::Euler(c.euler) * c.in, c.out);
    }
}

TEST(Rotation, EulerComposesYThenXThenZ) {
    const Vector3 angles[] = {{30, 45, 60}, {-20, 170, 5}, {89, -135, 270}};
    for (const Vector3& e : angles) {
        SCOPED_TRACE(testing::Message() << e);
        // The rightmost factor acts on a vector first, so this product reads as roll, then pitch,
        // then yaw.
        const Quaternion composed =
            Quaternion::Euler(0, e.y, 0) * Quaternion::Euler(e.x, 0, 0) * Quaternion::Euler(0, 0, e.z);
        EXPECT_EQ(Quaternion::Euler(e), composed);
        EXPECT_EQ(Quaternion::Euler(e), Quaternion::AngleAxis(e.y, Vector3::up()) *
                                            Quaternion::AngleAxis(e.x, Vector3::right()) *
                                            Quaternion::AngleAxis(e.z, Vector3::forward()));
    }
}

// Every eulerAngles() lies in [0, 360) and gives back the same rotation, gimbal lock included.
TEST(Rotation, EulerAnglesRoundTripOverGrid) {
    // Pitches crowd around 90 and -90, where yaw and roll turn about the same axis, and run beyond
    // a full turn: 450 is 90 again.
    const float xs[] = {-180, -135, -90, -89.9f, -60, -1, 0, 0.01f, 45, 89.99f, 90, 91, 135, 180, 270, 450};
    const float ys[] = {-170, -90, 0, 33, 90, 180, 359};
    const float zs[] = {-45, 0, 10, 90, 179, 200};
    for (float x : xs)
        for (float y : ys)
            for (float z : zs) {
                const Quaternion q = Quaternion::Euler(x, y, z);
                const Vector3 e = q.eulerAngles();
                SCOPED_TRACE(testing::Message() << "Euler(" << x << ", " << y << ", " << z << ") -> " << e);
                for (int i = 0; i < 3; ++i) {
                    ASSERT_GE(e[i], 0.0f);
                    // The upper end is strict because adding 360 to a tiny negative angle such as
                    // -1e-6 rounds to exactly 360 in a float and has to be brought back to 0.
                    ASSERT_LT(e[i], 360.0f);
                }
                // Rotations are compared, not triples, because one rotation has several triples:
                // (180, 0, 0) reads back as (0, 180, 180).
                ASSERT_LT(Quaternion::Angle(Quaternion::Euler(e), q), 0.01f);
            }
}

TEST(Rotation, EulerAnglesGivesTheCanonicalTriple) {
    struct Case {
        Vector3 in, out;
    };
    const Case cases[] = {
        {{30, 45, 60}, {30, 45, 60}},  {{-30, -45, -60}, {330, 315, 300}}, {{0, 0, 0}, {0, 0, 0}},
        {{180, 0, 0}, {0, 180, 180}},  // pitch past vertical is yaw and roll by half turns
        {{90, 30, 45}, {90, 345, 0}},  // gimbal lock: the roll folds into the yaw (y - z)
        {{-90, 30, 45}, {270, 75, 0}}, // and at -90 into y + z
        {{89, 10, 20}, {89, 10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in);
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        // Here the triple itself matters, so plain differences are used: an angle of 359.999 would
        // fail against an expected 0, though the rotation is nearly the same.
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], c.out[i], 2e-3f) << "axis " << i;
    }
}

TEST(Rotation, LookRotation) {
    struct Case {
        Vector3 forward, up;
    };
    // Neither vector has to be unit length, nor up perpendicular to forward; they only must not be
    // parallel. An up of (0, -1, 0) turns the result upside down.
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}},           {{0, 0, -3}, {0, 1, 0}}, {{1, 2, 3}, {0, 1, 0}},
        {{0.3f, -0.8f, 0.1f}, {1, 1, 0}}, {{0, 0, 1}, {0, 5, 1}},  {{-2, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward << " up " << c.up);
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(IsFiniteUnit(q));
        EXPECT_EQ(q * Vector3::forward(), c.forward.normalized());
        // +y is the closest to up that stays perpendicular to forward.
        EXPECT_EQ(q * Vector3::up(), Vector3::ProjectOnPlane(c.up, c.forward).normalized());
        // Ties the third axis to the other two: right is up cross forward.
        EXPECT_EQ(q * Vector3::right(), Vector3::Cross(q * Vector3::up(), q * Vector3::forward()));
    }
    EXPECT_EQ(Quaternion::LookRotation(Vector3::right()), Quaternion::Euler(0, 90, 0));
    // Looking straight down leaves a vertical up no say in the roll; the expected answer is the
    // plain pitch of 90 degrees.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::down()), Quaternion::Euler(90, 0, 0));
    // Without a direction to look in there is no rotation to build, so the result is the identity
    // instead of NaN.
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    EXPECT_EQ(Quaternion::LookRotation(Vector3::forward(), Vector3::zero()), Quaternion::identity());
    // When forward is parallel to up, their cross product is zero and gives no right axis. The
    // roll is then open, so only a finite unit result and the forward direction are checked.
    for (const Vector3 f : {Vector3(0, 2, 0), Vector3(0, -1, 0)}) {
        const Quaternion q = Quaternion::LookRotation(f, Vector3::up());
        EXPECT_TRUE(IsFiniteUnit(q)) << q;
        EXPECT_EQ(q * Vector3::forward(), f.normalized());
    }
}

TEST(Rotation, FromToRotation) {
    struct Case {
        Vector3 from, to;
    };
    // Lengths differ within the pairs, because only direction counts. The last three pairs are
    // opposite: their cross product is zero, so an axis for the half turn has to be picked some
    // other way.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}},  {{1, 2, 3}, {-3, 0.5f, 2}}, {{0, 0, 5}, {0, 0, 2}},
        {{0, 0, 1}, {0, 0, -1}}, {{0, 1, 0}, {0, -3, 0}},    {{1, 1, 0}, {-1, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
        const Quaternion q = Quaternion::FromToRotation(c.from, c.to);
        EXPECT_TRUE(IsFiniteUnit(q));
        EXPECT_EQ(q * c.from.normalized(), c.to.normalized());
    }
    // The turn is the smallest one: its axis is perpendicular to both directions.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::forward(), Vector3::right()), Quaternion::Euler(0, 90, 0));
    // A half turn of a horizontal direction keeps up upright.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::forward(), Vector3::back()) * Vector3::up(), Vector3::up());
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
}

TEST(Rotation, AngleAxisInverseAndAngle) {
    // The axis is normalized first, so its length of 7 does not affect the angle; a zero axis
    // below means no turn at all.
    EXPECT_EQ(Quaternion::AngleAxis(90, Vector3(0, 7, 0)), Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(Quaternion::AngleAxis(30, Vector3::zero()), Quaternion::identity());

    const Quaternion q = Quaternion::Euler(20, -70, 135);
    const Vector3 v(1, -2, 0.5f);
    EXPECT_EQ(q * Quaternion::Inverse(q), Quaternion::identity());
    EXPECT_EQ(Quaternion::Inverse(q) * (q * v), v);
    EXPECT_EQ((q * q) * v, q * (q * v));

    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 40, 0)), 30.0f, 1e-3f);
    EXPECT_NEAR(Quaternion::Angle(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0)), 20.0f, 1e-3f);
    // q and -q are the same rotation although their dot product is -1, so its sign has to be
    // dropped before it becomes an angle.
    EXPECT_NEAR(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0.0f, 1e-3f);
    // The cosine of half this angle is about 1 - 9.5e-8, between two neighbouring floats. An arc
    // cosine would return roughly 0.040 or 0.056 degrees, both outside the tolerance.
    EXPECT_NEAR(Quaternion::Angle(Quaternion::identity(), Quaternion::Euler(0.05f, 0, 0)), 0.05f, 1e-3f);

    float degrees;
    Vector3 axis;
    // The angle comes back positive with the axis flipped: -60 about up is reported as 60 about
    // down.
    Quaternion::AngleAxis(-60, Vector3::up()).ToAngleAxis(degrees, axis);
    EXPECT_NEAR(degrees, 60.0f, 1e-3f);
    EXPECT_EQ(axis, Vector3::down());
}

TEST(Rotation, EqualityComparesRotations) {
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    EXPECT_EQ(q, Quaternion(-q.x, -q.y, -q.z, -q.w));
    EXPECT_EQ(q, Quaternion(q.x * 3, q.y * 3, q.z * 3, q.w * 3));
    EXPECT_NE(q, Quaternion::Euler(10, 21, 30));
    // Half a degree must still count as different, although the dot product is only about 9.5e-6
    // short of 1.
    EXPECT_NE(Quaternion::identity(), Quaternion::Euler(0, 0, 0.5f));
    // The zero quaternion stands for no rotation, so it does not equal the identity until it is
    // normalized, which turns it into the identity.
    EXPECT_NE(Quaternion::identity(), Quaternion(0, 0, 0, 0));
}

TEST(Rotation, SlerpIsClampedAndTakesTheShortWay) {
    const Quaternion a = Quaternion::identity(), b = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(Quaternion::Slerp(a, b, 0.5f), Quaternion::Euler(0, 45, 0));
    EXPECT_EQ(Quaternion::Slerp(a, b, 2.0f), b);
    EXPECT_EQ(Quaternion::Slerp(a, b, -1.0f), a);
    // Without the clamp, t = 2 carries the 90 degree turn on to 180.
    EXPECT_EQ(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 180, 0));
    // The same target written as -q still turns the short way.
    EXPECT_EQ(Quaternion::Slerp(a, Quaternion(-b.x, -b.y, -b.z, -b.w), 0.5f), Quaternion::Euler(0, 45, 0));
    // The middle of 10 and 350 is 0, across the wrap; the long way round would give 180.
    EXPECT_EQ(Quaternion::Slerp(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f),
              Quaternion::identity());
    EXPECT_EQ(Quaternion::Lerp(Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 0.5f),
              Quaternion::identity());
    // Between equal ends the angle is zero, and the usual division by its sine would give NaN.
    EXPECT_TRUE(IsFiniteUnit(Quaternion::Slerp(b, b, 0.3f)));
}

TEST(Rotation, RotateTowardsStepsWithoutOvershoot) {
    const Quaternion from = Quaternion::identity(), to = Quaternion::Euler(0, 90, 0);
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 30), Quaternion::Euler(0, 30, 0));
    // A step larger than the remaining 90 degrees ends on the target.
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 200), to);
    // With nothing left to turn, step over remaining angle would divide by zero, so this case has
    // to return the target directly.
    EXPECT_EQ(Quaternion::RotateTowards(to, to, 5), to);
}

TEST(Rotation, NormalizedOfZeroIsIdentityAndPrints) {
    EXPECT_EQ(Quaternion(0, 0, 0, 0).normalized(), Quaternion::identity());
    std::ostringstream s;
    s << Quaternion::identity();
    EXPECT_EQ(s.str(), "(0.00000, 0.00000, 0.00000, 1.00000)");
}

} // namespace
} // namespace eng
