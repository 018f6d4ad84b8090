// Rays, sweeps and overlaps against a known layout.
#include "PhysicsTestSupport.h"

#include "platform/scene/Layers.h"

#include <cmath>
#include <cstdio>

using namespace eng;
using namespace physicstest;

namespace {

constexpr int kSubject = 6;
constexpr int kOther = 9;

// Unit boxes along +z: Hidden (z 2, Ignore Raycast), Near (5), Trigger (8, a trigger), Other (10, layer
// 9), Far (12), Behind (-5).
class QueriesTest : public PhysicsFixture {
protected:
    // The base fixture has already built the engine by the time this runs. The creation order
    // matters: one overlap test expects colliders in the order they joined. Each box reaches 0.5
    // either side of its centre, so Near spans z 4.5 to 5.5.
    QueriesTest() {
        StaticBox("Hidden", {0, 0, 2}, {1, 1, 1}, Physics::kIgnoreRaycastLayer);
        StaticBox("Near", {0, 0, 5}, {1, 1, 1}, kSubject);
        StaticBox("Trigger", {0, 0, 8}, {1, 1, 1}, kSubject, true);
        StaticBox("Other", {0, 0, 10}, {1, 1, 1}, kOther);
        StaticBox("Far", {0, 0, 12}, {1, 1, 1}, kSubject);
        StaticBox("Behind", {0, 0, -5}, {1, 1, 1}, kSubject);
    }
};

// Turns hits into one comparable string, in the order given. Distances are rounded to two
// decimals, which absorbs small float errors, and every entry ends with a space, so expected
// strings need it too.
std::string Describe(std::span<const RaycastHit> hits) {
    std::string s;
    char buf[64];
    for (const RaycastHit& h : hits) {
        std::snprintf(buf, sizeof buf, "%s@%.2f ", h.collider->gameObject().name().c_str(), h.distance);
        s += buf;
    }
    return s;
}

struct SweepCase {
    const char* name;
    // Fills the span it is given and returns how many entries it wrote.
    std::function<int(std::span<RaycastHit>)> query;
    // The number of hits the query has room for; a small value tests what is kept when more are
    // found.
    size_t buffer;
    const char* expected;
    friend std::ostream& operator<<(std::ostream& os, const SweepCase& c) { return os << c.name; }
};

class SweepTest : public QueriesTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(SweepTest, FindsTheExpectedCollidersAtTheirDistances) {
    // Sized up front because queries write into existing elements. Only the first n are described,
    // so untouched ones do not show.
    std::vector<RaycastHit> buffer(GetParam().buffer);
    const int n = GetParam().query(buffer);
    EXPECT_EQ(Describe(std::span<const RaycastHit>(buffer.data(), static_cast<size_t>(n))), GetParam().expected);
}

const Vector3 kOrigin{0, 0, 0};
const Vector3 kForward{0, 0, 1};
// Half extents, so the cast box is 0.5 wide and its front face leads its centre by 0.25.
const Vector3 kQuarter{0.25f, 0.25f, 0.25f};
const int kSubjectMask = static_cast<int>(Layers::Mask(kSubject));

// Lets a single-hit query answer like the buffer queries, with a count of 0 or 1. The hit is taken
// by reference and read only in the body, so the cast in the same argument list has already filled
// it. The span needs room for one entry.
int One(bool hit, const RaycastHit& h, std::span<RaycastHit> out) {
    if (hit) out[0] = h;
    return hit ? 1 : 0;
}

INSTANTIATE_TEST_SUITE_P(
    Layout, SweepTest,
    ::testing::Values(
        SweepCase{"BoxCastNearestOnMask",
                  [](std::span<RaycastHit> out) {
                      RaycastHit h;
                      return One(Physics::BoxCast(kOrigin, kQuarter, kForward, h, Quaternion::identity(), Physics::kInfinity,
                                                  kSubjectMask),
                                 h, out);
                  },
                  1, "Near@4.25 "},
        SweepCase{"BoxCastOtherLayer",
                  [](std::span<RaycastHit> out) {
                      RaycastHit h;
                      return One(Physics::BoxCast(kOrigin, kQuarter, kForward, h, Quaternion::identity(), 100,
                                                  static_cast<int>(Layers::Mask(kOther))),
                                 h, out);
                  },
                  1, "Other@9.25 "},
        SweepCase{"BoxCastTurned",
                  [](std::span<RaycastHit> out) {
                      RaycastHit h;
                      // Turned by 45 degrees, the box leads with an edge: 0.25 * 1.414 = 0.354,
                      // and 4.5 - 0.354 = 4.146, printed as 4.15.
                      return One(Physics::BoxCast(kOrigin, kQuarter, kForward, h, Quaternion::Euler(0, 45, 0), 100,
                                                  kSubjectMask),
                                 h, out);
                  },
                  1, "Near@4.15 "},
        SweepCase{"BoxCastTooShort",
                  [](std::span<RaycastHit> out) {
                      RaycastHit h;
                      // Contact would come at 4.25, just past the limit of 4.2.
                      return One(Physics::BoxCast(kOrigin, kQuarter, kForward, h, Quaternion::identity(), 4.2f,
                                                  kSubjectMask),
                                 h, out);
                  },
                  1, ""},
        SweepCase{"BoxCastStartingInside",
                  [](std::span<RaycastHit> out) {
                      RaycastHit h;
                      // Starting at z 5.1 puts the box inside Near, which counts as a hit at
                      // distance 0.
                      return One(Physics::BoxCast({0, 0, 5.1f}, kQuarter, kForward, h, Quaternion::identity(), 100,
                                                  kSubjectMask),
                                 h, out);
                  },
                  1, "Near@0.00 "},
        SweepCase{"BoxCastAllHitsTriggersToo",
                  [](std::span<RaycastHit> out) {
                      // There is room for eight, but only the five boxes ahead are hit, nearest
                      // first. Behind lies the other way, and Hidden appears because the mask
                      // covers all layers.
                      return Physics::BoxCastNonAlloc(kOrigin, kQuarter, kForward, out, Quaternion::identity(), 100,
                                                      Physics::AllLayers);
                  },
                  8, "Hidden@1.25 Near@4.25 Trigger@7.25 Other@9.25 Far@11.25 "},
        SweepCase{"SphereCastBufferKeepsTheNearest",
                  [](std::span<RaycastHit> out) { return Physics::SphereCastNonAlloc(kOrigin, 0.25f, kForward, out); },
                  3, "Near@4.25 Trigger@7.25 Other@9.25 "},
        SweepCase{"SphereCastIgnoringTriggers",
                  [](std::span<RaycastHit> out) {
                      // With the trigger left out, Far moves up into the third slot. In the case
                      // above, the trigger takes a slot and Far, the farthest, is dropped.
                      return Physics::SphereCastNonAlloc(kOrigin, 0.25f, kForward, out, 100, Physics::DefaultRaycastLayers,
                                                         QueryTriggerInteraction::Ignore);
                  },
                  3, "Near@4.25 Other@9.25 Far@11.25 "},
        SweepCase{"SphereCastBackwards",
                  [](std::span<RaycastHit> out) { return Physics::SphereCastNonAlloc(kOrigin, 0.5f, -kForward, out); },
                  3, "Behind@4.00 "},
        SweepCase{"SphereOfDistanceZeroGathersOverlaps",
                  [](std::span<RaycastHit> out) {
                      // A sphere of 1.2 around z 9 covers 7.8 to 10.2, which reaches Trigger (to
                      // 8.5) and Other (from 9.5) but neither Near nor Far. With no distance to
                      // travel, each overlap is reported at 0.
                      return Physics::SphereCastNonAlloc({0, 0, 9}, 1.2f, Vector3::up(), out, 0);
                  },
                  10, "Trigger@0.00 Other@0.00 "},
        SweepCase{"RaycastSkipsIgnoreRaycast",
                  [](std::span<RaycastHit> out) {
                      RaycastHit h;
                      // A ray has no width, so it travels the full 4.5 to Near. The default mask
                      // passes over Hidden, which stands in front.
                      return One(Physics::Raycast(kOrigin, kForward, h), h, out);
                  },
                  1, "Near@4.50 "},
        SweepCase{"RaycastAllLayers",
                  [](std::span<RaycastHit> out) {
                      RaycastHit h;
                      return One(Physics::Raycast(kOrigin, kForward, h, 100, Physics::AllLayers), h, out);
                  },
                  1, "Hidden@1.50 "},
        SweepCase{"NonFiniteArgumentsFindNothing",
                  [](std::span<RaycastHit> out) {
                      // The first query has a NaN in its origin and the second in its direction.
                      // The counts are added, so an empty result means neither found anything.
                      return Physics::SphereCastNonAlloc({0, 0, std::nanf("")}, 0.25f, kForward, out) +
                             Physics::BoxCastNonAlloc(kOrigin, kQuarter, {0, std::nanf(""), 1}, out);
                  },
                  4, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueriesTest, HitsCarryPointNormalAndBody) {
    RaycastHit hit;
    ASSERT_TRUE(Physics::BoxCast(kOrigin, kQuarter, kForward, hit, Quaternion::identity(), 100, kSubjectMask));
    // The point lies on Near's face at 4.5, although the box travelled only 4.25.
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-3f);
    EXPECT_TRUE(hit.normal == Vector3(0, 0, -1)) << hit.normal;
    // Near has a collider but no body.
    EXPECT_EQ(hit.rigidbody(), nullptr);
    EXPECT_EQ(hit.transform()->gameObject().name(), "Near");
    // The player's subject query measures from its own start to the hit point.
    ASSERT_TRUE(Physics::BoxCast({0, 0, 5.1f}, kQuarter, kForward, hit, Quaternion::identity(), 100, kSubjectMask));
    EXPECT_EQ(hit.distance, 0);
    // The tolerance accepts z 4.4 to 5.6, which covers the whole of Near, so the exact point
    // chosen inside it does not matter.
    EXPECT_NEAR(hit.point.z, 5, 0.6f) << "a point of the collider it starts in";
    EXPECT_TRUE(hit.normal == Vector3(0, 0, -1));
}

TEST_F(QueriesTest, OverlapsFilterByLayerAndTriggers) {
    auto names = [](const std::vector<Collider*>& cs) {
        std::string s;
        for (Collider* c : cs) s += c->gameObject().name() + " ";
        return s;
    };
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 9}, 1.2f)), "Trigger Other ");
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 9}, 1.2f, static_cast<int>(Layers::Mask(kOther)))), "Other ");
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 9}, 1.2f, Physics::AllLayers, QueryTriggerInteraction::Ignore)), "Other ");
    // This stays off for the rest of the test and is undone when the fixture resets the settings.
    // A query that names no trigger mode follows it, while an explicit Collide overrides it.
    Physics::SetQueriesHitTriggers(false);
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 9}, 1.2f)), "Other ");
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 9}, 1.2f, Physics::AllLayers, QueryTriggerInteraction::Collide)),
              "Trigger Other ");
    // The box spans z 10.4 to 11.6 and so overlaps Other, which ends at 10.5, and Far, which
    // starts at 11.5, by 0.1 each.
    EXPECT_EQ(names(Physics::OverlapBox({0, 0, 11}, {0.6f, 0.6f, 0.6f})), "Other Far ");
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 5}, 0.1f));
    // The sphere covers z 6.5 to 6.7, in the gap between Near's end at 5.5 and Trigger's start at
    // 7.5.
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 6.6f}, 0.1f));
    std::vector<Collider*> two(2, nullptr);
    // The sphere reaches from z -1 to 19 and, with triggers off, overlaps four boxes, but the
    // result stops at the buffer's two. Hidden is not the closest to the centre, so finding it
    // first shows that overlaps are not sorted by distance.
    EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 9}, 10, two, Physics::AllLayers), 2);
    EXPECT_EQ(two[0]->gameObject().name(), "Hidden") << "in the order they joined the world";
}

