// The animator: conditions, triggers, exit times, any-state transitions, cross-fades, speed and
// time scale, parameter ids, and what it does with bad input.
#include "AnimTestSupport.h"

#include "platform/anim/Animator.h"

#include <functional>

namespace animtest {
namespace {

// Builds a looping clip with a single key at t 0, so the channel has the same value at whatever
// time it is sampled. A test can then tell the state, or the blend of two states, from the value
// alone.
std::string Hold(const char* channel, float x, float y, float z, const char* path = "Child") {
    return std::string(R"({"length":1,"loop":true,"curves":[{"path":")") + path + R"(","property":")" +
           channel + R"(","keys":[{"t":0,"v":[)" + std::to_string(x) + "," + std::to_string(y) + "," +
           std::to_string(z) + "]}]}]}";
}

// One parameter of each type, declared without defaults. The tests rely on them starting at 0,
// false and not set.
const char* kParams =
    R"([{"name":"i","type":"int"},{"name":"f","type":"float"},{"name":"b","type":"bool"},{"name":"go","type":"trigger"}])";

// A test writes its files first and then calls Start, which loads them through a fresh world. The
// folder is declared before the world, so the world is also the first to go when the fixture is
// destroyed.
struct AnimatorFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<AnimWorld> world;

    void SetUp() override {
        dir.Write("anim/t/hold0.clip.json", Hold("position", 0, 0, 0));
        dir.Write("anim/t/hold10.clip.json", Hold("position", 10, 0, 0));
        dir.Write("anim/t/holdm10.clip.json", Hold("position", -10, 0, 0));
        dir.Write("anim/t/scale2.clip.json", Hold("scale", 2, 2, 2));
        // One unit per second over one second: x, the seconds played and the normalized time are
        // the same number, which the exit time and speed tests build on.
        dir.Write(
            "anim/t/move.clip.json",
            R"({"curves":[{"path":"Child","property":"position","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[1,0,0]}]}]})");
    }
    void TearDown() override {
        // The world goes first, while the assets root it was loaded from is still set. The root is
        // static and would otherwise carry over into the next test.
        world.reset();
        AnimAssets::SetRoot({});
    }
    // A controller over Idle (Child at x 0), Ten (x 10), MinusTen (x -10), Scale and Move.
    void WriteController(const std::string& file, const std::string& transitions,
                         const char* defaultState = "Idle") {
        // The transitions are pasted in as they stand, so the caller passes JSON objects separated
        // by commas, without the brackets. An empty string gives an empty list.
        dir.Write(file, std::string(R"({"parameters":)") + kParams + R"(,"defaultState":")" + defaultState +
                            R"(",
          "states":[{"name":"Idle","clip":"anim/t/hold0.clip.json"},{"name":"Ten","clip":"anim/t/hold10.clip.json"},
                    {"name":"MinusTen","clip":"anim/t/holdm10.clip.json"},{"name":"Scale","clip":"anim/t/scale2.clip.json"},
                    {"name":"Move","clip":"anim/t/move.clip.json"}],
          "transitions":[)" +
                            transitions + "]}");
    }
    // Returns a pointer owned by the world, valid until the next Start or TearDown. Extra
    // components are pasted in front of the animator and must end with a comma.
    Animator* Start(const std::string& controller, const std::string& extraComponents = "") {
        // Assigning the new world directly would build it while the old one was still alive; the
        // reset makes sure that one world exists at a time.
        world.reset();
        world = std::make_unique<AnimWorld>(dir.root());
        // Child is authored at y 1 while the position clips write y 0, so an authored pose can be
        // told from an animated one even where x is 0 in both.
        world->Load(R"({"objects":[{"name":"P","components":[)" + extraComponents +
                    R"({"type":"Animator","controller":")" + controller +
                    R"("}],"children":[{"name":"Child","pos":[0,1,0]}]}]})");
        return world->Get<Animator>("P");
    }
    // Dereferences the lookup, so it must not be called once Child has been destroyed or renamed.
    Vector3 Child() { return world->Find("P/Child")->transform().localPosition(); }
};

// The set function runs between Start and the one frame that follows. The expected result is
// checked on the state and on the pose.
struct ConditionCase {
    const char* name;
    const char* condition;
    std::function<void(Animator&)> set;
    bool fires;
};

