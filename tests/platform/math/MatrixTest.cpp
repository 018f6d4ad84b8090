/*
 * Checks matrices, and the frustum planes taken from them, against answers reached another way:
 * hand-worked points, quaternion arithmetic or a round trip through the inverse. Vectors stand to
 * the right of the matrix, so the rightmost factor of a product acts first: scale before rotation
 * before translation, child before parent, view before projection. One table of transforms feeds
 * both the composition and the inverse tests. The later tests follow a point from world space
 * through view space to clip space, and end with planes that classify points and boxes in world
 * space.
 */
#include "platform/math/Matrix4x4.h"
#include "platform/math/Plane.h"

#include <gtest/gtest.h>

#include <cmath>

namespace eng {
namespace {

// Measures the distance between the two points against an absolute tolerance that the caller
// picks, since the fixed bound of vector equality is too tight for products with coordinates
// around 100. A NaN fails too, because the less-than comparison is then false.
void ExpectNear(const Vector3& a, const Vector3& b, float tol) {
    EXPECT_LT((a - b).magnitude(), tol) << a << " vs " << b;
}

// Angles are in degrees, as Quaternion::Euler takes them. No scale component may be zero, because
// the inverse test shares these rows and a flattened transform cannot be undone.
struct TrsCase {
    Vector3 pos;
    Vector3 euler;
    Vector3 scale;
};

const TrsCase kTrsCases[] = {
    {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
    {{1, 2, 3}, {0, 90, 0}, {1, 1, 1}},
    {{-4, 0.5f, 10}, {30, -45, 60}, {2, 0.5f, 3}},
    {{100, -50, 25}, {-80, 170, 10}, {-1, 1, 1}}, // mirrored
    {{0, 0, 0}, {90, 0, 0}, {0.01f, 100, 1}},
};

TEST(Matrix, TrsIsTranslateRotateScale) {
    const Vector3 points[] = {{0, 0, 0}, {1, 0, 0}, {0.3f, -2, 5}};
    for (const TrsCase& c : kTrsCases) {
        const Quaternion rot = Quaternion::Euler(c.euler);
        const Matrix4x4 m = Matrix4x4::TRS(c.pos, rot, c.scale);
        SCOPED_TRACE(testing::Message() << "TRS " << c.pos << c.euler << c.scale);
        for (const Vector3& p : points) {
            ExpectNear(m.MultiplyPoint3x4(p), c.pos + rot * Vector3::Scale(c.scale, p), 1e-4f);
            // A transform of this kind leaves w at 1, so the version that divides by w has to
            // agree with the one that does not.
            ExpectNear(m.MultiplyPoint(p), m.MultiplyPoint3x4(p), 1e-4f);
            // Directions ignore translation, which is why c.pos is absent from the expected value
            // here.
            ExpectNear(m.MultiplyVector(p), rot * Vector3::Scale(c.scale, p), 1e-4f);
        }
        EXPECT_EQ(m.GetPosition(), c.pos);
        const Matrix4x4 composed =
            Matrix4x4::Translate(c.pos) * Matrix4x4::Rotate(rot) * Matrix4x4::Scale(c.scale);
        ExpectNear(composed.MultiplyPoint3x4(points[2]), m.MultiplyPoint3x4(points[2]), 1e-4f);
    }
}

TEST(Matrix, InverseUndoesTrs) {
    const Vector3 points[] = {{0, 0, 0}, {1, -1, 2}, {-7, 3, 0.25f}};
    for (const TrsCase& c : kTrsCases) {
        const Matrix4x4 m = Matrix4x4::TRS(c.pos, Quaternion::Euler(c.euler), c.scale);
        const Matrix4x4 inv = m.inverse();
        SCOPED_TRACE(testing::Message() << "TRS " << c.pos << c.euler << c.scale);
        for (const Vector3& p : points) {
            ExpectNear(inv.MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-3f);
            // This runs the other way round, inverse first, so the two are shown to undo each
            // other in both orders.
            ExpectNear(m.MultiplyVector(inv.MultiplyVector(p)), p, 1e-3f);
        }
        // The storage is indexed column first, then row. The expected identity is symmetric, so
        // this check alone would not notice the two being swapped.
        const Matrix4x4 id = m * inv;
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) EXPECT_NEAR(id.m[col][row], col == row ? 1.0f : 0.0f, 1e-4f);
    }
}

// Parent and child as a scene graph chains them: world = parent * child local.
TEST(Matrix, WorldAndLocalConversions) {
    const Matrix4x4 parent = Matrix4x4::TRS({10, 0, 5}, Quaternion::Euler(0, 90, 0), {2, 2, 2});
    const Matrix4x4 child = Matrix4x4::TRS({0, 1, 3}, Quaternion::Euler(90, 0, 0), {1, 1, 1});
    // In numbers, the child's origin (0, 1, 3) scales to (0, 2, 6), the yaw turns +z into +x and
    // gives (6, 2, 0), and the parent's position makes it (16, 2, 5). Directions also pick up the
    // parent's scale of 2, hence the normalized() calls below.
    const Matrix4x4 childToWorld = parent * child;

    // The child's origin: local (0, 1, 3) scaled by 2, yawed right, moved to (10, 0, 5).
    EXPECT_EQ(childToWorld.GetPosition(), Vector3(16, 2, 5));
    // Child forward is pitched down, then the parent yaw leaves down as down.
    ExpectNear(childToWorld.MultiplyVector(Vector3::forward()).normalized(), Vector3::down(), 1e-5f);
    // Child up pitches to forward, then yaws to right.
    ExpectNear(childToWorld.MultiplyVector(Vector3::up()).normalized(), Vector3::right(), 1e-5f);

    const Vector3 world(3, -1, 8);
    const Vector3 local = childToWorld.inverse().MultiplyPoint3x4(world);
    ExpectNear(childToWorld.MultiplyPoint3x4(local), world, 1e-4f);
    // The inverse of a product is the inverses in reverse order: the parent is undone first, then
    // the child.
    ExpectNear(child.inverse().MultiplyPoint3x4(parent.inverse().MultiplyPoint3x4(world)), local, 1e-4f);
    ExpectNear(parent.inverse().MultiplyPoint3x4(Vector3(16, 2, 5)), Vector3(0, 1, 3), 1e-4f);
}

TEST(Matrix, PerspectiveMapsViewDepthToClipSpace) {
    // The field of view is vertical and in degrees; aspect is width over height, so the view is
    // twice as wide as it is high.
    const float fov = 90, aspect = 2, zNear = 1, zFar = 100;
    const Matrix4x4 p = Matrix4x4::Perspective(fov, aspect, zNear, zFar);
    struct Case {
        Vector3 view, ndc;
    };
    // tan(45) = 1: at depth d the view spans y in [-d, d] and x in [-2d, 2d].
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, -1}},     {{0, 0, 100}, {0, 0, 1}},         {{2, 1, 1}, {1, 1, -1}},
        {{-20, 10, 10}, {-1, 1, 0}}, {{10, -5, 10}, {0.5f, -0.5f, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.view);
        const Vector4 clip = p * Vector4(c.view, 1);
        EXPECT_NEAR(clip.w, c.view.z, 1e-4f); // w is the depth in front of the camera
        const Vector3 ndc = p.MultiplyPoint(c.view);
        EXPECT_NEAR(ndc.x, c.ndc.x, 1e-4f);
        EXPECT_NEAR(ndc.y, c.ndc.y, 1e-4f);
        // A zero here marks a row whose depth is not checked, not an expected depth of 0. Depth
        // goes with 1/d: at d = 10 it is 101/99 - 200/990, about 0.82, already close to the far
        // end.
        if (c.ndc.z != 0) {
            EXPECT_NEAR(ndc.z, c.ndc.z, 1e-4f);
        }
    }
    // Depth grows monotonically into +z, and behind the camera w is negative.
    EXPECT_LT(p.MultiplyPoint({0, 0, 5}).z, p.MultiplyPoint({0, 0, 50}).z);
    // Dividing by a negative w flips x and y, so after the divide such a point can look as if it
    // were in view; the sign of w has to be tested before.
    EXPECT_LT((p * Vector4(0, 0, -5, 1)).w, 0.0f);
}

