/*
 * Checks boxes, planes and colours against values worked out by hand. A box keeps its centre and
 * half sizes, but is constructed from a centre and a full size; its corners are derived, so
 * growing it on one side has to move the centre as well. Touching counts as contact for boxes, and
 * ray queries report distance along a normalized direction. Colours are parsed strictly from text
 * and compared with a small tolerance.
 */
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/Plane.h"

#include <gtest/gtest.h>

#include <sstream>

namespace eng {
namespace {

TEST(Bounds, EncapsulateGrowsToCoverPointsAndBoxes) {
    Bounds b({0, 0, 0}, {2, 2, 2});
    // The box spans -1 to 1 on each axis. The point stretches x up to 3 and y down to -2 and
    // leaves z alone, so the centre moves to x = (-1 + 3) / 2 = 1.
    b.Encapsulate(Vector3(3, -2, 0.5f));
    EXPECT_EQ(b.min(), Vector3(-1, -2, -1));
    EXPECT_EQ(b.max(), Vector3(3, 1, 1));
    EXPECT_EQ(b.center, Vector3(1, -0.5f, 0));
    EXPECT_EQ(b.size(), Vector3(4, 3, 2));

    b.Encapsulate(Vector3(0, 0, 0)); // already inside: unchanged
    EXPECT_EQ(b, Bounds({1, -0.5f, 0}, {4, 3, 2}));

    // The added box covers z from 8 to 12 and lies within the old one on x and y, so only the
    // upper z changes.
    b.Encapsulate(Bounds({0, 0, 10}, {1, 1, 4}));
    EXPECT_EQ(b.min(), Vector3(-1, -2, -1));
    EXPECT_EQ(b.max(), Vector3(3, 1, 12));

    Bounds e;
    // Equal ends on z give a flat box, which is allowed.
    e.SetMinMax({-1, 0, 2}, {1, 4, 2});
    EXPECT_EQ(e.center, Vector3(0, 2, 2));
    EXPECT_EQ(e.extents, Vector3(1, 2, 0));
    // The amount is added to the full size, not to each side: 2 becomes 4 on x while the half size
    // grows by 1.
    e.Expand(2);
    EXPECT_EQ(e.size(), Vector3(4, 6, 2));
    e.Expand(Vector3(0, 0, 2));
    EXPECT_EQ(e.size(), Vector3(4, 6, 4));
}

TEST(Bounds, ContainsAndIntersectsCountFaces) {
    const Bounds b({0, 0, 0}, {2, 4, 6}); // x in [-1, 1], y in [-2, 2], z in [-3, 3]
    struct PointCase {
        Vector3 p;
        bool inside;
    };
    const PointCase points[] = {
        {{0, 0, 0}, true},      {{1, 2, 3}, true},      {{-1, -2, -3}, true},        {{1.001f, 0, 0}, false},
        {{0, -2.1f, 0}, false}, {{0, 0, 3.01f}, false}, {{0.5f, 1.9f, -2.9f}, true},
    };
    for (const PointCase& c : points) EXPECT_EQ(b.Contains(c.p), c.inside) << c.p;

    struct BoxCase {
        Bounds other;
        bool hit;
    };
    // A gap on a single axis is enough to separate two boxes. The third row starts at x = 2.01 - 1
    // = 1.01, just past the face at 1.
    const BoxCase boxes[] = {
        {Bounds({0, 0, 0}, {1, 1, 1}), true}, // inside
        {Bounds({2, 0, 0}, {2, 2, 2}), true}, // touches the x face
        {Bounds({2.01f, 0, 0}, {2, 2, 2}), false},
        {Bounds({0, 3.5f, 0}, {1, 2, 1}), false}, // apart on y only
        {Bounds({0, 0, -4}, {1, 1, 2.2f}), true}, // overlaps on z
        {Bounds({5, 5, 5}, {20, 20, 20}), true},  // encloses
    };
    for (const BoxCase& c : boxes) {
        EXPECT_EQ(b.Intersects(c.other), c.hit) << c.other;
        // The answer must not depend on which box is asked.
        EXPECT_EQ(c.other.Intersects(b), c.hit) << c.other;
    }
}

TEST(Bounds, ClosestPointDistanceAndRay) {
    const Bounds b({0, 0, 0}, {2, 2, 2});
    EXPECT_EQ(b.ClosestPoint({5, 0.5f, -3}), Vector3(1, 0.5f, -1));
    EXPECT_EQ(b.ClosestPoint({0.2f, 0.3f, 0.4f}), Vector3(0.2f, 0.3f, 0.4f));
    // The squares of the gaps to the nearest faces are added: 4 - 1 = 3 and 5 - 1 = 4.
    EXPECT_FLOAT_EQ(b.SqrDistance({4, 5, 0}), 9.0f + 16.0f);
    EXPECT_EQ(b.SqrDistance({0.5f, 0, 0}), 0.0f);

    float d = -1;
    // The direction has length 2, yet the distance is 4 in world units, so it is normalized before
    // use.
    EXPECT_TRUE(b.IntersectRay(Ray({-5, 0, 0}, {2, 0, 0}), d));
    EXPECT_FLOAT_EQ(d, 4.0f);
    // A ray that starts inside the box hits at distance 0.
    EXPECT_TRUE(b.IntersectRay(Ray({0, 0, 0}, {0, 1, 0}), d));
    EXPECT_EQ(d, 0.0f);
    EXPECT_FALSE(b.IntersectRay(Ray({-5, 0, 0}, {-1, 0, 0})));
    // This ray runs parallel to the y faces at y = 3, outside them. Its direction is zero on y, so
    // dividing by that component cannot decide the miss by itself.
    EXPECT_FALSE(b.IntersectRay(Ray({-5, 3, 0}, {1, 0, 0})));
    EXPECT_TRUE(b.IntersectRay(Ray({-5, -5, 0}, {1, 1, 0}), d));
    EXPECT_NEAR(d, 4.0f * std::sqrt(2.0f), 1e-4f);
}

TEST(Plane, SidesDistancesAndRaycast) {
    // The arguments are a normal and a point on the plane. The normal is scaled to unit length,
    // which makes the distances below true lengths: height 4 above a plane at 1 gives 3.
    const Plane ground(Vector3(0, 2, 0), Vector3(0, 1, 0));
    EXPECT_EQ(ground.normal, Vector3::up());
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({3, 4, 5}), 3.0f);
    EXPECT_TRUE(ground.GetSide({0, 2, 0}));
    EXPECT_FALSE(ground.GetSide({0, 0, 0}));
    EXPECT_EQ(ground.ClosestPointOnPlane({3, 4, 5}), Vector3(3, 1, 5));