TEST_F(AnimatorFixture, ConditionsOnEveryParameterType) {
    const ConditionCase cases[] = {
        {"int equals, met", R"({"param":"i","op":"equals","value":3})",
         [](Animator& a) { a.SetInteger("i", 3); }, true},
        {"int equals, not met", R"({"param":"i","op":"equals","value":3})",
         [](Animator& a) { a.SetInteger("i", 2); }, false},
        {"int notEqual, met", R"({"param":"i","op":"notEqual","value":0})",
         [](Animator& a) { a.SetInteger("i", -1); }, true},
        {"int notEqual, not met", R"({"param":"i","op":"notEqual","value":0})", [](Animator&) {}, false},
        {"int greater, met", R"({"param":"i","op":"greater","value":2})",
         [](Animator& a) { a.SetInteger("i", 3); }, true},
        {"int greater, equal is not greater", R"({"param":"i","op":"greater","value":2})",
         [](Animator& a) { a.SetInteger("i", 2); }, false},
        {"int less, met", R"({"param":"i","op":"less","value":2})", [](Animator& a) { a.SetInteger("i", 1); },
         true},
        {"int less, equal is not less", R"({"param":"i","op":"less","value":2})",
         [](Animator& a) { a.SetInteger("i", 2); }, false},
        {"float greater, met", R"({"param":"f","op":"greater","value":0.5})",
         [](Animator& a) { a.SetFloat("f", 0.51f); }, true},
        {"float greater, equal", R"({"param":"f","op":"greater","value":0.5})",
         [](Animator& a) { a.SetFloat("f", 0.5f); }, false},
        {"float less, met", R"({"param":"f","op":"less","value":0.5})",
         [](Animator& a) { a.SetFloat("f", 0.49f); }, true},
        {"float less, not met", R"({"param":"f","op":"less","value":-0.5})", [](Animator&) {}, false},
        {"bool true, met", R"({"param":"b","op":"true"})", [](Animator& a) { a.SetBool("b", true); }, true},
        {"bool true, default false", R"({"param":"b","op":"true"})", [](Animator&) {}, false},
        {"bool false, default false", R"({"param":"b","op":"false"})", [](Animator&) {}, true},
        {"bool false, set true", R"({"param":"b","op":"false"})", [](Animator& a) { a.SetBool("b", true); },
         false},
        {"trigger, set", R"({"param":"go"})", [](Animator& a) { a.SetTrigger("go"); }, true},
        {"trigger, set and reset", R"({"param":"go"})",
         [](Animator& a) {
             a.SetTrigger("go");
             a.ResetTrigger("go");
         },
         false},
        {"trigger, never set", R"({"param":"go","op":"set"})", [](Animator&) {}, false},
    };
    // Every case gets a file name of its own, case0, case1 and so on, so none depends on an
    // earlier file being read again.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "anim/t/case" + std::to_string(n++) + ".controller.json";
        WriteController(file, std::string(R"({"from":"Idle","to":"Ten","duration":0,"conditions":[)") +
                                  c.condition + "]}");
        Animator* a = Start(file);
        ASSERT_NE(a, nullptr);
        c.set(*a);
        world->Frames(1);
        EXPECT_EQ(a->IsInState("Ten"), c.fires) << a->currentStateName();
        // With duration 0 the target's pose is already written in the frame the transition fires:
        // x is 10 after a single frame, not one frame later.
        EXPECT_FLOAT_EQ(Child().x, c.fires ? 10.0f : 0.0f);
    }
}

TEST_F(AnimatorFixture, AllConditionsOfATransitionMustHold) {
    WriteController("anim/t/c.controller.json", R"({"from":"Idle","to":"Ten","duration":0,"conditions":[
        {"param":"b","op":"true"},{"param":"i","op":"equals","value":2}]})");
    Animator* a = Start("anim/t/c.controller.json");
    // One condition of the two holds here, which must not be enough; setting i to 2 below
    // completes the pair.
    a->SetBool("b", true);
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Idle"));
    a->SetInteger("i", 2);
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Ten"));
}

// The two transitions form a loop on the same trigger, so a trigger that stayed set would send the
// animator back and forth, one state per frame.
TEST_F(AnimatorFixture, ATriggerIsConsumedByTheTransitionThatFires) {
    WriteController("anim/t/c.controller.json",
                    R"({"from":"Idle","to":"Ten","duration":0,"conditions":[{"param":"go"}]},
        {"from":"Ten","to":"Idle","duration":0,"conditions":[{"param":"go"}]})");
    Animator* a = Start("anim/t/c.controller.json");
    a->SetTrigger("go");
    EXPECT_TRUE(a->GetTrigger("go"));
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Ten"));
    EXPECT_FALSE(a->GetTrigger("go"));
    // The odd number matters. An unconsumed trigger would lead to Idle, Ten, Idle over three
    // frames and be caught, while two frames would end in Ten again and hide it.
    world->Frames(3);
    EXPECT_TRUE(a->IsInState("Ten")); // one trigger, one transition
    a->SetTrigger("go");
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Idle"));
}

