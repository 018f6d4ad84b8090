// Colliders under a mirrored (negative) scale, on the object or on a parent: the shape must stand
// where the transform draws it, and behave as its unmirrored twin.
#include "PhysicsTestSupport.h"

#include <cmath>

using namespace eng;
using namespace physicstest;

namespace {

class MirroredScaleTest : public PhysicsFixture {};

enum class Shape { Box, Sphere, CapsuleX, CapsuleY, CapsuleZ };

// The name is both what a failure prints and the suffix of the generated test name, so each row
// needs a unique one made of letters, digits or underscores.
struct MirrorCase {
    const char* name;
    Shape shape;
    Vector3 parentScale;
    Vector3 parentEuler;
    Vector3 localScale;
    Vector3 localEuler;
    friend std::ostream& operator<<(std::ostream& os, const MirrorCase& c) { return os << c.name; }
};

// The collider's local shape: a centre off the origin, so a mirror moves it.
const Vector3 kCenter{0.4f, 0.3f, -0.2f};

// The sizes here and the reaches in SurfacePoints describe the same shapes and must change
// together. A box size of 1.2, 0.8, 0.6 gives reaches of 0.6, 0.4, 0.3.
Collider* AddShape(GameObject& go, Shape shape) {
    switch (shape) {
    case Shape::Box: {
        auto* b = go.AddComponent<BoxCollider>();
        b->center = kCenter;
        b->size = {1.2f, 0.8f, 0.6f};
        return b;
    }
    case Shape::Sphere: {
        auto* s = go.AddComponent<SphereCollider>();
        s->center = kCenter;
        s->radius = 0.5f;
        return s;
    }
    // The three capsule values share this branch and differ only in direction, where 0, 1 and 2
    // stand for the x, y and z axes.
    default: {
        auto* c = go.AddComponent<CapsuleCollider>();
        c->center = kCenter;
        c->radius = 0.3f;
        // Height counts the round caps, so the tip lies 0.8 from the centre along the axis.
        c->height = 1.6f;
        c->direction = shape == Shape::CapsuleX ? 0 : (shape == Shape::CapsuleY ? 1 : 2);
        return c;
    }
    }
}

// Points on the shape's surface in its local space, each with its outward local direction.
std::vector<std::pair<Vector3, Vector3>> SurfacePoints(Shape shape) {
    // Yields six points, one on each side of the centre along each axis. For the box, x with sign
    // -1 gives (0.4 - 0.6, 0.3, -0.2) = (-0.2, 0.3, -0.2), with direction (-1, 0, 0).
    std::vector<std::pair<Vector3, Vector3>> out;
    const Vector3 axes[3] = {Vector3::right(), Vector3::up(), Vector3::forward()};
    for (int i = 0; i < 3; ++i)
        for (float sign : {-1.0f, 1.0f}) {
            const Vector3 n = axes[i] * sign;
            float reach = 0;
            switch (shape) {
            case Shape::Box: reach = Vector3{0.6f, 0.4f, 0.3f}[i]; break;
            case Shape::Sphere: reach = 0.5f; break;
            default: {
                const int along = shape == Shape::CapsuleX ? 0 : (shape == Shape::CapsuleY ? 1 : 2);
                // Along its own axis the capsule reaches its tip, half of 1.6; across it, only its
                // radius.
                reach = i == along ? 0.8f : 0.3f;
            }
            }
            out.emplace_back(kCenter + n * reach, n);
        }
    return out;
}

// Casts a ray at every surface point along its outward direction as the transform draws it; the
// ray must meet the collider at that point.
void ExpectSurfaceWhereDrawn(const Transform& t, Collider& c, Shape shape, const std::string& when) {
    // Callers have just edited transforms, so the sync comes ahead of the first cast.
    Physics::SyncTransforms();
    for (const auto& [local, normal] : SurfacePoints(shape)) {
        const Vector3 world = t.TransformPoint(local);
        // The direction goes through the same mapping as the point, so a mirror flips both and it
        // still leads out of the shape. It need not be the exact drawn normal: an affine map keeps
        // the order of points along a line, so a ray that first meets the local surface here does
        // so in the world too.
        const Vector3 out = t.TransformVector(normal).normalized();
        RaycastHit hit;
        // The ray starts 5 units outside and may travel 10, which puts the expected point at the
        // middle of its range. A miss ends this helper, because the checks below read the hit.
        ASSERT_TRUE(Physics::Raycast(world + out * 5, -out, hit, 10, Physics::AllLayers)) << when << " at " << local;
        EXPECT_EQ(hit.collider.get(), &c) << when;
        // Catches a shape that ignores the mirror. With x scaled by -1, the box spanning local x
        // -0.2 to 1.0 is drawn from -1.0 to 0.2. The face drawn at -1.0 would be hit at -0.2 on an
        // unmirrored box, 0.8 off and far beyond the tolerance.
        EXPECT_NEAR(Vector3::Distance(hit.point, world), 0, 0.02f) << when << " at local " << local << ": hit "
                                                                     << hit.point << ", drawn at " << world;
    }
}

class MirrorShapeTest : public PhysicsFixture, public ::testing::WithParamInterface<MirrorCase> {};

TEST_P(MirrorShapeTest, ShapeStandsWhereTheTransformDrawsIt) {
    const MirrorCase& p = GetParam();
    // Capturing begins before anything goes live, so a complaint about the negative scale at
    // start-up is seen by the check below.
    LogCapture log;
    GameObject* parent = Make("Parent", {1, 2, 3});
    parent->transform().SetLocalScale(p.parentScale);
    parent->transform().SetLocalRotation(Quaternion::Euler(p.parentEuler));
    GameObject* go = Make("Prop", {0.5f, -0.25f, 0.75f}, &parent->transform());
    // Make sets a world position, which a scaled and turned parent turns into some other local
    // offset. Setting the local position again gives each case the same offset under its parent.
    go->transform().SetLocalPosition({0.5f, -0.25f, 0.75f});
    go->transform().SetLocalScale(p.localScale);
    go->transform().SetLocalRotation(Quaternion::Euler(p.localEuler));
    Collider* c = AddShape(*go, p.shape);
    Go(parent);
    Go(go);
    ExpectSurfaceWhereDrawn(go->transform(), *c, p.shape, "placed");
    EXPECT_TRUE(c->enabled());
    // The message is evaluated only when the check fails, so indexing the first line never happens
    // on an empty log.
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;

    // Its box holds every drawn surface point.
    const Bounds b = c->bounds();
    // The second test allows for rounding: a squared distance under 1e-6 means a point less than
    // 0.001 outside the box. This proves only that the box is large enough; the mesh test below
    // compares exact corners.
    for (const auto& [local, normal] : SurfacePoints(p.shape)) {
        const Vector3 w = go->transform().TransformPoint(local);
        EXPECT_TRUE(b.Contains(w) || b.SqrDistance(w) < 1e-6f) << w << " outside " << b;
    }

    // Turning the object (under its parent's mirror) and moving the parent keep it in place.
    go->transform().SetLocalRotation(Quaternion::Euler(p.localEuler + Vector3{20, -35, 10}));
    // Both edits are made on the live collider, so the second pass checks that an existing shape
    // follows its transform, not just that a new one is built correctly.
    parent->transform().SetPosition({-2, 1, 4});
    ExpectSurfaceWhereDrawn(go->transform(), *c, p.shape, "turned");
}

const Vector3 kOne{1, 1, 1};

// Every parent scale here has the same magnitude on its three axes, so a turned child is mirrored
// but never sheared; a sheared box would no longer be a box. Spheres and capsules also keep equal
// magnitudes, or they would be drawn as ellipsoids. An odd number of negative factors reverses
// handedness: BoxDoubleMirror has two on the parent and one on the object, three in all, so it
// still ends up mirrored.
INSTANTIATE_TEST_SUITE_P(
    Scales, MirrorShapeTest,
    ::testing::Values(
        MirrorCase{"BoxMirroredX", Shape::Box, kOne, {}, {-1, 1, 1}, {}},
        MirrorCase{"BoxMirroredXYZScaled", Shape::Box, kOne, {}, {-2, -1.5f, -0.5f}, {10, 20, 30}},
        MirrorCase{"BoxUnderMirroredParent", Shape::Box, {-1, 1, 1}, {}, kOne, {0, 0, 30}},
        MirrorCase{"BoxUnderTurnedMirroredParent", Shape::Box, {2, -2, 2}, {15, 40, -20}, {1, 2, 0.5f}, {30, 0, 60}},
        MirrorCase{"BoxDoubleMirror", Shape::Box, {-1, -1, 1}, {0, 30, 0}, {1, -1, 1}, {45, 0, 0}},
        MirrorCase{"SphereMirroredY", Shape::Sphere, kOne, {}, {2, -2, 2}, {}},
        MirrorCase{"SphereUnderMirroredParent", Shape::Sphere, {-1.5f, 1.5f, 1.5f}, {0, 45, 0}, kOne, {20, 0, 0}},
        MirrorCase{"CapsuleXMirroredX", Shape::CapsuleX, kOne, {}, {-1, 1, 1}, {0, 0, 25}},
        MirrorCase{"CapsuleYMirroredZ", Shape::CapsuleY, kOne, {}, {1, 1, -1}, {}},
        MirrorCase{"CapsuleYUnderMirroredParent", Shape::CapsuleY, {1, 1, -1}, {}, kOne, {0, 0, 40}},
        MirrorCase{"CapsuleZUnderTurnedMirroredParent", Shape::CapsuleZ, {-1, 1, 1}, {0, 30, 10}, kOne, {25, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Dynamic bodies: a mirrored one falls and rests exactly as its unmirrored twin.
struct RestCase {
    const char* name;
    Shape shape;
    Vector3 parentScale;
    Vector3 localScale;
    friend std::ostream& operator<<(std::ostream& os, const RestCase& c) { return os << c.name; }
};

class MirrorRestTest : public PhysicsFixture, public ::testing::WithParamInterface<RestCase> {};

// Gives the twin's scale: the same magnitudes with the mirror removed, so (1, -1, 1) becomes (1,
// 1, 1).
Vector3 Abs(const Vector3& v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

TEST_P(MirrorRestTest, RestsLikeItsUnmirroredTwin) {
    const RestCase& p = GetParam();
    Ground();
    // Builds one body under a holder that carries the placement and the parent scale. The body
    // itself sits at the holder's origin, where the parent scale cannot shift it.
    auto build = [&](const char* name, float x, const Vector3& ps, const Vector3& ls) {
        GameObject* holder = Make(std::string(name) + "Holder", {x, 3, 0});
        holder->transform().SetLocalScale(ps);
        GameObject* go = Make(name, {}, &holder->transform());
        // Make left the object at the world origin; this brings it back to the holder at (x, 3,
        // 0).
        go->transform().SetLocalPosition({});
        go->transform().SetLocalScale(ls);
        Collider* c = AddShape(*go, p.shape);
        // The centres are zeroed so that mirrored and unmirrored shapes are identical. With centre
        // y 0.3 kept and y mirrored, the box of half height 0.4 would rest with its object at 0.7
        // instead of 0.1, and the heights could not be compared.
        if (auto* box = dynamic_cast<BoxCollider*>(c)) box->center = {};
        if (auto* s = dynamic_cast<SphereCollider*>(c)) s->center = {};
        if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) cap->center = {};
        go->AddComponent<Rigidbody>();
        Go(holder);
        Go(go);
        return go;
    };
    // The two stand 10 units apart on a ground 40 wide, so they cannot touch each other while
    // falling.
    GameObject* mirrored = build("Mirrored", -5, p.parentScale, p.localScale);
    GameObject* twin = build("Twin", 5, Abs(p.parentScale), Abs(p.localScale));
    // 200 steps of 0.02 give 4 simulated seconds to fall from a height of 3 and settle.
    Steps(200);
    // A collider can be switched off because of its scale, as the zero scale test shows, and the
    // comparisons below would then mean little.
    ASSERT_TRUE(mirrored->GetComponent<Collider>()->enabled());
    EXPECT_NEAR(mirrored->transform().position().y, twin->transform().position().y, 0.01f);
    // Equal heights alone would also hold if both fell through the ground. Its top is at y 0, and
    // the lowest expected rest is the sphere's, at 0.5 * 0.5 = 0.25.
    EXPECT_GT(mirrored->transform().position().y, 0.1f) << "it rests on the ground";
    const Bounds a = mirrored->GetComponent<Collider>()->bounds(), b = twin->GetComponent<Collider>()->bounds();
    // Only sizes are compared, since the two boxes lie 10 units apart in x.
    EXPECT_NEAR(Vector3::Distance(a.size(), b.size()), 0, 0.01f) << a.size() << " vs " << b.size();
}

// CapsuleParent has two negative factors, which together equal a half turn about y, while the
// other rows have an odd number and are true mirrors.
INSTANTIATE_TEST_SUITE_P(Scales, MirrorRestTest,
                         ::testing::Values(RestCase{"Box", Shape::Box, kOne, {-1, 1, 1}},
                                           RestCase{"BoxParent", Shape::Box, {1, -1, 1}, {2, 1, 1}},
                                           RestCase{"Sphere", Shape::Sphere, kOne, {-0.5f, -0.5f, -0.5f}},
                                           RestCase{"CapsuleParent", Shape::CapsuleX, {-1, 1, -1}, kOne}),
                         [](const auto& info) { return std::string(info.param.name); });

// Mesh colliders build the mirrored hull: an asymmetric wedge, rising towards +x, rises towards -x
// when mirrored in x.
struct MeshCase {
    const char* name;
    Vector3 parentScale;
    Vector3 localScale;
    Vector3 localEuler;
    friend std::ostream& operator<<(std::ostream& os, const MeshCase& c) { return os << c.name; }
};

class MirrorMeshTest : public PhysicsFixture, public ::testing::WithParamInterface<MeshCase> {};

TEST_P(MirrorMeshTest, HullIsTheMirroredHull) {
    const MeshCase& p = GetParam();
    // Four base corners at y 0 and two top corners above x 1 make the slope the plane y = x, from
    // which the rays below take their points.
    const std::vector<Vector3> wedge = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    GameObject* parent = Make("Parent", {0, 1, 0});
    parent->transform().SetLocalScale(p.parentScale);
    GameObject* go = Make("Wedge", {}, &parent->transform());
    go->transform().SetLocalPosition({});
    go->transform().SetLocalScale(p.localScale);
    go->transform().SetLocalRotation(Quaternion::Euler(p.localEuler));
    auto* mc = go->AddComponent<MeshCollider>();
    mc->SetConvexPoints(wedge);
    // Capturing starts after the build-up, so the log check covers going live and syncing.
    LogCapture log;
    Go(parent);
    Go(go);
    Physics::SyncTransforms();
    EXPECT_TRUE(mc->enabled());
    EXPECT_TRUE(log.lines().empty());
    // The sloped face: a ray along the drawn face normal meets it at the drawn point.
    const Transform& t = go->transform();
    for (float u : {0.25f, 0.5f, 0.75f}) {
        // Equal x and y put the point on the slope, and these values keep it away from the edges.
        const Vector3 local{u, u, 0.5f};
        const Vector3 world = t.TransformPoint(local);
        // The face's outward local normal is (-1, 1, 0); under a mirror its drawn normal comes from
        // the inverse transpose.
        const Matrix4x4 inv = t.worldToLocalMatrix();
        // With scale (-2, 1, 0.5) and no turn, the inverse transpose maps (-1, 1, 0) to (0.5, 1,
        // 0). The slope direction (1, 1, 0) is drawn as (-2, 1, 0), and their dot product is -1 +
        // 1 = 0. Scaling the normal directly would give (2, 1, 0), which is not perpendicular.
        const Vector3 n = inv.transpose().MultiplyVector(Vector3{-1, 1, 0}).normalized();
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(world + n * 4, -n, hit, 8, Physics::AllLayers)) << u;
        EXPECT_NEAR(Vector3::Distance(hit.point, world), 0, 0.03f) << "hit " << hit.point << ", drawn " << world;
    }
    // The box is the drawn points' box.
    Vector3 mn = t.TransformPoint(wedge[0]), mx = mn;
    // An affine map sends corners to corners, so the extremes of these six points are those of the
    // whole hull. For MirroredX, with the parent at y 1, that is (-1, 1, 0) to (0, 2, 1).
    for (const Vector3& v : wedge) {
        mn = Vector3::Min(mn, t.TransformPoint(v));
        mx = Vector3::Max(mx, t.TransformPoint(v));
    }
    const Bounds b = mc->bounds();
    EXPECT_NEAR(Vector3::Distance(b.min(), mn), 0, 1e-4f) << b.min() << " vs " << mn;
    EXPECT_NEAR(Vector3::Distance(b.max(), mx), 0, 1e-4f) << b.max() << " vs " << mx;
}

// DoubleMirror has one negative factor on the parent and one on the object, which restores
// handedness; the other rows have a single one.
INSTANTIATE_TEST_SUITE_P(Scales, MirrorMeshTest,
                         ::testing::Values(MeshCase{"MirroredX", kOne, {-1, 1, 1}, {}},
                                           MeshCase{"MirroredXScaledTurned", kOne, {-2, 1, 0.5f}, {0, 30, 0}},
                                           MeshCase{"UnderMirroredParent", {-1, 1, 1}, kOne, {0, 0, 20}},
                                           MeshCase{"DoubleMirror", {1, -1, 1}, {1, 1, -1}, {10, 20, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Negative factors are accepted, but a single zero axis still switches the collider off, even
// beside a mirrored one.
TEST_F(MirroredScaleTest, ZeroScaleIsStillDegenerate) {
    LogCapture log;
    GameObject* go = Make("Flat");
    go->AddComponent<BoxCollider>();
    go->transform().SetLocalScale({-1, 0, 1});
    Go(go);
    Steps(1);
    EXPECT_FALSE(go->GetComponent<BoxCollider>()->enabled());
    // Exactly one line may appear over the start and one step. The assertion also guards the
    // indexing below.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].text.find("zero scale"), std::string::npos) << log.lines()[0].text;
}

} // namespace