TEST(Matrix, OrthoMapsBoxToUnitCube) {
    const Matrix4x4 o = Matrix4x4::Ortho(-4, 4, -2, 2, 0.5f, 50);
    ExpectNear(o.MultiplyPoint({-4, -2, 0.5f}), {-1, -1, -1}, 1e-5f);
    ExpectNear(o.MultiplyPoint({4, 2, 50}), {1, 1, 1}, 1e-5f);
    // Orthographic depth is linear, unlike perspective: 25.25 is midway between 0.5 and 50 and
    // lands on 0.
    ExpectNear(o.MultiplyPoint({0, 1, 25.25f}), {0, 0.5f, 0}, 1e-5f);
}

TEST(Matrix, ViewLooksAlongCameraForward) {
    const Vector3 eye(5, 3, -10);
    const Quaternion rot = Quaternion::Euler(20, -60, 10);
    const Matrix4x4 view = Matrix4x4::View(eye, rot);
    ExpectNear(view.MultiplyPoint3x4(eye), Vector3::zero(), 1e-4f);
    // View space keeps +z as the direction ahead: a point 1 right, 2 up and 7 ahead of the camera
    // comes back as exactly those numbers.
    ExpectNear(view.MultiplyPoint3x4(eye + rot * Vector3(1, 2, 7)), Vector3(1, 2, 7), 1e-4f);
    ExpectNear(view.MultiplyPoint3x4(Vector3(1, 2, 3)),
               Matrix4x4::TRS(eye, rot, Vector3::one()).inverse().MultiplyPoint3x4(Vector3(1, 2, 3)), 1e-4f);

    // Through the whole pipeline, what lies ahead and to the camera's right lands right of centre.
    const Matrix4x4 viewProj = Matrix4x4::Perspective(60, 16.0f / 9.0f, 0.3f, 1000) * view;
    const Vector3 ahead = viewProj.MultiplyPoint(eye + rot * Vector3(0, 0, 20));
    // Only x and y must be centred; z depends on the near and far distances and is merely bounded
    // below.
    ExpectNear(Vector3(ahead.x, ahead.y, 0), Vector3::zero(), 1e-4f);
    EXPECT_GT(ahead.z, -1.0f);
    EXPECT_LT(ahead.z, 1.0f);
    EXPECT_GT(viewProj.MultiplyPoint(eye + rot * Vector3(1, 0, 20)).x, 0.0f);
    EXPECT_GT(viewProj.MultiplyPoint(eye + rot * Vector3(0, 1, 20)).y, 0.0f);
}

