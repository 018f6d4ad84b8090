// Joints: jointed bodies stay in one piece when flung, limits hold, constraints leave cleanly with
// either body or the joint, the rest pose survives kinematic switches, and templates configure them.
#include "PhysicsTestSupport.h"

#include "platform/io/ComponentRegistry.h"
#include "platform/scene/World.h"

#include <cmath>

using namespace eng;
using namespace physicstest;

namespace {

constexpr float kRadToDeg = 180.0f / 3.14159265358979f;

// Gravity is off for the whole fixture, so the bodies move only through the impulses, torques and
// poses a test gives them. Tests that need weight set gravity again in their own body, which runs
// after this constructor.
class JointsTest : public PhysicsFixture {
protected:
    JointsTest() { Physics::SetGravity({}); }

    // Makes an object with a box collider and a rigidbody but does not start it, so a test can
    // still set joints, masses or layers before Start. Angular drag is zeroed so that spin and
    // torque results are not damped.
    Rigidbody* Box(const std::string& name, const Vector3& pos, const Vector3& size = {1, 1, 1}, bool kinematic = false,
                   Transform* parent = nullptr) {
        GameObject* go = Make(name, pos, parent);
        go->AddComponent<BoxCollider>()->size = size;
        auto* rb = go->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->angularDrag = 0;
        return rb;
    }
    // The joint component sits on `own`, so `anchor` and `axis` are in that body's local space.
    // The end on `other` is not passed in: the joint works it out itself and reports it as
    // connectedAnchor(). Call this before Start, so that the joint is set up when its object goes
    // live.
    template <class J>
    J* Tie(Rigidbody* own, Rigidbody* other, const Vector3& anchor, const Vector3& axis) {
        auto* j = own->gameObject().AddComponent<J>();
        j->connectedBody = other;
        j->anchor = anchor;
        j->axis = axis;
        return j;
    }
    void Start(std::initializer_list<Rigidbody*> bodies) {
        for (Rigidbody* rb : bodies) Go(&rb->gameObject());
    }
    // Where the two ends of a joint are now; they coincide while it holds.
    float Gap(const Joint& j) {
        // Both ends are compared in world space. connectedAnchor() is local to the connected body,
        // or already a world point when there is none. A destroyed connected body also reads as
        // null here, so the result means something only while the partner lives or was never set.
        const Vector3 own = j.transform().TransformPoint(j.anchor);
        Rigidbody* other = j.connectedBody.get();
        const Vector3 there = other ? other->transform().TransformPoint(j.connectedAnchor()) : j.connectedAnchor();
        return Vector3::Distance(own, there);
    }
};

// Twist angle of q about a unit axis, in degrees.
float TwistAbout(const Quaternion& q, const Vector3& axis) {
    // Projects the quaternion's vector part onto the axis, which drops any swing and leaves the
    // twist. The axis must have unit length. For 30 degrees, d = sin 15 = 0.259 and w = cos 15 =
    // 0.966, so the half angle is 15 and the result 30.
    const float d = q.x * axis.x + q.y * axis.y + q.z * axis.z;
    float a = 2 * std::atan2(d, q.w) * kRadToDeg;
    // q and -q are the same rotation but give angles a full turn apart. The negated 30 degree case
    // yields -165 * 2 = -330, which the wrap below brings back to 30.
    if (a > 180) a -= 360;
    if (a < -180) a += 360;
    return a;
}

// One piece -------------------------------------------------------------------------------------

// A kinematic body without colliders holds a joint as one with a collider does, and carries it.
TEST_F(JointsTest, ColliderlessKinematicAnchorHoldsLikeOneWithACollider) {
    // Index 0 is the hook with a small sphere collider and serves as the reference, index 1 the
    // bare one. The two rigs stand 5 apart in z, so they never touch and can be compared step by
    // step.
    GameObject* anchors[2];
    Rigidbody* loads[2];
    Joint* joints[2];
    for (int k = 0; k < 2; ++k) {
        const float z = 5.0f * static_cast<float>(k);
        anchors[k] = Make(k ? "Bare" : "Solid", {0, 2, z});
        if (!k) anchors[k]->AddComponent<SphereCollider>()->radius = 0.1f;
        auto* hook = anchors[k]->AddComponent<Rigidbody>();
        hook->isKinematic = true;
        loads[k] = Box(k ? "BareLoad" : "SolidLoad", {0, 1, z}, {0.5f, 0.5f, 0.5f});
        // The load's centre is at y = 1 and its anchor 0.5 above that, so the joint sits at y =
        // 1.5, half a unit below the hook.
        joints[k] = Tie<ConeTwistJoint>(loads[k], hook, {0, 0.5f, 0}, {0, 1, 0});
        Go(anchors[k]);
        Start({loads[k]});
    }
    Steps(30);
    for (int i = 1; i <= 100; ++i) {
        // Moves both hooks through their transforms by 0.04 per step, to x = 4 after 100 steps.
        // The loads get no push of their own, so only the joint can bring them along.
        for (int k = 0; k < 2; ++k) anchors[k]->transform().SetPosition({0.04f * static_cast<float>(i), 2, 5.0f * k});
        Steps(1);
    }
    ASSERT_TRUE(joints[1]->isConnected());
    EXPECT_LT(Gap(*joints[1]), 0.05f) << "the load hangs on";
    EXPECT_NEAR(loads[1]->transform().position().x, 4, 0.3f);
    // Tighter than the check against x = 4: the bare hook has to drag its load just as the solid
    // one does, lag and sway included.
    EXPECT_NEAR(loads[1]->transform().position().x, loads[0]->transform().position().x, 2e-3f);
    EXPECT_NEAR(loads[1]->velocity().x, loads[0]->velocity().x, 2e-2f);
}

// A ragdoll before its fling: bones without colliders, carried by their transforms while kinematic.
// A bone let loose is tied where the bones are now, to a partner that is still kinematic.
TEST_F(JointsTest, BonesCarriedWhileKinematicAreTiedWhereTheyAreWhenOneGoesLoose) {
    GameObject* hipsGo = Make("Hips", {0, 1, 0});
    auto* hips = hipsGo->AddComponent<Rigidbody>();
    hips->isKinematic = true;
    Rigidbody* thigh = Box("Thigh", {0, 0.5f, 0}, {0.2f, 0.5f, 0.2f}, true);
    auto* shape = thigh->GetComponent<BoxCollider>();
    // With its only collider off, the thigh is carried as a bare body just like the hips.
    shape->SetEnabled(false);
    Joint* j = Tie<ConeTwistJoint>(thigh, hips, {0, 0.25f, 0}, {0, -1, 0});
    Go(hipsGo);
    Start({thigh});
    Steps(2);
    for (int i = 1; i <= 20; ++i) {
        // Hips and thigh move by the same amount each step, ending at x = 2, so their relative
        // pose is still the one they started with when the thigh is let loose.
        hipsGo->transform().SetPosition({0.1f * static_cast<float>(i), 1, 0});
        thigh->transform().SetPosition({0.1f * static_cast<float>(i), 0.5f, 0});
        Steps(1);
    }
    // Asks the rigidbody for its position, not the transform, to show that the body itself
    // followed the transform although it has no collider.
    EXPECT_NEAR(Vector3::Distance(hips->position(), {2, 1, 0}), 0, 1e-4f) << hips->position();
    shape->SetEnabled(true);
    // Only the thigh goes loose. If the joint were built from a pose left over from the start, it
    // would drag the thigh back towards x = 0, which the check on x = 2 would catch.
    thigh->isKinematic = false;
    Steps(1);
    ASSERT_TRUE(j->isConnected());
    EXPECT_LT(Gap(*j), 0.02f);
    EXPECT_NEAR(thigh->transform().position().x, 2, 0.02f) << "pulled back to where the hips were";
}

// `name` becomes the suffix of the generated test and is also what a failure prints, so it must be
// unique within the suite and contain only characters that are valid in an identifier.
struct FlingCase {
    const char* name;
    bool hinge;
    Vector3 impulse; // on the lower body, at once
    friend std::ostream& operator<<(std::ostream& os, const FlingCase& c) { return os << c.name; }
};

class FlingTest : public JointsTest, public ::testing::WithParamInterface<FlingCase> {};

TEST_P(FlingTest, JointedBodiesStayInOnePieceAndTumble) {
    // The upper box ends at y = 0.6 and the lower one at y = 0.5. The joint anchor at 0.55 lies in
    // the middle of that gap, so the boxes do not touch at rest.
    Rigidbody* upper = Box("Upper", {0, 1.1f, 0}, {0.6f, 1, 0.4f});
    Rigidbody* lower = Box("Lower", {0, 0, 0}, {0.5f, 1, 0.4f});
    // The casts are needed because the two branches of the conditional have different pointer
    // types; both must become Joint* first.
    Joint* j = GetParam().hinge ? static_cast<Joint*>(Tie<HingeJoint>(lower, upper, {0, 0.55f, 0}, {1, 0, 0}))
                                : static_cast<Joint*>(Tie<ConeTwistJoint>(lower, upper, {0, 0.55f, 0}, {0, 1, 0}));
    Start({upper, lower});
    // The joint ties the bodies in this step. The rest distance, 1.1, is read only afterwards and
    // before the kick.
    Steps(1);
    ASSERT_TRUE(j->isConnected());
    const float rest = Vector3::Distance(upper->transform().position(), lower->transform().position());
    lower->AddForce(GetParam().impulse, ForceMode::Impulse);
    float worstGap = 0, worstStretch = 0;
    const Quaternion before = lower->transform().rotation();
    for (int i = 0; i < 150; ++i) {
        Steps(1);
        worstGap = std::max(worstGap, Gap(*j));
        // Bending brings the centres closer and gives negative values, which the starting value of
        // 0 absorbs. Only growth beyond the rest distance counts as stretch.
        worstStretch = std::max(worstStretch, Vector3::Distance(upper->transform().position(), lower->transform().position()) - rest);
    }
    // A 50 m/s kick on a 1 kg body opens the joint in the first step by a quarter of the bodies'
    // size at most; it closes within a few steps.
    EXPECT_LT(worstGap, 0.3f) << "the ends parted";
    EXPECT_LT(worstStretch, 0.3f);
    EXPECT_LT(Gap(*j), 0.02f) << "the ends come back together";
    // The pair flies on together, and the kick turned it.
    const Vector3 centre = (upper->transform().position() + lower->transform().position()) * 0.5f;
    // The kick's momentum is shared by two 1 kg bodies, so an impulse of 50 moves the centre at
    // about 25 m/s. A limit of 3 after 150 steps only rules out a pair that was stopped or held in
    // place.
    EXPECT_GT(centre.magnitude(), 3.0f);
    EXPECT_GT(Quaternion::Angle(before, lower->transform().rotation()), 10.0f);
}

// The hinge turns about x, so its cases load it across the axis, along the axis, where it cannot
// give way by turning, and mostly downwards, straight away from the upper body.
INSTANTIATE_TEST_SUITE_P(Kicks, FlingTest,
                         ::testing::Values(FlingCase{"ConeSideways", false, {50, 0, 0}},
                                           FlingCase{"ConeForwardUp", false, {0, 30, 50}},
                                           FlingCase{"ConeDiagonal", false, {-35, -20, 35}},
                                           FlingCase{"HingeAcross", true, {0, 0, 50}},
                                           FlingCase{"HingeAlongAxis", true, {50, 0, 0}},
                                           FlingCase{"HingeDown", true, {0, -60, 10}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Collision between tied bodies -------------------------------------------------------------------

struct TiedCase {
    const char* name;
    bool firstCollides, secondCollides; // enableCollision of the two joints to the middle body
    bool dropSecond;                    // the second joint goes once the pair is at rest
    bool startApart;                    // the second body is moved onto the first as its joint goes
    // Whether the first body has reported a hit with the second by the end of the run.
    bool expectHit;
    friend std::ostream& operator<<(std::ostream& os, const TiedCase& c) { return os << c.name; }
};

class TiedCollisionTest : public JointsTest, public ::testing::WithParamInterface<TiedCase> {};

// Two bodies hang from one middle body, overlapping each other: they collide only when something
// lets them, a joint with collision on or no joint between their chains at all.
TEST_P(TiedCollisionTest, BodiesTiedThroughAThirdCollideOnlyWhenAJointAllowsIt) {
    const TiedCase& p = GetParam();
    Rigidbody* middle = Box("Middle", {0, 0, 0});
    Rigidbody* first = Box("First", {0, 1.05f, 0});
    // Both are unit boxes, so an offset of 0.2 makes them overlap by 0.8 in x, while 3 keeps them
    // clear of each other. Their undersides at y = 0.55 stay 0.05 above the middle body's top.
    Rigidbody* second = Box("Second", {p.startApart ? 3.0f : 0.2f, 1.05f, 0});
    Joint* a = Tie<ConeTwistJoint>(first, middle, {0, -0.5f, 0}, {0, 1, 0});
    Joint* b = Tie<ConeTwistJoint>(second, middle, {0, -0.5f, 0}, {0, 1, 0});
    // Set before Start, so that the joints never tie the bodies with another collision setting.
    a->enableCollision = p.firstCollides;
    b->enableCollision = p.secondCollides;
    auto* seen = first->gameObject().AddComponent<Recorder>();
    Start({middle, first, second});
    Steps(10);
    ASSERT_TRUE(a->isConnected() && b->isConnected());
    if (p.dropSecond) {
        // Makes sure that a hit counted at the end can only come from the time after the joint
        // went.
        EXPECT_EQ(seen->Count("hit:Second"), 0);
        // The move and the disabling happen with no step between them. The joint therefore never
        // pulls on the moved body, and the new overlap and the end of the tie reach the physics in
        // the same step.
        if (p.startApart) second->transform().SetPosition({0.2f, 1.05f, 0});
        b->SetEnabled(false);
        Steps(10);
    }
    EXPECT_EQ(seen->Count("hit:Second") > 0, p.expectHit);
    if (!p.firstCollides) {
        EXPECT_EQ(seen->Count("hit:Middle"), 0) << "a joint without collision keeps its own two bodies apart";
    }
}

// In the second row one of the two joints allows collision, and that alone is enough for the first
// and second bodies to hit each other.
INSTANTIATE_TEST_SUITE_P(Chains, TiedCollisionTest,
                         ::testing::Values(TiedCase{"BothJointsWithoutCollision", false, false, false, false, false},
                                           TiedCase{"OneJointWithCollision", true, false, false, false, true},
                                           TiedCase{"SecondJointGoes", false, false, true, false, true},
                                           TiedCase{"SecondJointGoesAsItIsMovedOn", false, false, true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Limits ----------------------------------------------------------------------------------------

struct ConeLimitCase {
    const char* name;
    // Degrees to either side of the rest pose. swing1 bounds turning about the joint frame's z,
    // which is world x here, and swing2 turning about the frame's y, world z. So a torque of {0,
    // 0, 3} has to stop at swing2.
    float swing1, swing2, twist;
    Vector3 torque;    // world, on the hanging body
    float expectSwing; // the swing limit in the torque's direction (degrees), or -1 for a twist
    float expectTwist;
    friend std::ostream& operator<<(std::ostream& os, const ConeLimitCase& c) { return os << c.name; }
};

class ConeLimitTest : public JointsTest, public ::testing::WithParamInterface<ConeLimitCase> {};

// A body hangs below a fixed one from a cone-twist joint along the vertical. Its frame: x is the
// axis (up), y the local forward, z = x cross y, the world's +x.
TEST_P(ConeLimitTest, SwingAndTwistStayWithinTheirSpans) {
    const ConeLimitCase& p = GetParam();
    // Kinematic, so the torque on the arm cannot move the other end of the joint and the world
    // rotation of the arm equals its angle against the limits.
    Rigidbody* top = Box("Top", {0, 1, 0}, {1, 1, 1}, true);
    Rigidbody* arm = Box("Arm", {0, -0.1f, 0}, {0.3f, 1, 0.3f});
    auto* j = Tie<ConeTwistJoint>(arm, top, {0, 0.5f, 0}, {0, 1, 0});
    j->swingSpan1 = p.swing1;
    j->swingSpan2 = p.swing2;
    j->twistSpan = p.twist;
    Start({top, arm});
    float maxSwing = 0, maxTwist = 0;
    for (int i = 0; i < 200; ++i) {
        // Applied again before every step, so the arm is pressed against its limit for the whole
        // run and not just thrown at it once.
        arm->AddTorque(p.torque);
        Steps(1);
        const Quaternion q = arm->transform().rotation();
        // The angle between the arm's up and the world's up leaves out twist. Rounding can push
        // the dot product just past 1, where acos gives NaN; std::max would then drop that sample
        // without a sign, hence the clamp.
        const float swing = std::acos(std::clamp(Vector3::Dot(q * Vector3::up(), Vector3::up()), -1.0f, 1.0f)) * kRadToDeg;
        maxSwing = std::max(maxSwing, swing);
        // Swing and twist are both kept as sizes without sign, so the cases with a reversed torque
        // share the same positive expectations.
        maxTwist = std::max(maxTwist, std::fabs(TwistAbout(q, Vector3::up())));
    }
    EXPECT_LT(Gap(*j), 0.05f);
    // A swing case must come within 5 degrees of its span from either side: with a span of 60, the
    // largest swing has to lie between 55 and 65. Its twist is only bounded from above.
    if (p.expectSwing >= 0) {
        EXPECT_LE(maxSwing, p.expectSwing + 5) << "beyond the span";
        EXPECT_GE(maxSwing, p.expectSwing - 5) << "stopped short of the span";
    } else {
        // A torque about the vertical must not turn into swing.
        EXPECT_LE(maxSwing, 5.0f);
    }
    EXPECT_LE(maxTwist, p.expectTwist + 5);
    if (p.expectSwing < 0) {
        EXPECT_GE(maxTwist, p.expectTwist - 5);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spans, ConeLimitTest,
    ::testing::Values(ConeLimitCase{"Swing1AboutFrameZ", 30, 60, 20, {3, 0, 0}, 30, 20},
                      ConeLimitCase{"Swing2AboutFrameY", 30, 60, 20, {0, 0, 3}, 60, 20},
                      ConeLimitCase{"Swing2Backwards", 30, 60, 20, {0, 0, -3}, 60, 20},
                      ConeLimitCase{"NarrowCone", 10, 10, 5, {-3, 0, 0}, 10, 5},
                      ConeLimitCase{"Twist", 30, 30, 25, {0, 0.3f, 0}, -1, 25},
                      ConeLimitCase{"TwistOtherWay", 30, 30, 40, {0, -0.3f, 0}, -1, 40}),
    [](const auto& info) { return std::string(info.param.name); });

struct HingeLimitCase {
    const char* name;
    bool useLimits;
    // Degrees, in either order: the SwappedLimits row passes 40 and -40 and expects the range -40
    // to 40.
    float lower, upper;
    float torque; // about the hinge axis (world z)
    float expectMin, expectMax; // the angle range the hanging body must stay in
    // The sign tells which end is tested: above zero the highest angle must reach it, otherwise
    // the lowest must get down to it.
    float reach;                // an angle it must get to
    friend std::ostream& operator<<(std::ostream& os, const HingeLimitCase& c) { return os << c.name; }
};

class HingeLimitTest : public JointsTest, public ::testing::WithParamInterface<HingeLimitCase> {};

TEST_P(HingeLimitTest, AngleStaysWithinTheLimits) {
    const HingeLimitCase& p = GetParam();
    Rigidbody* top = Box("Top", {0, 1, 0}, {1, 1, 1}, true);
    Rigidbody* shin = Box("Shin", {0, -0.1f, 0}, {0.3f, 1, 0.3f});
    auto* j = Tie<HingeJoint>(shin, top, {0, 0.5f, 0}, {0, 0, 1});
    j->useLimits = p.useLimits;
    j->lowerAngle = p.lower;
    j->upperAngle = p.upper;
    Start({top, shin});
    // lo and hi start at the rest angle 0, so the range they span always contains it.
    float lo = 0, hi = 0, wobble = 0;
    for (int i = 0; i < 150; ++i) {
        shin->AddTorque({0, 0, p.torque});
        Steps(1);
        const Quaternion q = shin->transform().rotation();
        const float a = TwistAbout(q, Vector3::forward());
        lo = std::min(lo, a);
        hi = std::max(hi, a);
        // Turning about the hinge leaves the body's forward, which is the hinge axis, where it is.
        // Any angle it makes with the world's forward is tilt the hinge should have prevented.
        wobble = std::max(wobble, Vector3::Angle(q * Vector3::forward(), Vector3::forward()));
    }
    EXPECT_GE(lo, p.expectMin - 4);
    EXPECT_LE(hi, p.expectMax + 4);
    // For the row Upper, hi must end between 46 and 54. KneeBendsOneWay has a reach of zero, which
    // lo meets from the start; its real demand is the check on expectMin, that the knee bends back
    // by no more than 4 degrees.
    EXPECT_TRUE(p.reach > 0 ? hi >= p.reach : lo <= p.reach) << "range reached " << lo << " to " << hi;
    EXPECT_LT(wobble, 2.0f) << "a hinge turns about its axis only";
    EXPECT_LT(Gap(*j), 0.05f);
}

// The row Free gives limits of -10 and 10 but turns them off. Reaching 100 shows that they are
// ignored, and as TwistAbout wraps at 180, its range of -180 to 180 holds for any turn.
INSTANTIATE_TEST_SUITE_P(Limits, HingeLimitTest,
                         ::testing::Values(HingeLimitCase{"Upper", true, -20, 50, 2, -20, 50, 46},
                                           HingeLimitCase{"Lower", true, -20, 50, -2, -20, 50, -16},
                                           HingeLimitCase{"KneeBendsOneWay", true, 0, 120, -2, 0, 120, -0.0f},
                                           HingeLimitCase{"SwappedLimits", true, 40, -40, 2, -40, 40, 36},
                                           HingeLimitCase{"Free", false, -10, 10, 2, -180, 180, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lifecycle -------------------------------------------------------------------------------------

enum class After { OneFliesFree, OwnGone, BothFollowTransforms };

// `act` is run once the joint is connected and ends the tie in its own way. `after` selects the
// checks that still make sense, since some cases leave no `own` to look at.
struct LifeCase {
    const char* name;
    std::function<void(JointsTest&, Rigidbody& own, Rigidbody& other, Joint& j)> act;
    After after;
    friend std::ostream& operator<<(std::ostream& os, const LifeCase& c) { return os << c.name; }
};

class JointLifeTest : public JointsTest, public ::testing::WithParamInterface<LifeCase> {
public:
    using JointsTest::engine;
};

// After the joint or a body goes, nothing holds the remaining body: it flies straight on.
TEST_P(JointLifeTest, ConstraintLeavesWithEitherSideAndTheWorldGoesOn) {
    Rigidbody* other = Box("Other", {0, 1.1f, 0});
    Rigidbody* own = Box("Own", {0, 0, 0});
    auto* j = Tie<ConeTwistJoint>(own, other, {0, 0.55f, 0}, {0, 1, 0});
    // Taken while the object exists. In the OwnGone case `own` may dangle later, and the id is the
    // only thing left to ask about it.
    const ObjectId ownId = own->gameObject().id();
    Start({other, own});
    Steps(2);
    ASSERT_EQ(physics->stats().connectedJoints, 1);
    GetParam().act(*this, *own, *other, *j);
    // Destroy is deferred, and changes to components or flags are seen by the physics when it
    // steps, so the stats are read only after some steps.
    Steps(2);
    EXPECT_EQ(physics->stats().connectedJoints, 0);
    if (GetParam().after == After::OwnGone) {
        Steps(20);
        EXPECT_FALSE(Object::IsAlive(ownId));
        return;
    }
    if (GetParam().after == After::BothFollowTransforms) {
        // With both bodies kinematic the transform is in charge. The exact comparison shows that
        // neither the joint nor the simulation writes the pose back.
        own->transform().SetPosition({0, -3, 0});
        Steps(2);
        EXPECT_TRUE(own->transform().position() == Vector3(0, -3, 0));
        EXPECT_EQ(physics->stats().connectedJoints, 0);
        return;
    }
    // The own body is the free one unless the case disabled it; then the partner has to fly. The
    // OwnGone case has returned above, so `own` can still be read here.
    Rigidbody* free = own->enabled() ? own : other;
    free->SetVelocity({0, 0, 4});
    free->SetAngularVelocity({});
    Steps(1);
    const Vector3 at = free->transform().position();
    Steps(25);
    // 25 steps of 0.02 s at 4 m/s make 2.0. A joint still in place would make the body drag or
    // circle its partner and miss that distance.
    EXPECT_NEAR(free->transform().position().z - at.z, 2.0f, 0.05f) << "it moves as a free body";
}

INSTANTIATE_TEST_SUITE_P(
    Ends, JointLifeTest,
    ::testing::Values(
        LifeCase{"ConnectedObjectDestroyed",
                 [](JointsTest&, Rigidbody&, Rigidbody& o, Joint&) { World::Current().Destroy(&o.gameObject()); }, After::OneFliesFree},
        LifeCase{"ConnectedObjectDestroyedImmediately",
                 [](JointsTest&, Rigidbody&, Rigidbody& o, Joint&) { World::Current().DestroyImmediate(&o.gameObject()); },
                 After::OneFliesFree},
        LifeCase{"ConnectedBodyComponentDestroyed",
                 [](JointsTest&, Rigidbody&, Rigidbody& o, Joint&) { World::Current().Destroy(&o); }, After::OneFliesFree},
        LifeCase{"ConnectedObjectDeactivated", [](JointsTest&, Rigidbody&, Rigidbody& o, Joint&) { o.gameObject().SetActive(false); },
                 After::OneFliesFree},
        LifeCase{"ConnectedBodyDisabled", [](JointsTest&, Rigidbody&, Rigidbody& o, Joint&) { o.SetEnabled(false); }, After::OneFliesFree},
        LifeCase{"OwnBodyDisabled", [](JointsTest&, Rigidbody& r, Rigidbody&, Joint&) { r.SetEnabled(false); }, After::OneFliesFree},
        LifeCase{"OwnObjectDestroyed", [](JointsTest&, Rigidbody& r, Rigidbody&, Joint&) { World::Current().Destroy(&r.gameObject()); },
                 After::OwnGone},
        LifeCase{"JointDisabled", [](JointsTest&, Rigidbody&, Rigidbody&, Joint& j) { j.SetEnabled(false); }, After::OneFliesFree},
        LifeCase{"JointDestroyed", [](JointsTest&, Rigidbody&, Rigidbody&, Joint& j) { World::Current().Destroy(&j); }, After::OneFliesFree},
        LifeCase{"BothMadeKinematic",
                 [](JointsTest&, Rigidbody& r, Rigidbody& o, Joint&) { r.isKinematic = o.isKinematic = true; },
                 After::BothFollowTransforms}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JointsTest, ADestroyedWorldLeavesJointsUnhooked) {
    Rigidbody* other = Box("Other", {0, 1.1f, 0});
    Rigidbody* own = Box("Own", {0, 0, 0});
    auto* j = Tie<HingeJoint>(own, other, {0, 0.55f, 0}, {1, 0, 0});
    Start({other, own});
    Steps(1);
    ASSERT_TRUE(j->isConnected());
    // The physics world goes first, while joint and bodies live on. The joint has to report that
    // it is unhooked and must not reach back into the old world when its object is destroyed
    // below.
    physics.reset();
    EXPECT_FALSE(j->isConnected());
    World::Current().Destroy(&own->gameObject());
    Steps(1);
    physics = std::make_unique<PhysicsWorld>(*engine);
    Steps(1);
    // The only joint went with its object while there was no physics world, so the new one must
    // not find it, although the other body is still there.
    EXPECT_EQ(physics->stats().joints, 0);
}

// Disabled and enabled again (or switched kinematic and back), the joint ties the bodies at the
// pose they had when it first tied them, not where they were moved meanwhile.
TEST_F(JointsTest, RestPoseSurvivesKinematicSwitchesAndReEnabling) {
    Rigidbody* torso = Box("Torso", {0, 1.1f, 0}, {1, 1, 1}, true);
    Rigidbody* leg = Box("Leg", {0, 0, 0}, {0.4f, 1, 0.4f}, true);
    auto* j = Tie<ConeTwistJoint>(leg, torso, {0, 0.55f, 0}, {0, 1, 0});
    Start({torso, leg});
    Steps(1);
    // `joints` counts the joint the world knows about; it gets a constraint, and counts as
    // connected, only when at least one of its bodies is not kinematic.
    EXPECT_EQ(physics->stats().joints, 1);
    EXPECT_FALSE(j->isConnected()) << "two kinematic bodies are left to their transforms";
    // The rest anchor is already fixed at this point, without any constraint. The leg's anchor is
    // at y = 0.55 and the torso at 1.1, so it is (0, -0.55, 0) in torso space.
    const Vector3 restAnchor = j->connectedAnchor();
    // Animated apart while kinematic.
    leg->transform().SetPosition({0.5f, -0.4f, 0.2f});
    leg->transform().SetRotation(Quaternion::Euler(0, 0, 30));
    Steps(1);
    EXPECT_TRUE(j->connectedAnchor() == restAnchor);
    // The torso stays kinematic, so closing the gap can only mean that the leg moves back to it.
    leg->isKinematic = false;
    Steps(60);
    EXPECT_TRUE(j->isConnected());
    EXPECT_LT(Gap(*j), 0.02f) << "pulled back to the rest anchor";
    j->SetEnabled(false);
    leg->transform().SetPosition({3, 0, 0});
    // A step with the joint off lets the constraint go before it is enabled again, with the leg
    // now 3 units to the side.
    Steps(1);
    j->SetEnabled(true);
    Steps(80);
    EXPECT_LT(Gap(*j), 0.05f);
    EXPECT_LT(Vector3::Angle(leg->transform().up(), Vector3::up()), j->swingSpan1 + 5) << "back inside its cone";
}

TEST_F(JointsTest, WithoutAConnectedBodyTheJointHoldsAWorldPoint) {
    Physics::SetGravity({0, -9.81f, 0});
    Rigidbody* bob = Box("Bob", {1, 2, 0}, {0.3f, 0.3f, 0.3f});
    // Added directly and not through Tie, so that connectedBody is never assigned.
    auto* j = bob->gameObject().AddComponent<HingeJoint>();
    j->anchor = {-1, 0, 0}; // the pivot at the world origin plus (0, 2, 0)
    j->axis = {0, 0, 1};
    j->useLimits = false;
    Start({bob});
    Steps(1);
    EXPECT_NEAR(Vector3::Distance(j->connectedAnchor(), {0, 2, 0}), 0, 1e-4f);
    float lowest = 10;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        lowest = std::min(lowest, bob->transform().position().y);
        // Checked after every step: the bob hangs on a rigid arm of length 1, so it must stay on a
        // circle about the pivot, neither stretching nor cutting across.
        EXPECT_NEAR(Vector3::Distance(bob->transform().position(), {0, 2, 0}), 1, 0.03f);
    }
    // The lowest point of the circle is y = 2 - 1 = 1, so the bob has to come within 0.1 of it.
    EXPECT_LT(lowest, 1.1f) << "it swung down";
}

TEST_F(JointsTest, AConnectedBodyThatIsGoneNeverFallsBackToTheWorld) {
    Rigidbody* other = Box("Other", {0, 1.1f, 0});
    Rigidbody* own = Box("Own", {0, 0, 0});
    auto* j = Tie<ConeTwistJoint>(own, other, {0, 0.55f, 0}, {0, 1, 0});
    Start({other, own});
    Steps(1);
    World::Current().Destroy(&other->gameObject());
    Steps(1);
    // The handle now reads null, just as for a joint that never had a partner. The joint must
    // still tell the two apart and not tie the body to a world point.
    ASSERT_EQ(j->connectedBody.get(), nullptr);
    own->SetVelocity({5, 0, 0});
    Steps(10);
    EXPECT_FALSE(j->isConnected());
    // Ten steps of 0.02 s at 5 m/s carry a free body to about x = 1; a body held at a point in the
    // world would not get there.
    EXPECT_GT(own->transform().position().x, 0.9f);
}

// Ragdoll bones sit in a hierarchy; the joints tie each bone to its parent bone.
TEST_F(JointsTest, NestedBonesFlungTogetherStayInOnePiece) {
    Physics::SetGravity({0, -9.81f, 0});
    StaticBox("Ground", {0, -0.5f, 0}, {100, 1, 100});
    Rigidbody* hips = Box("Hips", {0, 1, 0}, {0.5f, 0.3f, 0.3f}, true);
    Rigidbody* chest = Box("Chest", {0, 1.45f, 0}, {0.5f, 0.5f, 0.3f}, true, &hips->transform());
    Rigidbody* head = Box("Head", {0, 1.9f, 0}, {0.3f, 0.3f, 0.3f}, true, &chest->transform());
    Rigidbody* thigh = Box("Thigh", {0.15f, 0.6f, 0}, {0.18f, 0.5f, 0.18f}, true, &hips->transform());
    Rigidbody* shin = Box("Shin", {0.15f, 0.1f, 0}, {0.16f, 0.5f, 0.16f}, true, &thigh->transform());
    // Four joints tie the five bones, each sitting on the child bone and naming its parent.
    // Because the transforms are nested as well, a parent's new pose also moves its children's
    // transforms; a bone carried twice that way would show up in Gap.
    std::vector<Joint*> joints = {Tie<ConeTwistJoint>(chest, hips, {0, -0.25f, 0}, {0, 1, 0}),
                                  Tie<ConeTwistJoint>(head, chest, {0, -0.15f, 0}, {0, 1, 0}),
                                  Tie<ConeTwistJoint>(thigh, hips, {0, 0.25f, 0}, {0, -1, 0}),
                                  Tie<HingeJoint>(shin, thigh, {0, 0.25f, 0}, {1, 0, 0})};
    hips->mass = chest->mass = 3;
    head->mass = thigh->mass = shin->mass = 1.5f;
    for (Rigidbody* rb : {hips, chest, head, thigh, shin}) rb->gameObject().SetLayer(Physics::kLooseBodiesLayer);
    Start({hips, chest, head, thigh, shin});
    Steps(2);
    EXPECT_EQ(physics->stats().connectedJoints, 0);
    // All bones are let loose before the next step, so none is simulated against a partner that is
    // still kinematic.
    for (Rigidbody* rb : {hips, chest, head, thigh, shin}) rb->isKinematic = false;
    // Chest and head are pushed forward while hips, thigh and shin go up, which strains the joints
    // between them. The masses make the speeds differ too: 50 / 3 is about 17 m/s for the chest,
    // 50 / 1.5 about 33 for the head.
    chest->AddForce(Vector3{0, 0, 50}, ForceMode::Impulse);
    head->AddForce(Vector3{0, 0, 50}, ForceMode::Impulse);
    hips->AddForce(Vector3{0, 60, 0}, ForceMode::Impulse);
    thigh->AddForce(Vector3{0, 60, 0}, ForceMode::Impulse);
    shin->AddForce(Vector3{0, 60, 0}, ForceMode::Impulse);
    float worst = 0;
    for (int i = 0; i < 200; ++i) {
        Steps(1);
        for (Joint* j : joints) {
            worst = std::max(worst, Gap(*j));
        }
    }
    EXPECT_EQ(physics->stats().connectedJoints, 4);
    // The joints may open for a moment under the kicks and on landing, but at the end each one has
    // to be closed to within 0.03.
    EXPECT_LT(worst, 0.25f);
    for (Joint* j : joints) EXPECT_LT(Gap(*j), 0.03f) << j->gameObject().name();
    EXPECT_GT(head->transform().position().z, 2.0f) << "flung forward";
}

// Templates -------------------------------------------------------------------------------------

TEST_F(JointsTest, JointsLoadFromSceneFilesByName) {
    // The loader finds components by the names in the "type" fields, so the physics types must be
    // registered before the document is loaded.
    RegisterPhysicsComponents(ComponentRegistry::Global());
    std::string error;
    ASSERT_TRUE(engine->LoadSceneDocument(nlohmann::json::parse(R"({"objects": [
        {"name": "Torso", "pos": [0, 1, 0], "components": [
            {"type": "Rigidbody", "isKinematic": true}, {"type": "BoxCollider", "size": [1, 1, 0.5]}],
         "children": [
            {"name": "Arm", "pos": [0.7, 0, 0], "components": [
                {"type": "Rigidbody"}, {"type": "CapsuleCollider", "radius": 0.1, "height": 0.8, "direction": 0},
                {"type": "ConeTwistJoint", "connectedBody": "Torso", "anchor": [-0.3, 0, 0], "axis": [1, 0, 0],
                 "swingSpan1": 70, "swingSpan2": 50, "twistSpan": 15, "enableCollision": true}],
             "children": [
                {"name": "Forearm", "pos": [0.7, 0, 0], "components": [
                    {"type": "Rigidbody"}, {"type": "CapsuleCollider", "radius": 0.1, "height": 0.8, "direction": 0},
                    {"type": "HingeJoint", "connectedBody": "Torso/Arm", "anchor": [-0.35, 0, 0], "axis": [0, 1, 0],
                     "useLimits": true, "lowerAngle": -5, "upperAngle": 140}]}]}]}]})"),
                                          "scenes/ragdoll.json", "ragdoll", &error))
        << error;
    GameObject* arm = engine->world().Find("Torso/Arm");
    GameObject* forearm = engine->world().Find("Torso/Arm/Forearm");
    ASSERT_TRUE(arm && forearm);
    auto* cone = arm->GetComponent<ConeTwistJoint>();
    auto* hinge = forearm->GetComponent<HingeJoint>();
    ASSERT_TRUE(cone && hinge);
    // connectedBody is written as an object path in the document and has to arrive as the
    // Rigidbody on that object, also for the nested path "Torso/Arm".
    EXPECT_EQ(cone->connectedBody.get(), engine->world().Find("Torso")->GetComponent<Rigidbody>());
    EXPECT_EQ(hinge->connectedBody.get(), arm->GetComponent<Rigidbody>());
    EXPECT_FLOAT_EQ(cone->swingSpan1, 70);
    EXPECT_FLOAT_EQ(cone->swingSpan2, 50);
    EXPECT_FLOAT_EQ(cone->twistSpan, 15);
    EXPECT_TRUE(cone->enableCollision);
    EXPECT_TRUE(cone->anchor == Vector3(-0.3f, 0, 0));
    EXPECT_TRUE(hinge->axis == Vector3(0, 1, 0));
    EXPECT_FLOAT_EQ(hinge->lowerAngle, -5);
    EXPECT_FLOAT_EQ(hinge->upperAngle, 140);
    Steps(1);
    EXPECT_TRUE(cone->isConnected());
    EXPECT_TRUE(hinge->isConnected());
    // The arm sits 0.7 from the torso and its anchor is 0.3 back towards it, so the tie lies at x
    // = 0.4 in torso space.
    EXPECT_NEAR(Vector3::Distance(cone->connectedAnchor(), {0.4f, 0, 0}), 0, 1e-4f);
}

} // namespace
