// Trigger and collision callbacks: who gets them, once per contact, no tunnelling, and callbacks
// that change the world under the dispatch.
#include "platform/physics/PhysicsInternal.h"
#include "PhysicsTestSupport.h"

#include <random>

using namespace eng;
using namespace physicstest;

namespace {

// Appends what each recorder heard since the last call, as "step object event", recorder by recorder.
void LogNewEvents(int step, const std::vector<Recorder*>& recorders, std::vector<size_t>& seen,
                  std::vector<std::string>& log) {
    for (size_t i = 0; i < recorders.size(); ++i)
        for (; seen[i] < recorders[i]->events.size(); ++seen[i])
            log.push_back(std::to_string(step) + " " + recorders[i]->gameObject().name() + " " +
                          recorders[i]->events[seen[i]]);
}

// Checks which callbacks colliders deliver, to whom and in what order, by comparing the text log
// of Recorder components ("enter:Name", "exit:Name", "hit:Name") with the expected list. A typical
// test places objects apart, moves one by its transform, its velocity or MovePosition, runs a few
// steps and reads the logs of both sides. Comparing whole lists catches repeated and misplaced
// events as well as absent ones. Some tests hook a handler into a Recorder to disable, destroy or
// create objects while contacts are being reported.
class ContactsTest : public PhysicsFixture {
protected:
    // A kinematic trigger box carried by its own body, as the player's collider is.
    GameObject* Mover(const std::string& name, const Vector3& pos, const Vector3& size) {
        GameObject* go = Make(name, pos);
        auto* c = go->AddComponent<BoxCollider>();
        c->size = size;
        c->isTrigger = true;
        // The components go on before Go, so the object enters the world as a kinematic trigger
        // from the start and not as a static solid.
        go->AddComponent<Rigidbody>()->isKinematic = true;
        go->AddComponent<Recorder>();
        return Go(go);
    }
    // Dereferences the result unchecked, so the object must exist and carry a Recorder.
    static Recorder& Rec(GameObject* go) { return *go->GetComponent<Recorder>(); }
};

TEST_F(ContactsTest, TriggerEnterAndExitOncePerContactOnBothSides) {
    // The gate fills z from 4.75 to 5.25 and the player reaches 0.5 to either side: at 1 they are
    // apart, and at 4.8, 5 and 5.2 they overlap.
    GameObject* gate = StaticBox("Gate", {0, 0, 5}, {2, 2, 0.5f});
    gate->AddComponent<Recorder>();
    GameObject* player = Mover("Player", {0, 0, 0}, {1, 1, 1});
    auto moveTo = [&](float z) {
        player->transform().SetPosition({0, 0, z});
        // Ten steps per position, so an enter repeated on each step of a lasting contact would
        // show up in the log.
        Steps(10);
    };
    moveTo(1);
    EXPECT_TRUE(Rec(gate).events.empty());
    moveTo(5);
    // Shifts within the overlap; neither may add an event.
    moveTo(5.2f);
    moveTo(4.8f);
    moveTo(1);
    moveTo(5);
    const std::vector<std::string> both = {"enter:Player", "exit:Player", "enter:Player"};
    EXPECT_EQ(Rec(gate).events, both);
    EXPECT_EQ(Rec(player).events, (std::vector<std::string>{"enter:Gate", "exit:Gate", "enter:Gate"}));
}

TEST_F(ContactsTest, CollisionEnterOnceWithContactsSeenFromEachSide) {
    GameObject* ground = Ground();
    ground->AddComponent<Recorder>();
    // The object named Ball is a box. It starts with its bottom at 2.5, which is the height of its
    // fall.
    Rigidbody* ball = DynamicBox("Ball", {0, 3, 0});
    ball->gameObject().AddComponent<Recorder>();
    Steps(300);
    Recorder& b = Rec(&ball->gameObject());
    Recorder& g = Rec(ground);
    // These stop the test when they fail, because the first recorded collision is read right after
    // them.
    ASSERT_EQ(b.events, std::vector<std::string>{"hit:Ground"}) << "resting keeps one contact";
    ASSERT_EQ(g.events, std::vector<std::string>{"hit:Ball"});
    const Collision& seenByBall = b.collisions[0];
    EXPECT_EQ(seenByBall.collider.get(), ground->GetComponent<BoxCollider>());
    // The ground has no Rigidbody, so the field is null on this side, while the ground sees the
    // falling body in it.
    EXPECT_EQ(seenByBall.rigidbody.get(), nullptr);
    ASSERT_GT(seenByBall.contactCount(), 0);
    // The normal points towards the one who receives the callback: up for the falling box, and
    // down for the ground.
    EXPECT_NEAR(seenByBall.GetContact(0).normal.y, 1, 1e-3f);
    // At about 7 units per second a step covers 0.14, which is how deep the box can be when the
    // contact is first seen.
    EXPECT_NEAR(seenByBall.GetContact(0).point.y, 0, 0.15f) << "where it struck, give or take one step of penetration";
    EXPECT_LE(std::fabs(seenByBall.GetContact(0).point.x), 0.5f);
    // Fell about 2.5 units: the ground comes at it at about sqrt(2 g h).
    EXPECT_NEAR(seenByBall.relativeVelocity.y, std::sqrt(2 * 9.81f * 2.5f), 0.5f);
    EXPECT_GT(seenByBall.impulse.y, 0);
    const Collision& seenByGround = g.collisions[0];
    EXPECT_EQ(seenByGround.rigidbody.get(), ball);
    EXPECT_NEAR(seenByGround.GetContact(0).normal.y, -1, 1e-3f);
    EXPECT_NEAR(seenByGround.relativeVelocity.y, -seenByBall.relativeVelocity.y, 1e-4f);
}

// Which pairs report at all ---------------------------------------------------------------------

struct RuleCase {
    const char* name;
    // The kinematic flag has a meaning only together with the body flag; without a body it is not
    // looked at.
    bool aTrigger, aBody, aKinematic; // A moves onto B
    bool bTrigger, bBody, bKinematic;
    bool ignoreLayers;
    // Tested by its first character, so an empty text stands for an empty list and null is not
    // allowed.
    const char* expectedOnB; // the one event B sees, or "" for none
    friend std::ostream& operator<<(std::ostream& os, const RuleCase& c) { return os << c.name; }
};

class RuleTest : public ContactsTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(RuleTest, ReportsOnlyPairsThatMayTouch) {
    const RuleCase& c = GetParam();
    // Both objects are made the same way and differ in flags and layer alone. Gravity is off, so a
    // dynamic one stays in line with the other.
    auto build = [&](const char* name, const Vector3& pos, bool trigger, bool body, bool kinematic, int layer) {
        GameObject* go = Make(name, pos);
        go->AddComponent<BoxCollider>()->isTrigger = trigger;
        if (body) {
            auto* rb = go->AddComponent<Rigidbody>();
            rb->isKinematic = kinematic;
            rb->useGravity = false;
        }
        go->AddComponent<Recorder>();
        go->SetLayer(layer);
        return Go(go);
    };
    // Done before the objects exist. They always get layers 8 and 9, so the cases without this
    // call also show that the two layers normally meet.
    if (c.ignoreLayers) Physics::IgnoreLayerCollision(8, 9);
    GameObject* a = build("A", {0, 0, -3}, c.aTrigger, c.aBody, c.aKinematic, 8);
    GameObject* b = build("B", {0, 0, 0}, c.bTrigger, c.bBody, c.bKinematic, 9);
    Steps(2);
    // A dynamic A is given a speed: the gap of 2 closes after 0.4 s, 20 of the 30 steps. Any other
    // A is placed directly, overlapping B by half.
    if (c.aBody && !c.aKinematic)
        a->GetComponent<Rigidbody>()->SetVelocity({0, 0, 5});
    else
        a->transform().SetPosition({0, 0, -0.5f});
    Steps(30);
    const std::vector<std::string> expected = *c.expectedOnB ? std::vector<std::string>{c.expectedOnB}
                                                              : std::vector<std::string>{};
    const auto& seen = Rec(b).events;
    // Stops the test if the list is too short, since the next line takes that many entries from
    // its front.
    ASSERT_GE(seen.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + static_cast<long>(expected.size())), expected);
    if (expected.empty()) {
        EXPECT_TRUE(Rec(a).events.empty());
    }
}