// The trigger is tested by the way out of Ten alone, so while the animator sits in Idle nothing
// can use it up.
TEST_F(AnimatorFixture, ATriggerNoTransitionTestsStaysSetUntilUsed) {
    WriteController("anim/t/c.controller.json",
                    R"({"from":"Ten","to":"Idle","duration":0,"conditions":[{"param":"go"}]},
        {"from":"Idle","to":"Ten","duration":0,"conditions":[{"param":"b","op":"true"}]})");
    Animator* a = Start("anim/t/c.controller.json");
    a->SetTrigger("go");
    world->Frames(5);
    EXPECT_TRUE(a->GetTrigger("go"));
    a->SetBool("b", true);
    // One transition is taken per frame here: Ten is entered and the trigger that would lead
    // straight out again waits for the next frame.
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Ten"));
    a->SetBool("b", false);
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Idle")); // the waiting trigger fired the way back
    EXPECT_FALSE(a->GetTrigger("go"));
}

// The exit time is in normalized time of the source state. At 0.4 it has not been reached; the
// next step brings Move to 0.55, past 0.5, and the same call already shows Ten's pose.
TEST_F(AnimatorFixture, ExitTimeWaitsForTheSourceState) {
    WriteController("anim/t/c.controller.json", R"({"from":"Move","to":"Ten","duration":0,"exitTime":0.5})",
                    "Move");
    Animator* a = Start("anim/t/c.controller.json");
    a->Evaluate(0.4f);
    EXPECT_TRUE(a->IsInState("Move"));
    EXPECT_NEAR(a->normalizedTime(), 0.4f, 1e-5f);
    EXPECT_NEAR(Child().x, 0.4f, 1e-5f);
    a->Evaluate(0.15f);
    EXPECT_TRUE(a->IsInState("Ten"));
    EXPECT_FLOAT_EQ(Child().x, 10);
}

TEST_F(AnimatorFixture, ExitTimeAndConditionsTogether) {
    WriteController(
        "anim/t/c.controller.json",
        R"({"from":"Move","to":"Ten","duration":0,"exitTime":0.5,"conditions":[{"param":"b","op":"true"}]})",
        "Move");
    Animator* a = Start("anim/t/c.controller.json");
    a->SetBool("b", true);
    a->Evaluate(0.3f);
    EXPECT_TRUE(a->IsInState("Move")); // too early
    a->SetBool("b", false);
    // Move now stands at 0.8, past the exit time, but b is false.
    a->Evaluate(0.5f);
    EXPECT_TRUE(a->IsInState("Move")); // late enough, condition false
    a->SetBool("b", true);
    // The exit time is a lower bound and not a moment that can be missed: 0.5 was passed in the
    // step before, and at 0.81 the transition still fires as soon as the condition holds.
    a->Evaluate(0.01f);
    EXPECT_TRUE(a->IsInState("Ten"));
}

// The conditions stay true for as long as b is left alone, so without the rule against
// self-transitions Move would start over on every Evaluate and stay at time 0.
TEST_F(AnimatorFixture, AnyStateTransitionsDoNotRestartTheirOwnTarget) {
    WriteController("anim/t/c.controller.json",
                    R"({"from":"*","to":"Move","duration":0,"conditions":[{"param":"b","op":"true"}]},
        {"from":"*","to":"Idle","duration":0,"conditions":[{"param":"b","op":"false"}]})");
    Animator* a = Start("anim/t/c.controller.json");
    a->SetBool("b", true);
    a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("Move"));
    a->Evaluate(0.3f);
    a->Evaluate(0.3f);
    EXPECT_TRUE(a->IsInState("Move"));
    // The step that fires the transition does not advance the state it enters: 0.1 goes to the old
    // state, and Move plays 0.3 + 0.3 = 0.6, not 0.7.
    EXPECT_NEAR(a->normalizedTime(), 0.6f, 1e-5f); // kept playing, not restarted each frame
    a->SetBool("b", false);
    a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("Idle"));
}