TEST(Frustum, ClassifiesPointsAndBoxes) {
    // Camera at the origin yawed to look along +x.
    const Matrix4x4 viewProj =
        Matrix4x4::Perspective(90, 1, 1, 100) * Matrix4x4::View(Vector3::zero(), Quaternion::Euler(0, 90, 0));
    // Since viewProj starts from world space, the planes come out in world space and can be tested
    // against untransformed points.
    const Frustum f = Frustum::FromMatrix(viewProj);
    for (const Plane& p : f.planes) EXPECT_NEAR(p.normal.magnitude(), 1.0f, 1e-5f);
    // Each plane sits on its named side: the camera looks along +x, so its right is -z.
    const Vector3 camRight = Quaternion::Euler(0, 90, 0) * Vector3::right();
    // Normals point into the frustum, so the left plane faces camera right. With a 90 degree view
    // they tilt by 45 degrees, giving dot products near 0.71, clear of the 0.5 threshold.
    EXPECT_GT(Vector3::Dot(f.planes[Frustum::Left].normal, camRight), 0.5f);
    EXPECT_LT(Vector3::Dot(f.planes[Frustum::Right].normal, camRight), -0.5f);
    EXPECT_GT(f.planes[Frustum::Bottom].normal.y, 0.5f);
    EXPECT_LT(f.planes[Frustum::Top].normal.y, -0.5f);
    EXPECT_EQ(f.planes[Frustum::Near].normal, Vector3::right());
    // A plane holds the points where dot(normal, p) + distance is 0: the near plane at x = 1
    // stores -1, the far plane facing back from x = 100 stores +100.
    EXPECT_NEAR(f.planes[Frustum::Near].distance, -1.0f, 1e-4f);
    EXPECT_EQ(f.planes[Frustum::Far].normal, Vector3::left());
    EXPECT_NEAR(f.planes[Frustum::Far].distance, 100.0f, 1e-3f);

    struct Case {
        Vector3 point;
        bool inside;
    };
    // At x = 10 the half height and half width are both 10, which puts 9.9 inside and 10.1
    // outside. The near and far planes cut at x = 1 and x = 100.
    const Case points[] = {
        {{10, 0, 0}, true},   {{10, 9.9f, 0}, true}, {{10, 10.1f, 0}, false}, {{10, 0, -9.9f}, true},
        {{-10, 0, 0}, false}, {{0.5f, 0, 0}, false}, {{99, 0, 0}, true},      {{101, 0, 0}, false},
    };
    for (const Case& c : points) EXPECT_EQ(f.Contains(c.point), c.inside) << c.point;

    struct BoxCase {
        Bounds box;
        bool visible;
    };
    // The second argument of Bounds is the full size: the box of size 1 at height 12 starts at y =
    // 11.5, above the top plane, while size 6 reaches down to y = 9.
    const BoxCase boxes[] = {
        {Bounds({10, 0, 0}, {1, 1, 1}), true},
        {Bounds({10, 12, 0}, {1, 1, 1}), false},
        {Bounds({10, 12, 0}, {6, 6, 6}), true}, // straddles the top plane
        {Bounds({-10, 0, 0}, {4, 4, 4}), false},
        {Bounds({0, 0, 0}, {300, 300, 300}), true}, // encloses the whole frustum
    };
    for (const BoxCase& c : boxes) EXPECT_EQ(f.Intersects(c.box), c.visible) << c.box;
}

} // namespace
} // namespace eng