// The cases spell out the rules: a trigger pair reports when at least one side has a body, even a
// kinematic one, while a solid pair needs a dynamic body. A pair with no body at all stays silent,
// and so does one whose layers are ignored.
INSTANTIATE_TEST_SUITE_P(
    Pairs, RuleTest,
    ::testing::Values(RuleCase{"KinematicTriggerMeetsStatic", true, true, true, false, false, false, false, "enter:A"},
                      RuleCase{"DynamicMeetsStaticTrigger", false, true, false, true, false, false, false, "enter:A"},
                      RuleCase{"KinematicMeetsKinematicTrigger", false, true, true, true, true, true, false, "enter:A"},
                      RuleCase{"TriggerMeetsTriggerWithABody", true, true, true, true, false, false, false, "enter:A"},
                      RuleCase{"DynamicHitsStatic", false, true, false, false, false, false, false, "hit:A"},
                      RuleCase{"StaticTriggerMovedOntoStatic", true, false, false, false, false, false, false, ""},
                      RuleCase{"KinematicPushedIntoStatic", false, true, true, false, false, false, false, ""},
                      RuleCase{"IgnoredLayersTrigger", true, true, true, false, false, false, true, ""},
                      RuleCase{"IgnoredLayersDynamic", false, true, false, false, false, false, true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// No tunnelling ----------------------------------------------------------------------------------

struct PassCase {
    const char* name;
    int how; // 0 kinematic body by transform, 1 MovePosition, 2 parent transform, 3 dynamic body,
             // 4 fast body through trigger gates, 5 as 0 while the trigger is resized every step
    friend std::ostream& operator<<(std::ostream& os, const PassCase& c) { return os << c.name; }
};

class PassTest : public ContactsTest, public ::testing::WithParamInterface<PassCase> {};

// The blob at size 20 runs at 100 units per second: 2 units a step, four times its trigger's length.
TEST_P(PassTest, FastTriggerReportsEveryThinGateItPassed) {
    const int how = GetParam().how;
    // Uneven distances, so that some gates lie where the player stops, such as 4.0, and others are
    // passed between two stops, such as 7.77. The last lies before the end of the run at 64.
    const float gatesZ[] = {3.1f, 4.0f, 7.77f, 11.5f, 12.2f, 19.9f, 26.3f, 30.05f, 41.7f, 55.5f};
    std::vector<GameObject*> gates;
    for (size_t i = 0; i < std::size(gatesZ); ++i) {
        // In case 4 the roles are swapped: the gates are triggers and the mover is solid, which
        // lets it fly through instead of being stopped.
        GameObject* g = StaticBox(std::string("Gate").append(std::to_string(i)), {0, 0, gatesZ[i]}, {3, 3, 0.05f}, 0, how == 4);
        g->AddComponent<Recorder>();
        gates.push_back(g);
    }
    GameObject* root = Make("Player", {0, 0, 0});
    GameObject* body = root;
    // In case 2 the collider sits on a child and only the parent is moved, so the motion has to be
    // noticed through the hierarchy.
    if (how == 2) body = Make("Body", {0, 0, 0}, &root->transform());
    auto* c = body->AddComponent<BoxCollider>();
    // Large local scale times a factor of 0.01, taken from the parent in case 2 and from the
    // collider's size otherwise, gives a box of 0.75 by 0.75 by 0.45.
    body->transform().SetLocalScale({75, 75, 45});
    if (how == 2) root->transform().SetLocalScale({0.01f, 0.01f, 0.01f});
    else c->size = {0.01f, 0.01f, 0.01f};
    c->isTrigger = how != 4;
    auto* rb = body->AddComponent<Rigidbody>();
    rb->isKinematic = how != 3 && how != 4;
    rb->useGravity = false;
    body->AddComponent<Recorder>();
    Go(root);
    // Confirms the premise: a length of 0.45 against 2 units per step leaves gaps in which a gate
    // 0.05 thick would be missed if the resting positions alone were tested.
    ASSERT_NEAR(c->bounds().size().z, 0.45f, 1e-4f);
    // Also true for case 5, which is kinematic and is placed by its transform on every step.
    if (how >= 3) rb->SetVelocity({0, 0, 100});
    for (int step = 1; step <= 32; ++step) {
        const Vector3 p{0, 0, 2.0f * step};
        if (how == 0 || how == 5) body->transform().SetPosition(p);
        // The z scale cycles through 45.5, 46 and 45, so it differs from the step before each time
        // and the change of shape always coincides with a move.
        if (how == 5) body->transform().SetLocalScale({75, 75, 45 + 0.5f * static_cast<float>(step % 3)});
        if (how == 1) rb->MovePosition(p);
        if (how == 2) root->transform().SetPosition(p);
        Steps(1);
    }
    EXPECT_GT(body->transform().position().z, 60);
    for (size_t i = 0; i < gates.size(); ++i) {
        // Exactly one enter on either side. The name is read from the object because it is Body in
        // case 2 and Player in the others.
        EXPECT_EQ(Rec(gates[i]).Count("enter:" + body->name()), 1) << gates[i]->name();
        EXPECT_EQ(Rec(body).Count("enter:" + gates[i]->name()), 1) << gates[i]->name();
    }
}

INSTANTIATE_TEST_SUITE_P(Movers, PassTest,
                         ::testing::Values(PassCase{"KinematicByTransform", 0}, PassCase{"KinematicByMovePosition", 1},
                                           PassCase{"ScaledChildOfMovedParent", 2}, PassCase{"DynamicTrigger", 3},
                                           PassCase{"FastBodyThroughTriggerGates", 4}, PassCase{"ResizedEveryStep", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// A fast body's path is searched for triggers on the layers it meets, as they are at that step.
TEST_F(ContactsTest, FastBodyFindsTriggersAlongItsPathOnlyOnLayersItMeets) {
    Physics::SetLayerCollisionMask(Physics::kLooseBodiesLayer, 1 << 5);
    std::vector<GameObject*> gates;
    for (int i = 0; i < 5; ++i)
        gates.push_back(StaticBox("Gate" + std::to_string(i), {0, 0, 5.3f + 7.1f * static_cast<float>(i)}, {3, 3, 0.05f}, 8, true));
    StaticBox("Aside", {40, 0, 0}, {1, 1, 1}, 3, true); // on another layer it does not meet
    GameObject* go = Make("Blob", {0, 0, 0});
    go->AddComponent<BoxCollider>()->size = {0.45f, 0.45f, 0.45f};
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
    go->SetLayer(Physics::kLooseBodiesLayer);
    go->AddComponent<Recorder>();
    Go(go);
    auto run = [&] {
        rb->transform().SetPosition({0, 0, 0});
        rb->SetVelocity({0, 0, 100}); // 2 units a step, four times its length
        Steps(20);
        EXPECT_GT(rb->transform().position().z, 38);
    };
    run();
    EXPECT_TRUE(Rec(go).events.empty()) << "its layer ignores the gates'";
    for (GameObject* g : gates) g->SetLayer(5);
    run();
    std::vector<std::string> expected; // each passed in a step, left by the next
    for (int i = 0; i < 5; ++i) {
        expected.push_back("enter:Gate" + std::to_string(i));
        expected.push_back("exit:Gate" + std::to_string(i));
    }
    EXPECT_EQ(Rec(go).events, expected);
}

// A trigger that moves into a fast body's path is found there in that very step, wherever it was
// before: on a kinematic body (a walking person's) or moved as a static collider.
class MovedGateTest : public ContactsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MovedGateTest, FastBodyFindsATriggerMovedAcrossItsPath) {
    GameObject* gate = Make("Gate", {0, 0, -50});
    auto* box = gate->AddComponent<BoxCollider>();
    box->size = {3, 3, 0.05f};
    box->isTrigger = true;
    if (GetParam()) gate->AddComponent<Rigidbody>()->isKinematic = true;
    Go(gate);
    GameObject* go = Make("Blob", {0, 0, 0});
    go->AddComponent<BoxCollider>()->size = {0.45f, 0.45f, 0.45f};
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
    go->AddComponent<Recorder>();
    Go(go);
    rb->SetVelocity({0, 0, 100}); // 2 units a step: the gate, half-way along a path, meets neither end
    for (int step = 1; step <= 20; ++step) {
        // Every other step across the path, from far aside: a jump, which the gate itself does not sweep.
        const float aside = step % 2 ? 0.0f : 100.0f;
        gate->transform().SetPosition({aside, 0, 2.0f * static_cast<float>(step) - 3});
        Steps(1);
    }
    EXPECT_GT(rb->transform().position().z, 38);
    // Each step sweeps the path of the one before: passed in the third step and every other one
    // after, left in the next (the gate jumped aside).
    std::vector<std::string> expected;
    for (int i = 0; i < 9; ++i) {
        expected.push_back("enter:Gate");
        expected.push_back("exit:Gate");
    }
    EXPECT_EQ(Rec(go).events, expected);
}

INSTANTIATE_TEST_SUITE_P(Gates, MovedGateTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "OnAKinematicBody" : "StaticMoved"); });

TEST_F(ContactsTest, TeleportedTriggerDoesNotReportThePathBetween) {
    GameObject* gate = StaticBox("Gate", {0, 0, 50}, {3, 3, 0.05f});
    gate->AddComponent<Recorder>();
    GameObject* player = Mover("Player", {0, 0, 0}, {1, 1, 1});
    Steps(1);
    // A jump of 100 in one 0.02 s step amounts to 5000 units per second, which counts as a
    // teleport: only the place of arrival may report, not the gate halfway.
    player->transform().SetPosition({0, 0, 100});
    Steps(2);
    EXPECT_TRUE(Rec(gate).events.empty());
}

// Leaving one collider for another in a single step ---------------------------------------------

struct HopCase {
    const char* name;
    bool triggers; // what it hops between: static triggers, or static solid boxes
    // With steps of 0.02 s that limit is 20 units per step, so 500 is a teleport while 4 and 1.9
    // are ordinary moves.
    float to;      // where the second collider stands; beyond 1000 units a second it is a teleport
    bool byMovePosition;
    friend std::ostream& operator<<(std::ostream& os, const HopCase& c) { return os << c.name; }
};

class HopTest : public ContactsTest, public ::testing::WithParamInterface<HopCase> {};

// The exit from the first comes in the same step as the enter into the second, and before it.
TEST_P(HopTest, ExitFromTheOldComesBeforeEnterIntoTheNewInOneStep) {
    const HopCase& c = GetParam();
    // B joins the world first, so that the order of pairs alone would put its enter first.
    GameObject* b = StaticBox("B", {0, 0, c.to}, {2, 2, 2}, 0, c.triggers);
    // The boxes are 2 wide. With B at 1.9 they overlap by 0.1, yet the player, half as wide,
    // stands clear of B at the start and clear of A at the end.
    GameObject* a = StaticBox("A", {0, 0, 0}, {2, 2, 2}, 0, c.triggers);
    for (GameObject* go : {a, b}) go->AddComponent<Recorder>();
    GameObject* player = Mover("Player", {0, 0, 0}, {1, 1, 1});
    Steps(3);
    // The hop is meaningful only from a settled contact with A and with nothing else.
    ASSERT_EQ(Rec(player).events, std::vector<std::string>{"enter:A"});
    if (c.byMovePosition)
        player->GetComponent<Rigidbody>()->MovePosition({0, 0, c.to});
    else
        player->transform().SetPosition({0, 0, c.to});
    // A single step has to deliver both events; spreading them over two would fail the comparisons
    // below.
    Steps(1);
    EXPECT_EQ(Rec(player).events, (std::vector<std::string>{"enter:A", "exit:A", "enter:B"}));
    EXPECT_EQ(Rec(a).events, (std::vector<std::string>{"enter:Player", "exit:Player"}));
    EXPECT_EQ(Rec(b).events, std::vector<std::string>{"enter:Player"});
    Steps(3);
    EXPECT_EQ(Rec(player).events.size(), 3u) << "nothing more once it rests in B";
}

INSTANTIATE_TEST_SUITE_P(Hops, HopTest,
                         ::testing::Values(HopCase{"TeleportBetweenTriggers", true, 500, false},
                                           HopCase{"TeleportBetweenSolids", false, 500, false},
                                           HopCase{"HopBetweenTriggers", true, 4, false},
                                           HopCase{"HopBetweenSolids", false, 4, false},
                                           HopCase{"TeleportByMovePosition", true, 500, true},
                                           HopCase{"HopByMovePosition", true, 4, true},
                                           HopCase{"HopToATouchingNeighbour", true, 1.9f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Callbacks that change the world ----------------------------------------------------------------

TEST_F(ContactsTest, CallbacksMayDisableOrDestroyWhatLaterCallbacksWouldName) {
    GameObject* player = Mover("Player", {0, 0, -5}, {1, 1, 1});
    // The four boxes overlap one another around the origin, so the player's jump there starts
    // contact with all of them in the same step.
    GameObject* a = StaticBox("A", {0, 0, 0}, {1, 1, 1});
    GameObject* b = StaticBox("B", {0.2f, 0, 0}, {1, 1, 1});
    GameObject* c = StaticBox("C", {-0.2f, 0, 0}, {1, 1, 1});
    GameObject* d = StaticBox("D", {0, 0.2f, 0}, {1, 1, 1});
    for (GameObject* go : {b, c, d}) go->AddComponent<Recorder>();
    Rec(player).onEnter = [&](Collider& other) {
        // Acts on the contact with A, which is expected to come first; later calls for other
        // colliders return here.
        if (&other.gameObject() != a) return;
        // Three ways to take away a partner whose contact has already been found but not yet
        // reported: deactivating the object, destroying it and disabling just its collider.
        b->SetActive(false);
        engine->world().DestroyImmediate(c);
        d->GetComponent<BoxCollider>()->SetEnabled(false);
        // An exception out of a handler has to end up in the log and must not break off the step;
        // the text is looked for below.
        throw std::runtime_error("a faulty handler");
    };
    LogCapture log;
    player->transform().SetPosition({0, 0, 0});
    Steps(3);
    EXPECT_EQ(Rec(player).events, std::vector<std::string>{"enter:A"});
    EXPECT_TRUE(Rec(d).events.empty());
    EXPECT_TRUE(log.Contains("a faulty handler"));
    // Put back, D enters as a new contact.
    d->GetComponent<BoxCollider>()->SetEnabled(true);
    // D was switched off before its enter was delivered, so this is the first event it gets,
    // although the player has not moved.
    Steps(1);
    EXPECT_EQ(Rec(d).events, std::vector<std::string>{"enter:Player"});
}

TEST_F(ContactsTest, AReceiverDestroyingItsOwnObjectStopsOnlyItsSide) {
    GameObject* player = Mover("Player", {0, 0, -5}, {1, 1, 1});
    GameObject* a = StaticBox("A", {0, 0, 0}, {1, 1, 1});
    a->AddComponent<Recorder>();
    GameObject* b = StaticBox("B", {0, 0, 0.3f}, {1, 1, 1});
    b->AddComponent<Recorder>();
    // Destroys the receiver from within its own first callback, while the other side of that
    // contact and the whole contact with B are still waiting.
    Rec(player).onEnter = [&](Collider&) { engine->world().DestroyImmediate(player); };
    player->transform().SetPosition({0, 0, 0});
    Steps(2);
    EXPECT_TRUE(Rec(a).events.empty()) << "its contact partner is gone";
    // B was reached by the same jump, but its partner is gone before its turn comes.
    EXPECT_TRUE(Rec(b).events.empty());
}

TEST_F(ContactsTest, TriggersAddedOrRemovedByACallbackCountFromTheNextStep) {
    GameObject* player = Mover("Player", {0, 0, -5}, {1, 1, 1});
    GameObject* a = StaticBox("A", {0, 0, 0}, {1, 1, 1}, 0, true);
    GameObject* b = StaticBox("B", {0, 0, 0.2f}, {1, 1, 1}, 0, true);
    b->AddComponent<Recorder>();
    GameObject* added = nullptr;
    Rec(player).onEnter = [&](Collider& other) {
        // The second condition keeps the handler from creating another object if A is entered
        // again.
        if (&other.gameObject() != a || added) return;
        // B's contact began in the same step. Switched off here, it must report neither an enter
        // now nor an exit later.
        b->GetComponent<BoxCollider>()->SetEnabled(false);
        // Created in the middle of the dispatch, right where the player stands. Its contact must
        // wait for the next step and not join the round in progress.
        added = Make("Added", {0, 0, -0.2f});
        auto* c = added->AddComponent<BoxCollider>();
        c->isTrigger = true;
        added->AddComponent<Recorder>();
        Go(added);
    };
    player->transform().SetPosition({0, 0, 0});
    Steps(1);
    EXPECT_EQ(Rec(player).events, std::vector<std::string>{"enter:A"});
    EXPECT_TRUE(Rec(b).events.empty());
    Steps(1);
    // The player has not moved since, so the new enter comes from the added trigger alone.
    EXPECT_EQ(Rec(player).events, (std::vector<std::string>{"enter:A", "enter:Added"}));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(Rec(added).events, std::vector<std::string>{"enter:Player"});
    // Removed by a callback of its own contact, and a later one leaving: only the pair left exits.
    Rec(player).onEnter = nullptr;
    player->transform().SetPosition({0, 0, 5});
    Steps(1);
    EXPECT_EQ(Rec(player).events, (std::vector<std::string>{"enter:A", "enter:Added", "exit:A", "exit:Added"}));
    Steps(2);
    // Two further steps add nothing: every contact that was entered has been closed once.
    EXPECT_EQ(Rec(player).events.size(), 4u);
}

// A dynamic body resting (asleep) inside a static trigger zone, then taken away in some way.
struct LeaveCase {
    const char* name;
    // Takes the base fixture because LeaveTest is declared further down; the case that needs more
    // casts it back.
    std::function<void(ContactsTest&, Rigidbody&)> leave;
    bool exits; // its collider stays in the world, so the contact ends with an exit on both sides
    friend std::ostream& operator<<(std::ostream& os, const LeaveCase& c) { return os << c.name; }
};

class LeaveTest : public ContactsTest, public ::testing::WithParamInterface<LeaveCase> {
public:
    // Public, so that a lambda in the table, which is not a member of the fixture, can destroy an
    // object through the fixture's engine.
    GameObject* Destroy(GameObject* go) {
        engine->world().DestroyImmediate(go);
        return nullptr;
    }
};

TEST_P(LeaveTest, ContactOfABodyTakenAwayEndsOnce) {
    const LeaveCase& c = GetParam();
    Ground();
    // The zone spans heights 0 to 2, so the box resting on the ground lies wholly inside it.
    GameObject* zone = StaticBox("Zone", {0, 1, 0}, {4, 2, 4}, 0, true);
    zone->AddComponent<Recorder>();
    Rigidbody* rb = DynamicBox("Box", {0, 0.5f, 0});
    rb->gameObject().AddComponent<Recorder>();
    Steps(200);
    // The case matters for a sleeping body: its contact is no longer refreshed by movement, yet
    // its end must still be noticed.
    ASSERT_TRUE(rb->IsSleeping());
    ASSERT_EQ(Rec(zone).events, std::vector<std::string>{"enter:Box"});
    // In the last case the body is destroyed here, so rb may not be used after this line.
    c.leave(*this, *rb);
    Steps(3);
    // An exit is sent when the collider stays in the world. With the body disabled it does not
    // move, but two static colliders form no reporting pair, so the contact ends all the same.
    EXPECT_EQ(Rec(zone).events, c.exits ? (std::vector<std::string>{"enter:Box", "exit:Box"})
                                        : std::vector<std::string>{"enter:Box"});
}

INSTANTIATE_TEST_SUITE_P(
    Leaves, LeaveTest,
    ::testing::Values(
        LeaveCase{"BodyDisabled", [](ContactsTest&, Rigidbody& b) { b.SetEnabled(false); }, true},
        LeaveCase{"BodyMovedAway", [](ContactsTest&, Rigidbody& b) { b.transform().SetPosition({10, 0.5f, 0}); }, true},
        LeaveCase{"ColliderDisabled",
                  [](ContactsTest&, Rigidbody& b) { b.GetComponent<BoxCollider>()->SetEnabled(false); }, false},
        LeaveCase{"ObjectDeactivated", [](ContactsTest&, Rigidbody& b) { b.gameObject().SetActive(false); }, false},
        LeaveCase{"ObjectDestroyed",
                  [](ContactsTest& t, Rigidbody& b) { static_cast<LeaveTest&>(t).Destroy(&b.gameObject()); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Bodies asleep in zones keep their contacts unchanged while a trigger moving among them enters and
// leaves gates made before, between and after them; then one sleeper is taken out of its zone.
TEST_F(ContactsTest, SleepingContactsHoldWhileOthersComeAndGo) {
    Ground();
    std::vector<GameObject*> gates, zones;
    std::vector<Rigidbody*> boxes;
    // Three separate stations 6 apart, each made in the order gate, zone, box, so that the
    // contacts of the gates and of the sleepers are mixed in order of creation.
    for (int i = 0; i < 3; ++i) {
        const float x = 6.0f * static_cast<float>(i);
        gates.push_back(StaticBox("Gate" + std::to_string(i), {x, 3, 4}, {1, 1, 0.5f}, 0, true));
        zones.push_back(StaticBox("Zone" + std::to_string(i), {x, 1, 0}, {4, 2, 4}, 0, true));
        boxes.push_back(DynamicBox("Box" + std::to_string(i), {x, 0.5f, 0}));
        zones.back()->AddComponent<Recorder>();
    }
    // At height 3 the player reaches down to 2.5, above the zones, which end at 2, so it can meet
    // the gates without touching the sleepers.
    GameObject* player = Mover("Player", {0, 3, -8}, {1, 1, 1});
    Steps(200);
    for (Rigidbody* b : boxes) ASSERT_TRUE(b->IsSleeping());
    // Back and forth through each gate in turn: two steps in, two steps out; then the first again.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < (round < 2 ? 3 : 1); ++i) {
            const float x = 6.0f * static_cast<float>(i);
            player->transform().SetPosition({x, 3, 4});
            Steps(2);
            player->transform().SetPosition({x, 3, -8});
            Steps(2);
        }
    // Follows the same loops as the moves: 3 + 3 + 1 visits with two events each make 14 entries.
    std::vector<std::string> expected;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < (round < 2 ? 3 : 1); ++i) {
            expected.push_back("enter:Gate" + std::to_string(i));
            expected.push_back("exit:Gate" + std::to_string(i));
        }
    EXPECT_EQ(Rec(player).events, expected);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Rec(zones[static_cast<size_t>(i)]).events, std::vector<std::string>{"enter:Box" + std::to_string(i)});
    // At z = 10 the box is outside all three zones, which end at 2. Its own zone must report one
    // exit while its neighbours keep their contacts untouched.
    boxes[1]->transform().SetPosition({3, 0.5f, 10});
    Steps(3);
    EXPECT_EQ(Rec(zones[1]).events, (std::vector<std::string>{"enter:Box1", "exit:Box1"}));
    EXPECT_EQ(Rec(zones[0]).events, std::vector<std::string>{"enter:Box0"});
    EXPECT_EQ(Rec(zones[2]).events, std::vector<std::string>{"enter:Box2"});
}

TEST_F(ContactsTest, ChildColliderOfABodyIsNamedAndTheBodyObjectHearsToo) {
    // Placed at x = 1, in the path of the right wheel only.
    GameObject* sensor = StaticBox("Sensor", {1, 0, 0}, {0.5f, 0.5f, 0.5f}, 0, true);
    sensor->AddComponent<Recorder>();
    GameObject* cart = Make("Cart", {0, 0, -3});
    auto* rb = cart->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    // The cart has the body but no collider of its own, so what it records must have been passed
    // on from a child.
    cart->AddComponent<Recorder>();
    for (float x : {-1.0f, 1.0f}) {
        GameObject* wheel = Make(x < 0 ? "Left" : "Right", {x, 0, -3}, &cart->transform());
        wheel->AddComponent<BoxCollider>();
        wheel->AddComponent<Recorder>();
    }
    Go(cart);
    cart->transform().SetPosition({0, 0, 0});
    Steps(2);
    // The sensor is told the name of the collider that touched it, not of the body, and is told
    // once although two objects on the other side are notified.
    EXPECT_EQ(Rec(sensor).events, std::vector<std::string>{"enter:Right"});
    EXPECT_EQ(Rec(&cart->transform().Find("Right")->gameObject()).events, std::vector<std::string>{"enter:Sensor"});
    EXPECT_EQ(Rec(cart).events, std::vector<std::string>{"enter:Sensor"});
    // Belonging to the same body is not enough: a sibling collider that did not touch hears
    // nothing.
    EXPECT_TRUE(Rec(&cart->transform().Find("Left")->gameObject()).events.empty());
}

// Leaving straight back along the contact normal leaves Bullet's old contact points in place
// (they only read as deeper); the exit must still come in the step that left.
TEST_F(ContactsTest, TriggerBackingStraightOutOfAGateExitsAtOnce) {
    // Resting boxes fill the broadphase with pairs, so that it takes its time to drop stale ones.
    Ground();
    for (int i = 0; i < 8; ++i) DynamicBox("Box" + std::to_string(i), {3.0f * static_cast<float>(i) - 10, 0.5f, -2});
    Steps(100);
    float y = 3;
    for (const float back : {0.3f, 2.0f, 12.0f}) {
        SCOPED_TRACE("backing out " + std::to_string(back));
        y += 10; // each case in a row of its own
        for (int i = 0; i < 3; ++i)
            StaticBox("Gate" + std::to_string(i), {6.0f * static_cast<float>(i), y, 4}, {1, 1, 0.5f}, 0, true);
        GameObject* player = Mover("Player", {0, y, -8}, {1, 1, 1});
        Steps(2);
        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i) {
            const float x = 6.0f * static_cast<float>(i);
            player->transform().SetPosition({x, y, 4});
            Steps(1);
            expected.push_back("enter:Gate" + std::to_string(i));
            EXPECT_EQ(Rec(player).events, expected);
            player->transform().SetPosition({x, y, 4 - 0.75f - back});
            Steps(1);
            expected.push_back("exit:Gate" + std::to_string(i));
            EXPECT_EQ(Rec(player).events, expected);
            Steps(5);
            EXPECT_EQ(Rec(player).events, expected) << "nothing more while it stands clear";
        }
    }
}

// Trigger pairs whose two sides did not move since the last step keep what that step found; the
// same scenes with every pair tested at every step must hear the same callbacks on the same steps.
class KeepTest;
struct KeepCase {
    const char* name;
    int steps;
    // Builds the scene and returns what to do before each step.
    std::function<std::function<void(int)>(KeepTest&)> build;
};

class KeepTest : public ContactsTest, public ::testing::WithParamInterface<KeepCase> {
protected:
    struct Run {
        std::vector<std::string> log; // "step object event"
        int kept = 0;
    };
    Run Play(bool keep) {
        physics.reset();
        engine.reset();
        EngineOptions o;
        o.assetsDir = assets.root();
        o.dataDir = assets.root() / "data";
        engine = std::make_unique<Engine>(o);
        physics = std::make_unique<PhysicsWorld>(*engine);
        physics->impl().reuseTriggerPairs = keep;
        const std::function<void(int)> act = GetParam().build(*this);
        std::vector<Recorder*> recorders = engine->world().FindObjectsOfType<Recorder>();
        std::vector<size_t> seen(recorders.size(), 0);
        Run r;
        for (int step = 0; step < GetParam().steps; ++step) {
            act(step);
            Steps(1);
            r.kept += physics->stats().keptTriggerPairs;
            LogNewEvents(step, recorders, seen, r.log);
        }
        return r;
    }

public:
    using ContactsTest::DynamicBox;
    using ContactsTest::Ground;
    using ContactsTest::Make;
    using ContactsTest::Go;
    using ContactsTest::Mover;
    using ContactsTest::StaticBox;
};

TEST_P(KeepTest, SameCallbacksOnTheSameStepsAsTestingEveryPair) {
    const Run full = Play(false);
    const Run kept = Play(true);
    EXPECT_EQ(full.kept, 0);
    EXPECT_GT(kept.kept, 0) << "the scene never left a trigger pair alone";
    EXPECT_FALSE(full.log.empty());
    EXPECT_EQ(kept.log, full.log);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, KeepTest,
    ::testing::Values(
        KeepCase{"ParkedMoverLeavesAndComesBack", 60,
                 [](KeepTest& k) -> std::function<void(int)> {
                     k.StaticBox("Wall", {0, 0, 0}, {2, 2, 2})->AddComponent<Recorder>();
                     GameObject* m = k.Mover("Player", {0, 0, 1.2f}, {1, 1, 1});
                     return [m](int step) {
                         if (step == 10) m->transform().SetPosition({0, 0, 3});
                         if (step == 20) m->transform().SetPosition({0, 0, 1.4f});
                         if (step == 30) m->transform().SetPosition({0, 0, 1.45f}); // still in
                         if (step == 40) m->transform().SetPosition({0, 0, 1.515f}); // just out, bounds still meet
                     };
                 }},
        KeepCase{"TurnAloneBringsAThinMoverIn", 40,
                 [](KeepTest& k) -> std::function<void(int)> {
                     k.StaticBox("Block", {1.5f, 0, 0}, {1, 1, 1})->AddComponent<Recorder>();
                     GameObject* m = k.Mover("Rod", {0, 0, 0}, {0.2f, 0.2f, 4});
                     // Across the diagonal its bounds meet the block while it does not.
                     m->transform().SetRotation(Quaternion::Euler(0, 45, 0));
                     return [m](int step) {
                         if (step == 10) m->transform().SetRotation(Quaternion::Euler(0, 90, 0));
                         if (step == 25) m->transform().SetRotation(Quaternion::Euler(0, 45, 0));
                     };
                 }},
        KeepCase{"SleepingBoxPushedOutOfAZone", 320,
                 [](KeepTest& k) -> std::function<void(int)> {
                     k.Ground();
                     k.Mover("Zone", {0, 1.2f, 0}, {3, 2, 3});
                     Rigidbody* box = k.DynamicBox("Box", {0, 0.5f, 0});
                     box->gameObject().AddComponent<Recorder>();
                     return [box](int step) {
                         if (step == 250) box->SetVelocity({6, 0, 0});
                     };
                 }},
        KeepCase{"StaticTriggerMovedOntoASleepingBox", 240,
                 [](KeepTest& k) -> std::function<void(int)> {
                     k.Ground();
                     Rigidbody* box = k.DynamicBox("Box", {0, 0.5f, 0});
                     box->gameObject().AddComponent<Recorder>();
                     GameObject* zone = k.StaticBox("Zone", {10, 1, 0}, {2, 2, 2}, 0, true);
                     zone->AddComponent<Recorder>();
                     return [zone](int step) {
                         if (step == 150) zone->transform().SetPosition({0.5f, 1, 0});
                         if (step == 180) zone->transform().SetPosition({1.53f, 1, 0}); // just out, bounds still meet
                         if (step == 200) zone->transform().SetPosition({1.4f, 1, 0});
                     };
                 }},
        KeepCase{"ParkedMoverResized", 50,
                 [](KeepTest& k) -> std::function<void(int)> {
                     k.StaticBox("Wall", {0, 0, 0}, {2, 2, 2})->AddComponent<Recorder>();
                     GameObject* m = k.Mover("Player", {0, 0, 1.12f}, {1, 1, 1});
                     auto* c = m->GetComponent<BoxCollider>();
                     return [c](int step) {
                         if (step == 15) c->size = {0.2f, 0.2f, 0.2f};
                         if (step == 30) c->size = {1, 1, 1};
                     };
                 }},
        KeepCase{"TriggerChildOfASleepingBodyKnockedAway", 300,
                 [](KeepTest& k) -> std::function<void(int)> {
                     k.Ground();
                     k.StaticBox("Post", {1.2f, 1, 0}, {0.5f, 2, 0.5f})->AddComponent<Recorder>();
                     GameObject* body = k.Make("Body", {0, 0.5f, 0});
                     body->AddComponent<BoxCollider>();
                     Rigidbody* rb = body->AddComponent<Rigidbody>();
                     body->AddComponent<Recorder>();
                     GameObject* sense = k.Make("Sense", {0.6f, 0.5f, 0}, &body->transform());
                     auto* s = sense->AddComponent<SphereCollider>();
                     s->radius = 0.4f;
                     s->isTrigger = true;
                     k.Go(body);
                     return [rb](int step) {
                         if (step == 200) rb->AddForce({-300, 0, 0}, ForceMode::Impulse);
                     };
                 }}),
    [](const ::testing::TestParamInfo<KeepCase>& info) { return std::string(info.param.name); });

// A flying body's sweep for triggers tests only the triggers whose bounds come near its path, and
// those directly instead of through the broadphase. On scenes of scattered thin, turned and moving
// triggers crossed by fast spinning bodies, every callback must come on the same step as with a
// walk of the whole broadphase at every sweep: a trigger wrongly left out of the near ones would
// lose the touches found along a path.
class NearTriggersTest : public ContactsTest, public ::testing::WithParamInterface<unsigned> {
protected:
    struct Run {
        std::vector<std::string> log; // "step object event"
        int swept = 0;
    };
    Run Play(bool direct) {
        Restart();
        physics->impl().directTriggerSweeps = direct;
        Physics::IgnoreLayerCollision(0, 9); // some triggers the movers never meet
        std::mt19937 rng(GetParam());
        auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        auto turn = [&] { return Quaternion::Euler(uni(0, 360), uni(0, 360), uni(0, 360)); };
        // One trigger collider of a random kind on go, thin more often than not.
        auto addTrigger = [&](GameObject* go, const Vector3& centre) {
            Collider* c = nullptr;
            switch (pick(3)) {
            case 0: {
                auto* b = go->AddComponent<BoxCollider>();
                b->center = centre;
                b->size = {uni(0.5f, 4), uni(0.5f, 4), pick(3) ? uni(0.02f, 0.1f) : uni(0.3f, 2)};
                c = b;
                break;
            }
            case 1: {
                auto* sp = go->AddComponent<SphereCollider>();
                sp->center = centre;
                sp->radius = uni(0.1f, 1.2f);
                c = sp;
                break;
            }
            default: {
                auto* cap = go->AddComponent<CapsuleCollider>();
                cap->center = centre;
                cap->radius = uni(0.05f, 0.5f);
                cap->height = uni(0.2f, 3);
                cap->direction = pick(3);
                c = cap;
            }
            }
            c->isTrigger = true;
        };
        std::vector<GameObject*> carried; // triggers on kinematic bodies, moved every step
        for (int i = 0; i < 80; ++i) {
            GameObject* go = Make("T" + std::to_string(i), {uni(-5, 5), uni(-5, 5), uni(-5, 5)});
            go->transform().SetRotation(turn());
            addTrigger(go, {});
            if (pick(4) == 0) addTrigger(go, {uni(-1, 1), uni(-1, 1), uni(-1, 1)}); // a compound
            if (pick(3) == 0) {
                go->AddComponent<Rigidbody>()->isKinematic = true;
                carried.push_back(go);
            }
            go->SetLayer(pick(6) == 0 ? 9 : 0);
            go->AddComponent<Recorder>();
            Go(go);
        }
        std::vector<Rigidbody*> flying;
        for (int i = 0; i < 16; ++i) {
            GameObject* go = Make("F" + std::to_string(i), {});
            go->transform().SetRotation(turn());
            switch (pick(3)) {
            case 0: go->AddComponent<BoxCollider>()->size = {uni(0.1f, 0.6f), uni(0.1f, 0.6f), uni(0.1f, 0.6f)}; break;
            case 1: go->AddComponent<SphereCollider>()->radius = uni(0.05f, 0.3f); break;
            default: {
                auto* cap = go->AddComponent<CapsuleCollider>();
                cap->radius = uni(0.05f, 0.2f);
                cap->height = uni(0.3f, 1);
                cap->direction = pick(3);
            }
            }
            auto* rb = go->AddComponent<Rigidbody>();
            rb->useGravity = pick(2) == 0;
            rb->maxAngularVelocity = 50;
            go->AddComponent<Recorder>();
            Go(go);
            flying.push_back(rb);
        }
        auto fling = [&](Rigidbody* rb) {
            // From somewhere around the field, across it, 0.3 to 1 unit a step, spinning.
            const Vector3 from{uni(-8, 8), uni(-8, 8), uni(-8, 8)};
            rb->transform().SetPosition(from);
            rb->SetVelocity(Vector3{uni(-1, 1), uni(-1, 1), uni(-1, 1)} - from * (uni(15, 50) / from.magnitude()));
            rb->SetAngularVelocity({uni(-30, 30), uni(-30, 30), uni(-30, 30)});
        };
        for (Rigidbody* rb : flying) fling(rb);
        std::vector<Recorder*> recorders = engine->world().FindObjectsOfType<Recorder>();
        std::vector<size_t> seen(recorders.size(), 0);
        Run r;
        for (int step = 0; step < 120; ++step) {
            for (GameObject* go : carried)
                go->transform().SetPositionAndRotation(go->transform().position() + Vector3{uni(-0.2f, 0.2f), 0, uni(-0.2f, 0.2f)},
                                                       go->transform().rotation() * Quaternion::Euler(0, uni(-20, 20), 0));
            if (step % 5 == 4) fling(flying[static_cast<size_t>(pick(static_cast<int>(flying.size())))]);
            Steps(1);
            r.swept += physics->stats().sweptTriggers;
            LogNewEvents(step, recorders, seen, r.log);
        }
        return r;
    }
};

TEST_P(NearTriggersTest, SameCallbacksOnTheSameStepsAsTheBroadphaseWalk) {
    const Run walk = Play(false);
    const Run direct = Play(true);
    EXPECT_GT(direct.swept, 100) << "the bodies hardly ever came near a trigger";
    int entered = 0; // by the flying bodies
    for (const std::string& line : walk.log) entered += line.find(" F") != std::string::npos && line.find(" enter:T") != std::string::npos;
    EXPECT_GT(entered, 50);
    EXPECT_EQ(direct.log, walk.log);
}

INSTANTIATE_TEST_SUITE_P(Scenes, NearTriggersTest, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u));

} // namespace