TEST_F(AnimatorFixture, AnAnyStateTransitionMayRestartItsTargetWhenAllowed) {
    WriteController(
        "anim/t/c.controller.json",
        R"({"from":"*","to":"Move","duration":0,"canTransitionToSelf":true,"conditions":[{"param":"go"}]})",
        "Move");
    Animator* a = Start("anim/t/c.controller.json");
    a->Evaluate(0.5f);
    a->SetTrigger("go");
    a->Evaluate(0.1f);
    EXPECT_TRUE(a->IsInState("Move"));
    // Move had played 0.5 when the trigger was set. The restart puts it at 0, and the 0.1 of this
    // step is not added to the new run.
    EXPECT_NEAR(a->normalizedTime(), 0, 1e-5f);
}

// Transitions are looked at again only when something they test may have changed. With every
// parameter left alone, a state entered from code, a transition that restarts its own state and
// a fade that carries on must still be seen to.
TEST_F(AnimatorFixture, TransitionsAreLookedAtAgainWhenTheStateChangesWithoutAParameter) {
    // Each case gets one step of 0.1, then its act, then five steps of 0.1 and one of 0.5. The
    // normalized time at the end tells in which step Move was last entered.
    struct Case {
        const char* name;
        const char* transitions;
        std::function<void(Animator&)> act;
        const char* state;
        float normalized;
    };
    // An expected 0.9 means that Move was entered in the first of the five steps, leaving 4 x 0.1
    // + 0.5 to play. In the last case this is before the 0.2 second fade into Ten is over, so the
    // target of a running fade can already leave by its own transition. The restarting case ends
    // at 0 because the last step restarts it too.
    const Case cases[] = {
        {"a state entered from code leaves by its own transition",
         R"({"from":"Ten","to":"Move","duration":0,"conditions":[{"param":"b","op":"false"}]})",
         [](Animator& a) { a.Play("Ten"); }, "Move", 0.9f},
        {"a held condition restarts its own state every frame",
         R"({"from":"*","to":"Move","duration":0,"canTransitionToSelf":true,"conditions":[{"param":"b","op":"false"}]})",
         [](Animator&) {}, "Move", 0},
        {"the state faded into leaves by its own transition",
         R"({"from":"Idle","to":"Ten","duration":0.2,"conditions":[{"param":"b","op":"false"}]},
            {"from":"Ten","to":"Move","duration":0,"conditions":[{"param":"b","op":"false"}]})",
         [](Animator&) {}, "Move", 0.9f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file name is rewritten for every case, so this counts on the new world that
        // Start makes reading the controller afresh.
        WriteController("anim/t/c.controller.json", c.transitions);
        Animator* a = Start("anim/t/c.controller.json");
        a->Evaluate(0.1f);
        c.act(*a);
        for (int i = 0; i < 5; ++i) a->Evaluate(0.1f);
        a->Evaluate(0.5f);
        EXPECT_TRUE(a->IsInState(c.state)) << a->currentStateName();
        EXPECT_FALSE(a->isInTransition());
        EXPECT_NEAR(a->normalizedTime(), c.normalized, 1e-5f);
    }
}

