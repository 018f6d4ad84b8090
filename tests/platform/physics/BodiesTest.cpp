// Rigid bodies: falling and resting, force modes, run-time switches, kinematic motion, scale,
// compound bodies and determinism.
#include "PhysicsTestSupport.h"

#include "platform/math/Random.h"
#include "platform/render/Mesh.h"

#include <cmath>
#include <chrono>
#include <cstring>

using namespace eng;
using namespace physicstest;

namespace {

// Builds small scenes, advances them by a given number of 0.02 s steps (50 to a second) and
// compares where bodies end up with values worked out by hand. Object trees are configured first
// and then handed to Go at their root, after which Steps moves time on. Where many variants share
// one procedure, a case struct carries the inputs and expected result, a TEST_P body plays it, and
// the table below it lists the cases. The determinism test stands apart: it builds its own engine
// twice and compares the final poses.
class BodiesTest : public PhysicsFixture {};

// Falling and resting ---------------------------------------------------------------------------

struct RestCase {
    const char* name;
    // Called before the Rigidbody is added and before Go, so the shape is already in place when
    // the object joins the world.
    std::function<void(GameObject&)> addCollider;
    // Height of the object's origin at rest, not of its lowest point; the top of the ground is at
    // y = 0.
    float restHeight;
    // gtest prints a parameter through this operator, so a failure shows the case name instead of
    // the raw bytes of the struct.
    friend std::ostream& operator<<(std::ostream& os, const RestCase& c) { return os << c.name; }
};

class RestTest : public PhysicsFixture, public ::testing::WithParamInterface<RestCase> {};

// Drops the case's shape from a height of 4 and looks twice: once to see that it fell at a sane
// speed, and once after seven seconds in all, when it must lie still at the listed height.
TEST_P(RestTest, FallsRestsOnGroundAndSleeps) {
    Ground();
    GameObject* go = Make("Body", {0.3f, 4, -0.2f});
    GetParam().addCollider(*go);
    auto* rb = go->AddComponent<Rigidbody>();
    Go(go);
    Steps(60);
    // A drop of 3.5 units takes about 0.85 s, and even 1.2 s of unbroken fall reaches only about
    // 11.8 units per second. The bound of -20 therefore catches a runaway speed, not a normal
    // landing.
    EXPECT_GT(rb->velocity().y, -20.0f);
    EXPECT_LT(rb->transform().position().y, 3.0f) << "it falls";
    Steps(300);
    EXPECT_NEAR(rb->transform().position().y, GetParam().restHeight, 0.03f);
    // The start is off the origin on purpose: a shape that slid or rolled while landing would
    // leave x = 0.3.
    EXPECT_NEAR(rb->transform().position().x, 0.3f, 0.02f);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_TRUE(rb->velocity() == Vector3::zero()) << rb->velocity();
}

// Corners of a cube of half size h around the origin. The three low bits of i choose the signs of
// x, y and z: i = 5, binary 101, gives {h, -h, h}.
std::vector<Vector3> CubePoints(float h) {
    std::vector<Vector3> p;
    for (int i = 0; i < 8; ++i) p.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
    return p;
}

// The last argument names each generated test after its case. gtest needs these names to be
// unique, non-empty and free of spaces and punctuation, which a new case has to respect as well.
INSTANTIATE_TEST_SUITE_P(
    Shapes, RestTest,
    ::testing::Values(RestCase{"Box", [](GameObject& g) { g.AddComponent<BoxCollider>(); }, 0.5f},
                      RestCase{"TallBox",
                               [](GameObject& g) {
                                   // The box is 3 high and its centre is raised by 0.5, so its
                                   // bottom lies 1.5 - 0.5 = 1 below the origin. That is the rest
                                   // height of 1.0 given for this case.
                                   auto* b = g.AddComponent<BoxCollider>();
                                   b->size = {1, 3, 1};
                                   b->center = {0, 0.5f, 0};
                               },
                               1.0f},
                      RestCase{"Sphere", [](GameObject& g) { g.AddComponent<SphereCollider>()->radius = 0.25f; }, 0.25f},
                      RestCase{"Capsule", [](GameObject& g) { g.AddComponent<CapsuleCollider>()->direction = 0; }, 0.5f},
                      RestCase{"ConvexMesh",
                               [](GameObject& g) { g.AddComponent<MeshCollider>()->SetConvexPoints(CubePoints(0.5f)); },
                               0.51f}),
    [](const auto& info) { return std::string(info.param.name); });

// A track is one long box; a ball rolling along it must not pick up speed from it.
TEST_F(BodiesTest, BallRollingOnALongTrackOnlySlowsDown) {
    // The top face is at -0.5 + 0.5 = 0, so the ball of radius 0.3 placed at y = 0.3 starts out
    // just touching it, with no drop that could add speed.
    StaticBox("Track", {0, -0.5f, 0}, {20, 1, 1000});
    GameObject* go = Make("Ball", {0, 0.3f, 0});
    go->AddComponent<SphereCollider>()->radius = 0.3f;
    auto* rb = go->AddComponent<Rigidbody>();
    Go(go);
    // The starting speed is sqrt(0.09 + 0.25), about 0.58. Ten seconds cover less than 6 units, so
    // the ball stays far from the track's ends at z = -500 and 500.
    rb->SetVelocity({0.3f, 0, 0.5f});
    // Larger than any speed here, so the first comparison passes; after that each second is held
    // against the one before it.
    float last = 1e9f;
    for (int second = 0; second < 10; ++second) {
        Steps(50);
        const float speed = rb->velocity().magnitude();
        EXPECT_LE(speed, last + 1e-4f) << "after " << second + 1 << " s";
        last = speed;
        EXPECT_NEAR(rb->transform().position().y, 0.3f, 1e-3f);
    }
    // Keeps the test from passing because the ball simply stopped. A solid sphere that goes from
    // sliding to rolling keeps 5/7 of its speed, here about 0.42, which leaves some room for
    // damping above 0.3.
    EXPECT_GT(last, 0.3f);
}

// Force modes ------------------------------------------------------------------------------------

struct ForceCase {
    const char* name;
    ForceMode mode;
    // Chooses both the call, AddTorque or AddForce, and the velocity that is read back, angular or
    // linear.
    bool torque;
    Vector3 amount;
    // Freeze flags set on the body before it joins the world; 0 leaves it free to move and turn.
    int constraints;
    Vector3 expected; // change of velocity (or angular velocity) after one step
    friend std::ostream& operator<<(std::ostream& os, const ForceCase& c) { return os << c.name; }
};

class ForceTest : public PhysicsFixture, public ::testing::WithParamInterface<ForceCase> {};

// A sphere of mass 2 and radius 0.5: inertia 0.4 * 2 * 0.25 = 0.2 about every axis.
TEST_P(ForceTest, ChangesVelocityAsTheModeSays) {
    const ForceCase& c = GetParam();
    GameObject* go = Make("Ball", {0, 10, 0});
    go->AddComponent<SphereCollider>();
    auto* rb = go->AddComponent<Rigidbody>();
    rb->mass = 2;
    // Gravity would add about 0.2 to the downward speed at every step, and angular drag would
    // shrink the spin. Either would break the expected values and the last check, that nothing
    // changes in the step after the force.
    rb->useGravity = false;
    rb->angularDrag = 0;
    rb->constraints = c.constraints;
    Go(go);
    Steps(1);
    if (c.torque)
        rb->AddTorque(c.amount, c.mode);
    else
        rb->AddForce(c.amount, c.mode);
    EXPECT_TRUE(rb->velocity() == Vector3::zero()) << "forces wait for the step";
    Steps(1);
    const Vector3 got = c.torque ? rb->angularVelocity() : rb->velocity();
    EXPECT_NEAR(got.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(got.y, c.expected.y, 1e-4f);
    EXPECT_NEAR(got.z, c.expected.z, 1e-4f);
    Steps(1);
    const Vector3 after = c.torque ? rb->angularVelocity() : rb->velocity();
    EXPECT_TRUE(after == got) << "a force acts for one step only: " << after;
}

// With a mass of 2, a step of 0.02 s and an inertia of 0.2: Force gives 10 / 2 * 0.02 = 0.1,
// Acceleration 10 * 0.02 = 0.2, Impulse 10 / 2 = 5, and VelocityChange the amount itself. Torque
// works alike with the inertia: 0.2 / 0.2 * 0.02 = 0.02, and as an impulse 0.2 / 0.2 = 1. The
// frozen cases lose just the frozen components, so {3, 4, 0} becomes {0, 4, 0}.
INSTANTIATE_TEST_SUITE_P(
    Modes, ForceTest,
    ::testing::Values(ForceCase{"Force", ForceMode::Force, false, {10, 0, 0}, 0, {0.1f, 0, 0}},
                      ForceCase{"Acceleration", ForceMode::Acceleration, false, {10, 0, 0}, 0, {0.2f, 0, 0}},
                      ForceCase{"Impulse", ForceMode::Impulse, false, {10, 0, 0}, 0, {5, 0, 0}},
                      ForceCase{"VelocityChange", ForceMode::VelocityChange, false, {0, 0, 10}, 0, {0, 0, 10}},
                      ForceCase{"FrozenX", ForceMode::VelocityChange, false, {3, 4, 0}, kFreezePositionX, {0, 4, 0}},
                      ForceCase{"Torque", ForceMode::Force, true, {0, 0.2f, 0}, 0, {0, 0.02f, 0}},
                      ForceCase{"AngularAcceleration", ForceMode::Acceleration, true, {1, 0, 0}, 0, {0.02f, 0, 0}},
                      ForceCase{"AngularImpulse", ForceMode::Impulse, true, {0, 0, 0.2f}, 0, {0, 0, 1}},
                      ForceCase{"AngularVelocityChange", ForceMode::VelocityChange, true, {0, 2, 0}, 0, {0, 2, 0}},
                      ForceCase{"FrozenRotation", ForceMode::VelocityChange, true, {0, 2, 0}, kFreezeRotation, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodiesTest, KinematicBodiesIgnoreForcesAndSpinIsCapped) {
    Rigidbody* k = DynamicBox("Kinematic", {0, 5, 0});
    // Set before any step has run, so neither gravity nor the force below has had a chance to move
    // the box from y = 5.
    k->isKinematic = true;
    k->AddForce({0, 100, 0}, ForceMode::VelocityChange);
    Rigidbody* spin = DynamicBox("Spin", {5, 5, 0});
    spin->useGravity = false;
    spin->angularDrag = 0;
    spin->AddTorque({0, 1000, 0}, ForceMode::VelocityChange);
    Steps(10);
    EXPECT_TRUE(k->transform().position() == Vector3(0, 5, 0));
    // The first check ties the reached spin to the body's own limit; the second pins that limit to
    // 7 for a body that did not set it, and shows that capping keeps the axis and the sign of the
    // request.
    EXPECT_NEAR(spin->angularVelocity().magnitude(), spin->maxAngularVelocity, 1e-3f);
    EXPECT_NEAR(spin->angularVelocity().y, 7, 1e-3f);
}

TEST_F(BodiesTest, ExplosionPushesAwayWithLinearFalloff) {
    Rigidbody* near = DynamicBox("Near", {3, 0, 0});
    Rigidbody* far = DynamicBox("Far", {10, 0, 0});
    Rigidbody* lifted = DynamicBox("Lifted", {0, 0, 3});
    // Done before the first step, so the boxes are still at their starting distances when the
    // explosion measures them.
    for (Rigidbody* rb : {near, far, lifted}) rb->useGravity = false;
    Steps(1);
    // The nearest point of Near's bounds is 2.5 away: 1 - 2.5 / 6 of the full push.
    near->AddExplosionForce(12, Vector3::zero(), 6, 0, ForceMode::Impulse);
    // The nearest face is 9.5 away, beyond the radius of 6, so there must be no push at all rather
    // than a negative one from 1 - 9.5 / 6.
    far->AddExplosionForce(12, Vector3::zero(), 6, 0, ForceMode::Impulse);
    lifted->AddExplosionForce(12, Vector3::zero(), 6, 1, ForceMode::Impulse);
    Steps(1);
    // This comes to 12 * (1 - 0.4167) = 7. Impulse and change of velocity are the same number here
    // because the box has a mass of 1.
    EXPECT_NEAR(near->velocity().x, 12 * (1 - 2.5f / 6), 1e-3f);
    EXPECT_NEAR(near->velocity().y, 0, 1e-4f);
    EXPECT_TRUE(far->velocity() == Vector3::zero());
    EXPECT_GT(lifted->velocity().y, 0.1f) << "the upwards modifier lifts";
    EXPECT_GT(lifted->velocity().z, 0.1f);
}

// Run-time switches ------------------------------------------------------------------------------

struct SwitchCase {
    const char* name;
    bool startKinematic;
    // A plain function pointer, so the lambdas in the table cannot capture anything; both objects
    // are passed because some cases change the body and others the ground.
    void (*flip)(Rigidbody& body, GameObject& ground);
    // A range of -100 to -1 means that the box fell through: from 0.5, the 61 steps after the
    // switch take it about 7 units down.
    float minY, maxY; // where the body is after the switch
    friend std::ostream& operator<<(std::ostream& os, const SwitchCase& c) { return os << c.name; }
};

class SwitchTest : public PhysicsFixture, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SwitchTest, TakesEffectAtTheNextStep) {
    const SwitchCase& c = GetParam();
    GameObject* ground = Ground();
    Rigidbody* rb = DynamicBox("Box", {0, 3, 0});
    rb->isKinematic = c.startKinematic;
    // Two seconds, while the drop of 2.5 units takes about 0.7 s: a dynamic box has landed by then
    // and a kinematic one still hangs at 3.
    Steps(100);
    const float before = rb->transform().position().y;
    EXPECT_NEAR(before, c.startKinematic ? 3.0f : 0.5f, 0.02f);
    c.flip(*rb, *ground);
    Steps(1);
    Steps(60);
    const float y = rb->transform().position().y;
    EXPECT_GE(y, c.minY);
    EXPECT_LE(y, c.maxY);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(
        SwitchCase{"KinematicBecomesDynamic", true, [](Rigidbody& b, GameObject&) { b.isKinematic = false; }, 0.45f, 0.55f},
        SwitchCase{"DynamicBecomesKinematic", false,
                   [](Rigidbody& b, GameObject&) {
                       // Lifted to 2 once kinematic, the box must hang there; if it were still
                       // dynamic it would fall back to 0.5 within the 61 steps.
                       b.isKinematic = true;
                       b.transform().SetPosition({0, 2, 0});
                   },
                   1.99f, 2.01f},
        SwitchCase{"GroundBecomesTrigger", false,
                   [](Rigidbody&, GameObject& g) { g.GetComponent<BoxCollider>()->isTrigger = true; }, -100, -1},
        SwitchCase{"BodyMovesToAnIgnoredLayer", false,
                   [](Rigidbody& b, GameObject&) {
                       // It takes both calls for the box to fall: one tells the matrix to ignore
                       // this pair of layers, the other moves the box onto the ignored layer,
                       // while the ground stays on layer 0.
                       Physics::IgnoreLayerCollision(Physics::kLooseBodiesLayer, 0);
                       b.gameObject().SetLayer(Physics::kLooseBodiesLayer);
                   },
                   -100, -1},
        SwitchCase{"MatrixChangesUnderIt", false,
                   [](Rigidbody&, GameObject&) { Physics::IgnoreLayerCollision(0, 0); }, -100, -1},
        SwitchCase{"GroundDisabled", false,
                   [](Rigidbody&, GameObject& g) { g.GetComponent<BoxCollider>()->SetEnabled(false); }, -100, -1},
        SwitchCase{"BodyRemovedLeavesAStaticCollider", false,
                   [](Rigidbody& b, GameObject&) {
                       // Moved first and stripped of its body second, with no step between, so the
                       // collider left behind has to be at the new height and stay there without
                       // falling.
                       b.transform().SetPosition({0, 2, 0});
                       b.SetEnabled(false);
                   },
                   1.99f, 2.01f}),
    [](const auto& info) { return std::string(info.param.name); });

// A collider whose body goes stays where it is as a static collider, solid to what lands on it.
TEST_F(BodiesTest, ColliderOfABodyThatWentHoldsUpWhatFallsOnIt) {
    for (const bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "body destroyed" : "body disabled");
        // Both rounds share one world. The second stands 5 units aside, clear of what the first
        // left behind, and reuses the ground that the first one made.
        const float x = destroy ? 5.0f : 0.0f;
        if (!destroy) Ground();
        Rigidbody* rb = DynamicBox(destroy ? "Destroyed" : "Disabled", {x, 0.5f, 0});
        Steps(50);
        // Lifted from its resting place just before the body goes, so that a collider left at the
        // last simulated pose, y = 0.5, can be told from one that followed the transform.
        rb->transform().SetPosition({x, 2, 0});
        if (destroy)
            engine->world().Destroy(rb); // at the end of the frame
        else
            rb->SetEnabled(false);
        // Destroy takes effect only at the end of the frame, so the steps have to run before the
        // top box is made.
        Steps(2);
        Rigidbody* top = DynamicBox("Top", {x, 4, 0});
        Steps(100);
        // The left-over box reaches up to 2 + 0.5 = 2.5 and the falling one adds its half size: 3.
        // Had the collider stayed at its old place this would be 1.5, and with no collider left
        // 0.5.
        EXPECT_NEAR(top->transform().position().y, 3, 0.02f);
    }
}

// Switched off and on again, as pooled objects are: what changed while off holds once back.
struct ReturnCase {
    const char* name;
    // Runs while the box is inactive, and only in the second cycle.
    void (*whileOff)(GameObject& box);
    float minY, maxY; // where the box is a second after it came back at a height of 3
    friend std::ostream& operator<<(std::ostream& os, const ReturnCase& c) { return os << c.name; }
};

class ReturnTest : public PhysicsFixture, public ::testing::WithParamInterface<ReturnCase> {};

// The first cycle switches the box off and on unchanged, the second applies the case's change in
// between. Each return starts again from a height of 3, so the final height shows which shape,
// layer and body came back.
TEST_P(ReturnTest, ComesBackAsItIsNow) {
    const ReturnCase& c = GetParam();
    GameObject* ground = Ground();
    ground->AddComponent<Recorder>();
    Rigidbody* rb = DynamicBox("Box", {0, 3, 0});
    GameObject& box = rb->gameObject();
    // Another cycling object makes the entries of both change hands.
    Rigidbody* other = DynamicBox("Other", {5, 3, 0});
    Steps(100);
    ASSERT_NEAR(rb->transform().position().y, 0.5f, 0.02f);
    for (int cycle = 0; cycle < 2; ++cycle) {
        other->gameObject().SetActive(false);
        box.SetActive(false);
        // A step passes while both are off, so the world runs without them instead of seeing off
        // and on as one change.
        Steps(1);
        if (cycle == 1) c.whileOff(box);
        box.transform().SetPosition({0, 3, 0});
        box.SetActive(true);
        other->gameObject().SetActive(true);
        // One second is enough to land from 3, which takes about 0.7 s. What does not land falls
        // about 4.9 units, to about -1.9, and so gets past the upper bound of -1 used by those
        // cases.
        Steps(50);
    }
    const float y = box.transform().position().y;
    EXPECT_GE(y, c.minY);
    EXPECT_LE(y, c.maxY);
    const int hits = ground->GetComponent<Recorder>()->Count("hit:Box");
    // The first landing and the one in the unchanged cycle make 2. The second cycle adds a third
    // only if the box came to rest on the ground: one that fell through ends below 0, and one
    // without its body hangs at 3, above 2.9.
    EXPECT_EQ(hits, y > 0 && y < 2.9f ? 3 : 2) << "each return that lands is a new contact";
    // What stays above the ground is solid where it is.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
    // The ray comes from above, so it meets the box wherever that is still over the ground; a box
    // that fell through is hidden beneath it and the ground is hit instead.
    EXPECT_EQ(&hit.collider->gameObject(), y > 0 ? &box : ground);
}

INSTANTIATE_TEST_SUITE_P(
    Returns, ReturnTest,
    ::testing::Values(
        ReturnCase{"Unchanged", [](GameObject&) {}, 0.48f, 0.52f},
        ReturnCase{"Resized", [](GameObject& b) { b.GetComponent<BoxCollider>()->size = {2, 2, 2}; }, 0.98f, 1.02f},
        ReturnCase{"Rescaled", [](GameObject& b) { b.transform().SetLocalScale({1, 3, 1}); }, 1.48f, 1.52f},
        ReturnCase{"BecameATrigger", [](GameObject& b) { b.GetComponent<BoxCollider>()->isTrigger = true; }, -100, -1},
        ReturnCase{"MovedToAnIgnoredLayer",
                   [](GameObject& b) {
                       Physics::IgnoreLayerCollision(Physics::kLooseBodiesLayer, 0);
                       b.SetLayer(Physics::kLooseBodiesLayer);
                   },
                   -100, -1},
        ReturnCase{"LostItsBody", [](GameObject& b) { b.GetComponent<Rigidbody>()->SetEnabled(false); }, 2.99f, 3.01f},
        ReturnCase{"TurnedIntoASphere",
                   [](GameObject& b) {
                       // Swaps the shape while the object is inactive. Events name the object and
                       // not the shape, so the sphere's landing still counts as a hit by Box.
                       b.GetComponent<BoxCollider>()->SetEnabled(false);
                       b.AddComponent<SphereCollider>()->radius = 1;
                   },
                   0.98f, 1.02f}),
    [](const auto& info) { return std::string(info.param.name); });

// Kinematic motion -------------------------------------------------------------------------------

TEST_F(BodiesTest, KinematicBodyFollowsItsTransformOrMovePositionAndPushes) {
    Ground();
    Rigidbody* pushed = DynamicBox("Pushed", {0, 0.5f, 0});
    // At y = 0.6 the pusher's underside is 0.1 above the ground, so it touches only the box it is
    // to push.
    Rigidbody* pusher = DynamicBox("Pusher", {-3, 0.6f, 0});
    pusher->isKinematic = true;
    Steps(20);
    for (int i = 0; i < 50; ++i) {
        pusher->transform().Translate({0.05f, 0, 0}, Space::World);
        Steps(1);
    }
    // 50 moves of 0.05 take it from -3 to -0.5, which puts its front face at x = 0. The other box,
    // whose near face began at -0.5, has to be about 0.5 further on by then.
    EXPECT_NEAR(pusher->transform().position().x, -0.5f, 1e-4f);
    EXPECT_GT(pushed->transform().position().x, 0.4f) << "pushed out of the way";

    pusher->MovePosition({-3, 2, 0});
    // MovePosition only records the target: the transform keeps its old value until the next step,
    // which then goes the whole way at once.
    EXPECT_NEAR(pusher->transform().position().x, -0.5f, 1e-4f) << "moves at the step";
    Steps(1);
    EXPECT_TRUE(pusher->transform().position() == Vector3(-3, 2, 0));
    EXPECT_TRUE(pusher->position() == Vector3(-3, 2, 0));
}

// A kinematic body's velocity comes from its last two poses: whatever it carries by friction goes
// at its speed while it moves and comes to rest with it when it stops, however often that turns.
TEST_F(BodiesTest, KinematicPlatformCarriesWhatRestsOnItAtItsOwnSpeed) {
    // The centre is 0.1 below zero and the deck 0.2 thick, so its top is at y = 0 and the cargo
    // starts in contact with it. There is no ground here: cargo that slid off would fall past the
    // height check.
    GameObject* deck = Make("Deck", {0, -0.1f, 0});
    deck->AddComponent<BoxCollider>()->size = {40, 0.2f, 6};
    auto* platform = deck->AddComponent<Rigidbody>();
    platform->isKinematic = true;
    Go(deck);
    Rigidbody* cargo = DynamicBox("Cargo", {0, 0.5f, 0});
    Steps(25);
    struct Phase {
        float speed; // along x, m/s
        float sideways; // along z, m/s
    };
    // Each phase lasts a second and the speed is read at its end, which gives friction time to
    // bring the cargo up to the deck's speed. The order covers starting, stopping, resting for a
    // second more, reversing with a sideways part, and starting again from rest.
    for (const Phase p : {Phase{3, 0}, Phase{0, 0}, Phase{0, 0}, Phase{-2, 1}, Phase{-2, 1}, Phase{0, 0}, Phase{1.5f, 0}}) {
        for (int i = 0; i < 50; ++i) {
            // Speed times the step length of 0.02 s: 3 units per second become 0.06 a step. The
            // deck is never given a velocity, so the one that carries the cargo has to come from
            // these moves.
            deck->transform().Translate(Vector3(p.speed, 0, p.sideways) * 0.02f, Space::World);
            Steps(1);
        }
        EXPECT_NEAR(cargo->velocity().x, p.speed, 0.05f) << "platform at " << p.speed << ", " << p.sideways;
        EXPECT_NEAR(cargo->velocity().z, p.sideways, 0.05f) << "platform at " << p.speed << ", " << p.sideways;
        EXPECT_NEAR(cargo->transform().position().y, 0.5f, 0.05f) << "still on the deck";
    }
}

TEST_F(BodiesTest, DynamicBodyPlacedByItsTransformKeepsGoingFromThere) {
    Rigidbody* rb = DynamicBox("Box", {0, 10, 0});
    rb->useGravity = false;
    rb->SetVelocity({1, 0, 0});
    Steps(5);
    rb->transform().SetPosition({0, -1000, 0});
    Steps(1);
    EXPECT_NEAR(rb->transform().position().y, -1000, 1e-3f);
    // Placing the box resets x to 0 and the one step after it adds 1 * 0.02. A velocity lost in
    // the move would leave 0, and a position that was ignored would give about 0.12.
    EXPECT_NEAR(rb->transform().position().x, 0.02f, 1e-4f);
    EXPECT_NEAR(rb->velocity().x, 1, 1e-5f);
}

TEST_F(BodiesTest, SleepAndWakeUp) {
    Ground();
    Rigidbody* rb = DynamicBox("Box", {0, 0.5f, 0});
    Steps(200);
    ASSERT_TRUE(rb->IsSleeping());
    rb->WakeUp();
    // Waking shows at once, without a step in between.
    EXPECT_FALSE(rb->IsSleeping());
    Rigidbody* flying = DynamicBox("Flying", {5, 5, 0});
    flying->useGravity = false;
    flying->SetVelocity({0, 0, 3});
    Steps(2);
    flying->Sleep();
    EXPECT_TRUE(flying->IsSleeping());
    Steps(5);
    EXPECT_TRUE(flying->velocity() == Vector3::zero());
    // Two steps at 3 units per second cover 0.12; the five steps after Sleep must add nothing,
    // even though the body hangs in the air with nothing to hold it.
    EXPECT_NEAR(flying->transform().position().z, 0.12f, 1e-4f);
}

// The benchmarks' split of a run: only Bullet's step is counted, only while asked, from zero.
TEST_F(BodiesTest, LibraryStepTimeIsCountedOnlyWhileAskedFor) {
    Ground();
    // A leaning column, each box 0.1 further along and 1.2 higher than the last, so boxes keep
    // falling and colliding while the steps are timed.
    for (int i = 0; i < 20; ++i) DynamicBox("Box" + std::to_string(i), {0.1f * i, 1.0f + 1.2f * i, 0});
    Steps(20);
    // Timing is off until asked for, so the counter was never added to and can be compared with
    // zero exactly.
    EXPECT_EQ(physics->libraryStepSeconds(), 0.0);
    physics->SetLibraryStepTiming(true);
    const auto a = std::chrono::steady_clock::now();
    Steps(50);
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count();
    const double counted = physics->libraryStepSeconds();
    EXPECT_GT(counted, 0.0);
    // The clock around Steps also covers the engine's own work in each frame, which makes it an
    // upper limit for the library's share.
    EXPECT_LE(counted, spent);
    physics->SetLibraryStepTiming(false);
    Steps(5);
    EXPECT_EQ(physics->libraryStepSeconds(), counted) << "switched off, nothing more is added";
    physics->SetLibraryStepTiming(true);
    EXPECT_EQ(physics->libraryStepSeconds(), 0.0) << "switched on again, it starts from zero";
}

TEST_F(BodiesTest, SleepAskedBeforeTheFirstStepHoldsTheBodyStill) {
    Rigidbody* rb = DynamicBox("Box", {0, 5, 0});
    rb->SetVelocity({0, 0, 3});
    // Comes after SetVelocity on purpose: the sleep has to drop the velocity already given and
    // hold off gravity too. Otherwise three steps would carry the box 0.18 along z and let it sink
    // by about 0.02.
    rb->Sleep();
    Steps(3);
    EXPECT_TRUE(rb->IsSleeping());
    EXPECT_TRUE(rb->velocity() == Vector3::zero());
    EXPECT_NEAR(rb->transform().position().y, 5, 1e-5f);
    EXPECT_NEAR(rb->transform().position().z, 0, 1e-5f);
}

// A body asleep on the ground, changed from outside: it wakes where it was put, at its new size.
struct WakeCase {
    const char* name;
    std::function<void(Rigidbody&)> change;
    Vector3 restsAt; // where it lies once it has settled again
    // The default lets cases that do not turn the box leave this value out of their initialiser.
    float yaw = 0;   // and how it is turned about the vertical
    friend std::ostream& operator<<(std::ostream& os, const WakeCase& c) { return os << c.name; }
};

class WakeTest : public PhysicsFixture, public ::testing::WithParamInterface<WakeCase> {};

// The box is asleep when the change comes and nothing here calls WakeUp: the change alone must
// wake it by the next step. Four more seconds then let it settle at its new place.
TEST_P(WakeTest, SleepingBodyChangedFromOutsideWakesAndFollows) {
    const WakeCase& c = GetParam();
    Ground();
    Rigidbody* rb = DynamicBox("Box", {0, 0.5f, 0});
    Steps(200);
    ASSERT_TRUE(rb->IsSleeping());
    c.change(*rb);
    Steps(1);
    EXPECT_FALSE(rb->IsSleeping());
    Steps(200);
    const Transform& t = rb->transform();
    EXPECT_NEAR(t.position().x, c.restsAt.x, 0.02f);
    EXPECT_NEAR(t.position().y, c.restsAt.y, 0.02f);
    EXPECT_NEAR(t.position().z, c.restsAt.z, 0.02f);
    // A quaternion and its negative are the same rotation, hence the absolute value. The dot
    // product is the cosine of half the angle between the two, so 0.9999 allows about 1.6 degrees.
    EXPECT_GT(std::fabs(Quaternion::Dot(t.rotation(), Quaternion::Euler(0, c.yaw, 0))), 0.9999f);
    EXPECT_LT(Vector3::Distance(rb->position(), t.position()), 1e-4f) << "the body is where its transform says";
    EXPECT_GT(std::fabs(Quaternion::Dot(rb->rotation(), t.rotation())), 0.9999f);
}

// Where they rest follows from the collider. Grown to 2, it has a half height of 1 and is lifted
// out of the ground it now overlaps. Recentred by 1, its bottom is 0.5 above the origin, so the
// origin ends up at -0.5, below the ground's surface.
INSTANTIATE_TEST_SUITE_P(
    Wakes, WakeTest,
    ::testing::Values(
        WakeCase{"LiftedByItsTransform", [](Rigidbody& b) { b.transform().SetPosition({3, 2, -1}); }, {3, 0.5f, -1}},
        WakeCase{"TurnedByItsTransform",
                 [](Rigidbody& b) { b.transform().SetRotation(Quaternion::Euler(0, 40, 0)); }, {0, 0.5f, 0}, 40},
        WakeCase{"ParentMoved",
                 [](Rigidbody& b) {
                     // The box is parented first and the holder moved after, so only an ancestor's
                     // transform changes: the box is carried to {-2, 1.5, 0} and drops from there.
                     GameObject* holder = b.gameObject().scene().CreateGameObject("Holder");
                     b.transform().SetParent(&holder->transform());
                     holder->transform().SetPosition({-2, 1, 0});
                 },
                 {-2, 0.5f, 0}},
        WakeCase{"ColliderGrown", [](Rigidbody& b) { b.GetComponent<BoxCollider>()->size = {2, 2, 2}; }, {0, 1, 0}},
        WakeCase{"ColliderRecentred",
                 [](Rigidbody& b) { b.GetComponent<BoxCollider>()->center = {0, 1, 0}; }, {0, -0.5f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Scale ------------------------------------------------------------------------------------------

struct ScaleCase {
    const char* name;
    Vector3 parentScale;
    Vector3 localScale;
    // Half of parent scale times local scale on each axis: 0.5 * 0.01 * 75 = 0.375 and 0.5 * 0.01
    // * 45 = 0.225 for PlayerTrigger.
    Vector3 extents; // world half size of a unit box
    friend std::ostream& operator<<(std::ostream& os, const ScaleCase& c) { return os << c.name; }
};

class ScaleTest : public PhysicsFixture, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, CollidesAtItsWorldSize) {
    const ScaleCase& c = GetParam();
    GameObject* parent = Make("Parent", {0, 0, 0});
    parent->transform().SetLocalScale(c.parentScale);
    GameObject* child = Make("Collider", {}, &parent->transform());
    child->transform().SetLocalScale(c.localScale);
    child->AddComponent<BoxCollider>();
    Go(parent);
    const Bounds b = child->GetComponent<BoxCollider>()->bounds();
    EXPECT_TRUE(b.extents == c.extents) << b;
    RaycastHit hit;
    // Both rays start 200 units out, well clear of the largest case with its half size of 37.5, so
    // they meet the box from outside.
    ASSERT_TRUE(Physics::Raycast({0, 200, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, c.extents.y, 1e-3f);
    ASSERT_TRUE(Physics::Raycast({-200, 0, 0}, Vector3::right(), hit));
    EXPECT_NEAR(hit.point.x, -c.extents.x, 1e-3f);
    // A ball dropped on it rests on its top face.
    GameObject* ball = Make("Ball", {0.1f, c.extents.y + 2, 0});
    ball->AddComponent<SphereCollider>()->radius = 0.1f;
    auto* rb = ball->AddComponent<Rigidbody>();
    Go(ball);
    Steps(150);
    // The top face plus the ball's radius of 0.1. This shows that the simulation uses the scaled
    // shape as well, not only the bounds and the ray queries.
    EXPECT_NEAR(rb->transform().position().y, c.extents.y + 0.1f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleTest,
                         ::testing::Values(ScaleCase{"Unit", {1, 1, 1}, {1, 1, 1}, {0.5f, 0.5f, 0.5f}},
                                           ScaleCase{"PlayerTrigger", {0.01f, 0.01f, 0.01f}, {75, 75, 45}, {0.375f, 0.375f, 0.225f}},
                                           ScaleCase{"Large", {1, 1, 1}, {75, 75, 45}, {37.5f, 37.5f, 22.5f}},
                                           ScaleCase{"ParentOnly", {4, 2, 6}, {1, 1, 1}, {2, 1, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BodiesTest, RescaledAtRunTimeCollidesAtTheNewSize) {
    GameObject* box = StaticBox("Box", {}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    box->transform().SetLocalScale({1, 4, 1});
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    // No step follows this change, unlike the rescaling above. The scale of 4 still applies, so
    // the top is at 0.5 * 4 / 2 = 1.
    box->GetComponent<BoxCollider>()->size = {1, 0.5f, 1};
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit)) << "queries see changes at once";
    EXPECT_NEAR(hit.point.y, 1.0f, 1e-3f);
}

TEST_F(BodiesTest, MeshColliderRebuildsWhenItsMeshIsReplaced) {
    GameObject* go = Make("Piece");
    auto* mesh = go->AddComponent<MeshCollider>();
    mesh->SetConvexPoints(CubePoints(0.5f));
    Go(go);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 0.02f);
    // The six extreme points of a piece make an eight-face hull.
    mesh->SetConvexPoints({{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    // The ray runs down the y axis onto the hull's tip at {0, 2, 0}. The points reach 1 one way
    // and 2 the other, so the bounds checked below would also show a hull that had been centred by
    // mistake.
    EXPECT_NEAR(hit.point.y, 2.0f, 0.02f);
    EXPECT_TRUE(mesh->bounds().min() == Vector3(-1, -1, -1));
    EXPECT_TRUE(mesh->bounds().max() == Vector3(2, 2, 2));
}

TEST_F(BodiesTest, MeshColliderFollowsARuntimeMeshAsItsVerticesChange) {
    // The test keeps its own handle to the mesh, to edit it later without touching the collider
    // again.
    MeshPtr shared = Primitives::Box({1, 1, 1});
    GameObject* go = Make("Piece");
    auto* collider = go->AddComponent<MeshCollider>();
    collider->SetSharedMesh(shared);
    Go(go);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 0.5f, 0.02f);
    // Editing the mesh in place bumps its version: the hull follows at the next step.
    std::vector<Vector3> taller(shared->vertices());
    // Works on a copy of the vertices that SetVertices then puts back into the same mesh; the top
    // goes from 0.5 to 2.
    for (auto& v : taller) v.y *= 4;
    shared->SetVertices(taller);
    Steps(1);
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.point.y, 2.0f, 0.02f);
}

// Compound bodies --------------------------------------------------------------------------------

TEST_F(BodiesTest, ChildCollidersMoveWithTheirBodyAndTriggersDoNotHoldIt) {
    Ground();
    GameObject* root = Make("Cart", {0, 3, 0});
    auto* rb = root->AddComponent<Rigidbody>();
    for (float x : {-1.0f, 1.0f}) {
        // Positions given to Make are in world space even with a parent: the wheels are level with
        // the cart's own origin, so their half size of 0.5 gives its rest height.
        GameObject* wheel = Make(x < 0 ? "Left" : "Right", {x, 3, 0}, &root->transform());
        wheel->AddComponent<BoxCollider>();
    }
    GameObject* sensor = Make("Sensor", {0, 2, 0}, &root->transform());
    auto* s = sensor->AddComponent<BoxCollider>();
    // Its centre is 1 below the cart and its half height 1.5, so it reaches 2.5 under the cart's
    // origin, deep into the ground at rest. If it were solid the cart would stop at 2.5 instead of
    // 0.5.
    s->size = {1, 3, 1};
    s->isTrigger = true;
    Go(root);
    Steps(200);
    EXPECT_NEAR(root->transform().position().y, 0.5f, 0.02f) << "rests on its solid children";
    EXPECT_NEAR(Quaternion::Angle(root->transform().rotation(), Quaternion::identity()), 0, 0.5f);
    EXPECT_EQ(s->attachedRigidbody(), rb);
    EXPECT_NEAR(s->bounds().center.y, -0.5f, 0.02f) << "the trigger is carried along";
}

// The fatal hit re-parents the blob's visible body under the falling object: colliders deep inside
// it join that body.
TEST_F(BodiesTest, ColliderReparentedDeepUnderABodyJoinsIt) {
    Ground();
    GameObject* mesh = Make("Mesh", {0, 3, 0});
    GameObject* part = Make("Part", {0, 3, 0}, &mesh->transform());
    auto* c = Make("Shell", {0, 3, 0}, &part->transform())->AddComponent<BoxCollider>();
    Go(mesh);
    Rigidbody* falling = DynamicBox("Falling", {5, 3, 0});
    // Holds the body at a height of 3 while the shell is checked without one; it is let go only
    // after the mesh has been attached.
    falling->isKinematic = true;
    Steps(2);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
    mesh->transform().SetParent(&falling->transform());
    falling->isKinematic = false;
    Steps(1);
    EXPECT_EQ(c->attachedRigidbody(), falling);
    Steps(150);
    // The shell had no body of its own and would have stayed at 3; only by joining the falling one
    // does it get down to 0.5.
    EXPECT_NEAR(c->bounds().center.y, 0.5f, 0.05f) << "it fell with the body";
    mesh->transform().SetParent(nullptr);
    Steps(1);
    EXPECT_EQ(c->attachedRigidbody(), nullptr);
}

// Determinism ------------------------------------------------------------------------------------

std::vector<float> RunRandomScene(uint64_t seed) {
    // Physics settings are static, and tests above change the layer matrix; without the reset a
    // run could depend on what was run before it.
    Physics::ResetSettings();
    TempAssets assets;
    EngineOptions o;
    o.assetsDir = assets.root();
    o.dataDir = assets.root() / "data";
    o.seed = seed;
    auto engine = std::make_unique<Engine>(o);
    auto physics = std::make_unique<PhysicsWorld>(*engine);
    // One stream feeds both the scene and the later explosions, so adding, dropping or reordering
    // a draw changes everything that comes after it.
    Random rnd(seed);
    Scene& scene = engine->world().activeScene();
    std::vector<GameObject*> roots;
    GameObject* ground = scene.CreateGameObject("Ground");
    ground->AddComponent<BoxCollider>()->size = {30, 1, 30};
    ground->transform().SetPosition({0, -0.5f, 0});
    roots.push_back(ground);
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 30; ++i) {
        GameObject* go = scene.CreateGameObject(std::string("B").append(std::to_string(i)));
        // Braced lists are evaluated from left to right, so the draws go to x, y and z in a fixed
        // order. As ordinary function arguments their order would be up to the compiler.
        go->transform().SetPosition({rnd.Range(-3.0f, 3.0f), rnd.Range(1.0f, 8.0f), rnd.Range(-3.0f, 3.0f)});
        go->transform().SetRotation(rnd.rotation());
        if (i % 2)
            go->AddComponent<SphereCollider>()->radius = rnd.Range(0.2f, 0.6f);
        else
            go->AddComponent<BoxCollider>()->size = {rnd.Range(0.3f, 1.2f), rnd.Range(0.3f, 1.2f), rnd.Range(0.3f, 1.2f)};
        auto* rb = go->AddComponent<Rigidbody>();
        rb->mass = rnd.Range(0.5f, 3.0f);
        bodies.push_back(rb);
        roots.push_back(go);
    }
    engine->world().StartLifecycle(roots);
    HeadlessDriver driver(*engine);
    driver.onFrame = [&](int64_t frame) {
        // Every 30th frame pushes one body, the next in turn: frame 60 gives 60 / 30 = 2 and so
        // bodies[2]. The remainder keeps the index in range for longer runs.
        if (frame % 30 == 0) bodies[static_cast<size_t>(frame / 30) % bodies.size()]->AddExplosionForce(
                                 200, {rnd.Range(-2.0f, 2.0f), 0, rnd.Range(-2.0f, 2.0f)}, 6);
    };
    driver.RunFrames(240);
    std::vector<float> poses;
    for (Rigidbody* rb : bodies) {
        const Vector3 p = rb->transform().position();
        const Quaternion q = rb->transform().rotation();
        poses.insert(poses.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w});
    }
    // The physics world was built on the engine and is released before it. The body pointers are
    // of no use after this, which is why the poses are copied out first.
    physics.reset();
    engine.reset();
    return poses;
}

TEST(PhysicsDeterminism, SameSceneInputsAndSeedGiveTheSamePoses) {
    const std::vector<float> a = RunRandomScene(7);
    const std::vector<float> b = RunRandomScene(7);
    // Has to stop the test on failure, because memcmp below reads as many floats from b as a
    // holds.
    ASSERT_EQ(a.size(), b.size());
    // Compares bit for bit with no tolerance, so even a difference in the last digit of one float
    // fails.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
    const std::vector<float> c = RunRandomScene(8);
    // Guards against runs that agree only because the seed had no effect. Both runs have 30
    // bodies, so c is as long as a.
    EXPECT_NE(std::memcmp(a.data(), c.data(), a.size() * sizeof(float)), 0) << "the run depends on its seed";
}

} // namespace