    // The order of the points picks the side: (0, 0, 1) cross (1, 0, 0) is (0, 1, 0), and swapping
    // the last two would point it down.
    const Plane fromPoints(Vector3(0, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0));
    EXPECT_EQ(fromPoints.normal, Vector3::up());

    float enter = -1;
    EXPECT_TRUE(ground.Raycast(Ray({0, 5, 0}, {0, -1, 0}), enter));
    EXPECT_FLOAT_EQ(enter, 4.0f);
    // A miss still writes enter: a negative distance says the plane is behind, while 0 with a
    // false result means parallel.
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {0, 1, 0}), enter)); // plane behind the ray
    EXPECT_FLOAT_EQ(enter, -4.0f);
    EXPECT_FALSE(ground.Raycast(Ray({0, 5, 0}, {1, 0, 0}), enter)); // parallel
    EXPECT_EQ(enter, 0.0f);
}

TEST(Color, FromHex) {
    struct Case {
        const char* text;
        std::optional<Color> color;
    };
    // Accepted are a # and exactly six or eight hex digits in either case, with alpha 1 when left
    // out. The rows with a plus sign and a space matter because strtol style parsing would take
    // both.
    const Case cases[] = {
        {"#FF0000", Color::red()},
        {"#00ff0080", Color(0, 1, 0, 128.0f / 255.0f)},
        {"#336699", Color(0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1)},
        {"#000000FF", Color::black()},
        {"FF0000", std::nullopt},
        {"#FFF", std::nullopt},
        {"#FF00000", std::nullopt},
        {"#GG0000", std::nullopt},
        {"#+F0000", std::nullopt},
        {"# F0000", std::nullopt},
        {"#FF0000 ", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Color> got = Color::FromHex(c.text);
        // ASSERT stops here on a mismatch, so neither optional is dereferenced while empty.
        ASSERT_EQ(got.has_value(), c.color.has_value());
        if (got) {
            EXPECT_EQ(*got, *c.color);
        }
    }
}

TEST(Color, ApproximateEqualityLerpAndPrint) {
    EXPECT_EQ(Color(0.5f, 0.5f, 0.5f, 1), Color(0.5f + 9e-6f, 0.5f, 0.5f, 1));
    EXPECT_NE(Color(0.5f, 0.5f, 0.5f, 1), Color(0.5f + 1.2e-5f, 0.5f, 0.5f, 1));
    // Alpha takes part in equality like the other channels.
    EXPECT_NE(Color::white(), Color(1, 1, 1, 0.99f));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.25f), Color(0.25f, 0.25f, 0.25f, 1));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 3), Color::white());
    // Starting from clear, t = 2 doubles the target colour, alpha included.
    EXPECT_EQ(Color::LerpUnclamped(Color::clear(), Color(0.5f, 0, 0, 0.5f), 2), Color(1, 0, 0, 1));
    std::ostringstream s;
    s << Color(1, 0.5f, 0, 1);
    EXPECT_EQ(s.str(), "RGBA(1.000, 0.500, 0.000, 1.000)");
}

} // namespace
} // namespace eng