// A pose writes parents and children in whatever order the clip lists them, and every transform
// below them, animated or not, must stand where its chain puts it after each frame.
TEST_F(AnimatorFixture, EveryTransformBelowAPoseFollowsItWhateverTheCurveOrder) {
    // The curves run from the grandchild up to the root, the reverse of the hierarchy. The empty
    // path is the animator's own object. Tip has no curve and can move only through its parents.
    dir.Write("anim/t/chain.clip.json", R"({"length":1,"loop":true,"curves":[
        {"path":"Child/Grand","property":"position","keys":[{"t":0,"v":[0,1,0]},{"t":1,"v":[0,3,0]}]},
        {"path":"Child","property":"rotation","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[0,0,180]}]},
        {"path":"","property":"position","keys":[{"t":0,"v":[0,0,0]},{"t":1,"v":[4,0,0]}]}]})");
    dir.Write("anim/t/chain.controller.json", R"({"parameters":[],"defaultState":"Chain",
        "states":[{"name":"Chain","clip":"anim/t/chain.clip.json"}],"transitions":[]})");
    // Start is not used because its scene has no Grand or Tip.
    world = std::make_unique<AnimWorld>(dir.root());
    world->Load(R"({"objects":[{"name":"P","components":[{"type":"Animator","controller":"anim/t/chain.controller.json"}],
        "children":[{"name":"Child","pos":[0,1,0],"children":[{"name":"Grand","pos":[0,1,0],
            "children":[{"name":"Tip","pos":[1,0,0]}]}]}]}]})");
    Animator* a = world->Get<Animator>("P");
    ASSERT_NE(a, nullptr);
    // Ordered from the root down, since the loop below multiplies each local matrix onto the
    // product of its parents.
    const Transform* links[] = {&world->Find("P")->transform(), &world->Find("P/Child")->transform(),
                                &world->Find("P/Child/Grand")->transform(),
                                &world->Find("P/Child/Grand/Tip")->transform()};
    for (int frame = 0; frame < 6; ++frame) {
        // Six steps of 0.15 end at 0.9, inside the one second clip, so the loop never wraps and
        // the pose differs in every frame.
        a->Evaluate(0.15f);
        // The chain's product, from the local values alone.
        Matrix4x4 m = Matrix4x4::identity();
        for (const Transform* t : links) {
            m = m * Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
            const Vector3 expected = m.GetPosition();
            // Each link is compared, not just the tip, so a failure names the first transform in
            // the chain that was left behind.
            EXPECT_LT((t->position() - expected).magnitude(), 1e-4f)
                << "frame " << frame << ", " << t->gameObject().name() << " at " << t->position() << ", not "
                << expected;
        }
    }
}

// Idle holds x 0 and Ten holds x 10, so during the one second fade x is ten times the fade's
// progress.
TEST_F(AnimatorFixture, ACrossFadeBlendsThePosesOfBothStates) {
    WriteController("anim/t/c.controller.json",
                    R"({"from":"Idle","to":"Ten","duration":1,"conditions":[{"param":"go"}]})");
    Animator* a = Start("anim/t/c.controller.json");
    a->Evaluate(0.1f);
    a->SetTrigger("go");
    // The starting step does not count towards the fade, which is why the first row below, 0.25
    // later, expects 2.5 and not 3.5. Until the fade is over the source remains the current state
    // and the target is the next one.
    a->Evaluate(0.1f); // the fade starts
    EXPECT_TRUE(a->isInTransition());
    EXPECT_EQ(a->currentStateName(), "Idle");
    EXPECT_EQ(a->nextStateName(), "Ten");
    struct {
        float step, x;
    } rows[] = {{0.25f, 2.5f}, {0.25f, 5}, {0.25f, 7.5f}, {0.25f, 10}};
    // The fourth step brings the fade to exactly 1, and in that same call Ten becomes the current
    // state.
    for (const auto& r : rows) {
        a->Evaluate(r.step);
        EXPECT_NEAR(Child().x, r.x, 1e-4f);
    }
    EXPECT_FALSE(a->isInTransition());
    EXPECT_EQ(a->currentStateName(), "Ten");
}

// Both transitions start from any state, so the second can fire while the first is still fading.
TEST_F(AnimatorFixture, AnInterruptedFadeGoesOnFromThePoseItReached) {
    WriteController(
        "anim/t/c.controller.json",
        R"({"from":"*","to":"Ten","duration":1,"conditions":[{"param":"i","op":"equals","value":1}]},
        {"from":"*","to":"MinusTen","duration":1,"conditions":[{"param":"i","op":"equals","value":2}]})");
    Animator* a = Start("anim/t/c.controller.json");
    a->SetInteger("i", 1);
    // This step starts the fade without advancing it, so the 0.5 that follows gives x 5 and not
    // 5.1.
    a->Evaluate(0.01f);
    a->Evaluate(0.5f);
    ASSERT_NEAR(Child().x, 5, 1e-4f);
    a->SetInteger("i", 2);
    // A step of 0 still tests the transitions. It lets the switch be seen on its own: the target
    // changes while the pose stays where it was.
    a->Evaluate(0); // the new fade starts where the old one stood
    EXPECT_NEAR(Child().x, 5, 1e-4f);
    EXPECT_EQ(a->nextStateName(), "MinusTen");
    a->Evaluate(0.5f);
    // The start value shows in the result. From the reached pose the middle is (5 - 10) / 2 =
    // -2.5; starting from Ten's own pose would give 0, and from Idle's -5.
    EXPECT_NEAR(Child().x, -2.5f, 1e-4f); // halfway from 5 to -10
    a->Evaluate(0.6f);
    EXPECT_NEAR(Child().x, -10, 1e-4f);
    EXPECT_TRUE(a->IsInState("MinusTen"));
}