TEST_F(QueriesTest, QueriesSeeMovedAndRemovedCollidersAtOnce) {
    GameObject* near = engine->world().Find("Near");
    RaycastHit hit;
    // No step or explicit sync follows this move, so the cast itself must see it: the face is now
    // at 3 - 0.5 = 2.5. Hidden, around z 2, is skipped by the default mask.
    near->transform().SetPosition({0, 0, 3});
    ASSERT_TRUE(Physics::Raycast(kOrigin, kForward, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    near->SetActive(false);
    // Triggers are ignored here because Trigger would otherwise be the next hit once Near is gone.
    ASSERT_TRUE(Physics::Raycast(kOrigin, kForward, hit, 100, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore));
    EXPECT_EQ(hit.collider->gameObject().name(), "Other");
    // Other was the only box on its layer, so after this change a query on the old layer must find
    // nothing.
    engine->world().Find("Other")->SetLayer(kSubject);
    std::vector<RaycastHit> hits(4);
    EXPECT_EQ(Physics::SphereCastNonAlloc(kOrigin, 0.25f, kForward, hits, 100,
                                          static_cast<int>(Layers::Mask(kOther))),
              0);
}

// The cart has a body but no collider, and its two children have colliders but no bodies. Hits
// must name the child as collider and the cart's body as rigidbody.
TEST_F(QueriesTest, HitsOnABodyNameTheChildCollider) {
    GameObject* cart = Make("Cart", {0, 5, 0});
    cart->AddComponent<Rigidbody>()->useGravity = false;
    // Positions given to Make are in world space, so the boxes stand at x -1 and 1, level with the
    // cart.
    for (float x : {-1.0f, 1.0f}) Make(x < 0 ? "Left" : "Right", {x, 5, 0}, &cart->transform())->AddComponent<BoxCollider>();
    Go(cart);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 10, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Right");
    EXPECT_EQ(hit.rigidbody(), cart->GetComponent<Rigidbody>());
    std::vector<RaycastHit> hits(4);
    // One body yields two hits, one for each child collider. Left's face is at x -1.5, so a sphere
    // of radius 0.2 starting at -3 travels 1.5 - 0.2 = 1.3 to touch it.
    ASSERT_EQ(Physics::SphereCastNonAlloc({-3, 5, 0}, 0.2f, Vector3::right(), hits, 10), 2);
    EXPECT_EQ(hits[0].collider->gameObject().name(), "Left");
    EXPECT_NEAR(hits[0].distance, 1.3f, 1e-3f);
    EXPECT_EQ(hits[1].collider->gameObject().name(), "Right");
}

} // namespace