// Ten animates the position and Scale does not. Position must go back to the authored (0, 1, 0) on
// the change of state, or Child would be left at x 10 by a state that no longer plays.
TEST_F(AnimatorFixture, ChannelsAStateLeavesAloneReturnToTheirAuthoredValues) {
    WriteController("anim/t/c.controller.json",
                    R"({"from":"Ten","to":"Scale","duration":0,"conditions":[{"param":"go"}]})", "Ten");
    Animator* a = Start("anim/t/c.controller.json");
    world->Frames(1);
    EXPECT_FLOAT_EQ(Child().x, 10);
    a->SetTrigger("go");
    world->Frames(1);
    EXPECT_EQ(Child(), Vector3(0, 1, 0));
    EXPECT_EQ(world->Find("P/Child")->transform().localScale(), Vector3(2, 2, 2));
}

TEST_F(AnimatorFixture, SpeedAndTimeScaleDriveThePlayback) {
    // The transition out of Move is out of reach: the fastest row gets to normalized time 0.5, far
    // from the exit time of 5.
    WriteController("anim/t/c.controller.json", R"({"from":"Move","to":"Idle","exitTime":5})", "Move");
    struct {
        const char* name;
        float animatorSpeed, timeScale;
        int frames;
        // A frame is 1/60 s, so 15 frames play 0.25 s at normal speed. The two factors multiply:
        // twice the animator speed gives 0.5, half the time scale 0.125, and a 0 in either holds
        // the pose.
        float x;
    } rows[] = {
        {"normal", 1, 1, 15, 0.25f},
        {"animator at twice the speed", 2, 1, 15, 0.5f},
        {"time at half speed", 1, 0.5f, 15, 0.125f},
        {"paused time", 1, 0, 15, 0},
        {"held animator", 0, 1, 15, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Animator* a = Start("anim/t/c.controller.json");
        a->speed = r.animatorSpeed;
        Time::SetTimeScale(r.timeScale);
        world->Frames(r.frames);
        // The time scale is global, so it is put back before the next row builds its world and
        // before other tests run.
        Time::SetTimeScale(1);
        EXPECT_NEAR(Child().x, r.x, 1e-4f);
    }
}

// Move is used because its pose changes every frame, so x would give away an animator that went on
// playing while disabled.
TEST_F(AnimatorFixture, ADisabledAnimatorHoldsItsPoseAndState) {
    WriteController("anim/t/c.controller.json",
                    R"({"from":"Move","to":"Ten","duration":0,"conditions":[{"param":"go"}]})", "Move");
    Animator* a = Start("anim/t/c.controller.json");
    world->Frames(6);
    const float x = Child().x;
    a->SetEnabled(false);
    // Parameters can still be written while the animator is disabled. The trigger is not lost: it
    // waits and fires in the first frame after enabling.
    a->SetTrigger("go");
    world->Frames(10);
    EXPECT_FLOAT_EQ(Child().x, x);
    EXPECT_TRUE(a->IsInState("Move"));
    a->SetEnabled(true);
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Ten"));
}

TEST_F(AnimatorFixture, ParameterIdsAndNamesAddressTheSameValue) {
    static constexpr int kF = Animator::StringToHash("f");
    // The hash has to be usable in constant expressions, and both functions must agree, or ids
    // made with one would miss parameters stored under the other.
    static_assert(kF == AnimatorNameHash("f"));
    WriteController("anim/t/c.controller.json", "");
    Animator* a = Start("anim/t/c.controller.json");
    a->SetFloat(kF, 0.75f);
    EXPECT_FLOAT_EQ(a->GetFloat("f"), 0.75f);
    a->SetInteger("i", 9);
    EXPECT_EQ(a->GetInteger(Animator::StringToHash("i")), 9);
    a->SetBool(Animator::StringToHash("b"), true);
    EXPECT_TRUE(a->GetBool("b"));
    EXPECT_TRUE(a->HasParameter(kF));
    // Ids depend on case: f is declared, F is not.
    EXPECT_FALSE(a->HasParameter(Animator::StringToHash("F")));
}

TEST_F(AnimatorFixture, UnknownOrMistypedParametersWarnOnceAndChangeNothing) {
    WriteController("anim/t/c.controller.json", "");
    Animator* a = Start("anim/t/c.controller.json");
    // Capturing starts after Start, so messages from loading do not enter the count.
    LogCapture log;
    a->SetFloat("speed", 1);
    a->SetFloat("speed", 2);
    EXPECT_FLOAT_EQ(a->GetFloat("speed"), 0);
    a->SetFloat("i", 2.5f); // i is an int
    a->SetFloat("i", 3.5f);
    EXPECT_EQ(a->GetInteger("i"), 0);
    a->SetTrigger(Animator::StringToHash("nope"));
    // Five bad writes give three warnings: one for the unknown name, one for the wrong type and
    // one for the unknown id, with the repeats silent. Reading the unknown name returned 0 without
    // adding a fourth.
    ASSERT_EQ(CountLevel(log, LogLevel::Warning), 3) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_TRUE(log.Contains("Animator on 'P': no parameter 'speed' in anim/t/c.controller.json"));
    EXPECT_TRUE(log.Contains("parameter 'i' is of type int, not float"));
    // A hash cannot be turned back into a name, so this message can speak of an id only.
    EXPECT_TRUE(log.Contains("no parameter with id"));
}

// Sets a parameter when created, before the animator behind it on the object has been created.
class EarlySetter : public Component {
public:
    // The pointer is used unchecked, so the animator must already be found on the object, even
    // though its own Awake has yet to run.
    void Awake() override { GetComponent<Animator>()->SetInteger("i", 1); }
};

TEST_F(AnimatorFixture, ParametersSetBeforeTheAnimatorIsCreatedAreKept) {
    // The loader makes components from their type names, so the type has to be registered before
    // Start loads the scene.
    ComponentRegistry::Global().Register<EarlySetter>("EarlySetter");
    WriteController(
        "anim/t/c.controller.json",
        R"({"from":"Idle","to":"Ten","duration":0,"conditions":[{"param":"i","op":"equals","value":1}]})");
    Animator* a = Start("anim/t/c.controller.json", R"({"type":"EarlySetter"},)");
    EXPECT_EQ(a->GetInteger("i"), 1);
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Ten"));
}

TEST_F(AnimatorFixture, PlayAndCrossFadeFromCode) {
    WriteController("anim/t/c.controller.json", "");
    Animator* a = Start("anim/t/c.controller.json");
    // The second argument is the normalized time to start at. Evaluate(0) then writes the pose
    // without playing on, so x is 0.5.
    a->Play("Move", 0.5f);
    a->Evaluate(0);
    EXPECT_NEAR(Child().x, 0.5f, 1e-5f);
    a->CrossFade("Ten", 0.5f);
    // A fade asked for from code advances with the very next step, unlike one that a transition
    // starts within a step. The source keeps playing meanwhile: Move goes from 0.5 to 0.75, and
    // the blend is 5.375.
    a->Evaluate(0.25f); // Move at 0.75 and Ten at 10, half each
    EXPECT_NEAR(Child().x, (0.75f + 10) / 2, 1e-4f);
    LogCapture log;
    a->Play("Nowhere");
    EXPECT_TRUE(log.Contains("Play: no state 'Nowhere'"));
    // The unknown state is reported and otherwise ignored: the fade into Ten is still running.
    EXPECT_TRUE(a->isInTransition());
}

TEST_F(AnimatorFixture, ASwitchedControllerStartsFromTheAuthoredPose) {
    WriteController("anim/t/ten.controller.json", "", "Ten");
    WriteController("anim/t/scale.controller.json", "", "Scale");
    Animator* a = Start("anim/t/ten.controller.json");
    world->Frames(1);
    ASSERT_FLOAT_EQ(Child().x, 10);
    // Ten leaves Child at x 10. If the new controller took that as its starting pose, Child would
    // stay there, since Scale has no position curve to move it.
    a->SetController("anim/t/scale.controller.json");
    world->Frames(1);
    EXPECT_TRUE(a->IsInState("Scale"));
    EXPECT_EQ(Child(), Vector3(0, 1, 0));
    EXPECT_EQ(world->Find("P/Child")->transform().localScale(), Vector3(2, 2, 2));
}

TEST_F(AnimatorFixture, CurvesOnMissingPathsWarnOnceAndTheRestStillPlays) {
    dir.Write("anim/t/partial.clip.json", R"({"length":1,"curves":[
        {"path":"Missing/Bone","property":"position","keys":[{"t":0,"v":[5,5,5]}]},
        {"path":"Child","property":"position","keys":[{"t":0,"v":[3,0,0]}]}]})");
    // No default state is named, and the controller's one state plays all the same, as x 3 below
    // shows.
    dir.Write("anim/t/p.controller.json", R"({"states":[{"name":"S","clip":"anim/t/partial.clip.json"}]})");
    LogCapture log;
    Animator* a = Start("anim/t/p.controller.json");
    world->Frames(2);
    EXPECT_FLOAT_EQ(Child().x, 3);
    // A second load binds another animator to the same clip. The count of 1 below covers both, so
    // the warning belongs to the clip and path and is not repeated per animator.
    world->Load(
        R"({"objects":[{"name":"P","components":[{"type":"Animator","controller":"anim/t/p.controller.json"}],
                                 "children":[{"name":"Child"}]}]})");
    world->Frames(2);
    EXPECT_EQ(CountLevel(log, LogLevel::Warning), 1);
    EXPECT_TRUE(log.Contains("anim/t/partial.clip.json animates 'Missing/Bone', which is not below 'P'"));
    (void)a;
}

TEST_F(AnimatorFixture, ABadControllerIsReportedOnceAndItsAnimatorsDoNothing) {
    // The controller itself can be read, but the clip its state names does not exist, and that is
    // enough to refuse the whole controller.
    dir.Write("anim/t/bad.controller.json", R"({"states":[{"name":"S","clip":"anim/t/none.clip.json"}]})");
    LogCapture log;
    world = std::make_unique<AnimWorld>(dir.root());
    world->Load(R"({"objects":[
        {"name":"P","components":[{"type":"Animator","controller":"anim/t/bad.controller.json"}],"children":[{"name":"Child","pos":[0,1,0]}]},
        {"name":"Q","components":[{"type":"Animator","controller":"anim/t/bad.controller.json"}]}]})");
    Animator* a = world->Get<Animator>("P");
    // Must be harmless on an animator that has no controller to look the parameter up in.
    a->SetFloat("f", 1);
    world->Frames(3);
    EXPECT_EQ(Child(), Vector3(0, 1, 0));
    EXPECT_EQ(a->runtimeController(), nullptr);
    EXPECT_EQ(a->currentStateName(), "");
    EXPECT_FALSE(a->IsInState("S"));
    // P and Q share the broken controller, yet one error is logged, naming P, the first of them in
    // the scene.
    ASSERT_EQ(CountLevel(log, LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(
        "Animator on 'P': anim/t/bad.controller.json: state 'S': anim/t/none.clip.json: file not found"));
}

// An empty path means that no controller was asked for, which is not an error. Writes are dropped
// without a warning and reads give the default, in contrast to the unknown parameters above.
TEST_F(AnimatorFixture, AnAnimatorWithoutControllerIsQuiet) {
    LogCapture log;
    Animator* a = Start("");
    a->SetBool("b", true);
    world->Frames(2);
    EXPECT_FALSE(a->GetBool("b"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(AnimatorFixture, ADestroyedAnimatedChildIsSkipped) {
    WriteController("anim/t/c.controller.json", "", "Ten");
    Animator* a = Start("anim/t/c.controller.json");
    world->Frames(1);
    world->engine->Destroy(world->Find("P/Child"));
    // Ten's clip has a curve for Child, so these frames would write to the destroyed transform if
    // the binding were not checked.
    world->Frames(3);
    EXPECT_TRUE(a->IsInState("Ten"));
    EXPECT_EQ(world->Find("P/Child"), nullptr);
}

// Curves are tied to transforms by path. After the rename the path Child leads to another object,
// and Rebind is what makes the animator look it up again.
TEST_F(AnimatorFixture, RebindTakesUpANewHierarchy) {
    WriteController("anim/t/c.controller.json", "", "Ten");
    Animator* a = Start("anim/t/c.controller.json");
    world->Frames(1);
    GameObject* child = world->Find("P/Child");
    child->SetName("Renamed");
    GameObject* other =
        world->engine->world().activeScene().CreateGameObject("Child", &world->Find("P")->transform());
    // The clip holds (10, 0, 0), so the 7 must be gone after the next frame, which shows that the
    // new Child is the one being animated.
    other->transform().SetLocalPosition({0, 7, 0});
    a->Rebind();
    world->Frames(1);
    EXPECT_EQ(other->transform().localPosition(), Vector3(10, 0, 0));
    EXPECT_EQ(child->transform().localPosition(), Vector3(0, 1, 0)); // given back its authored pose
}

} // namespace
} // namespace animtest
