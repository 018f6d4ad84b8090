/*
 * Checks the stack of scene states by its traces: recorders append the events of their states to
 * one shared list, which a test compares as a single string. The usual course is to load a stack
 * written as text, step one frame so the initial states are pushed and settled, clear the trace,
 * then act and step again. Two tables cover the events of a frame and the effects of a push or
 * pop. Single tests cover the start, repeated pushes, a push or an exception in the middle of a
 * walk, and a destroyed state.
 */
#include "StatesTestSupport.h"

#include "platform/services/Log.h"

#include <map>
#include <sstream>

namespace statestest {
namespace {

// "A+ B- C" -> states A, B, C with UpdateParentState true, false, false.
std::vector<std::pair<std::string, bool>> ParseStack(const std::string& text) {
    std::vector<std::pair<std::string, bool>> out;
    std::istringstream in(text);
    // Extraction skips blanks and yields no empty word, so back() is valid below and an empty text
    // gives an empty stack.
    for (std::string word; in >> word;) {
        // Read before the sign is cut off. A bare name counts as pausing, the same as one with
        // '-'.
        const bool passes = word.back() == '+';
        if (word.back() == '+' || word.back() == '-') word.pop_back();
        out.emplace_back(word, passes);
    }
    return out;
}

class SceneStateManagerTest : public StatesTest {
protected:
    // States A to D are always in the scene; `stack` names the initial ones, bottom first, with their
    // flags (the others pause).
    void LoadStack(const std::string& stack) {
        json objects = json::array();
        std::vector<std::string> initial;
        std::map<std::string, bool> flags;
        for (auto& [name, passes] : ParseStack(stack)) {
            initial.push_back(name);
            flags[name] = passes;
        }
        objects.push_back(ManagerObject(initial));
        // Indexing the map adds false for a state the stack does not name, so D gets a flag even
        // when just A is listed.
        for (const char* name : {"A", "B", "C", "D"}) objects.push_back(StateObject(name, flags[name]));
        Load(objects);
    }
    std::string CurrentName() const {
        auto* s = dynamic_cast<SceneState*>(Manager()->CurrentState());
        // An empty stack has a null current state, which the cast passes on and which reads as "".
        return s ? s->gameObject().name() : "";
    }
    // Takes the entries out as well, so the next call returns just what happened in between.
    std::string TakeTrace() {
        std::string t = Joined(Trace());
        Trace().clear();
        return t;
    }
};

// One frame at 0.02 s runs one physics-step walk, then the frame update and late update walks.
struct WalkCase {
    const char* name;
    const char* stack;
    const char* frame;
};

void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class StackWalk : public SceneStateManagerTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(StackWalk, EachStateGetsTheEventsItsPlaceAllows) {
    LoadStack(GetParam().stack);
    eng::HeadlessDriver d(*engine, 0.02f);
    // This frame pushes the initial states and raises their activation events. They are cleared so
    // that the second frame shows the steady pattern alone.
    d.Step();
    Trace().clear();
    d.Step();
    EXPECT_EQ(Joined(Trace()), GetParam().frame);
}

// Walks go from the top down. In "A B-" the flag of B is false, so A gets Pause in place of Update
// and neither Fixed nor Late. In "A+ B+ C-" the pause set by C reaches A as well, although B's own
// flag would let events pass.
const WalkCase kWalkCases[] = {
    {"PausingTopFreezesTheStateBelow", "A B-", "B.Fixed B.Update A.Pause B.Late"},
    {"PassingTopKeepsTheStateBelowRunning", "A- B+", "B.Fixed A.Fixed B.Update A.Update B.Late A.Late"},
    {"PausingMiddleStopsOnlyBelowItself", "A+ B- C+",
     "C.Fixed B.Fixed C.Update B.Update A.Pause C.Late B.Late"},
    {"PauseHoldsDownToTheBottom", "A+ B+ C-", "C.Fixed C.Update B.Pause A.Pause C.Late"},
    {"LoneStateGetsItsOwnEvents", "A-", "A.Fixed A.Update A.Late"},
    {"EmptyStackRaisesNothing", "", ""},
};
INSTANTIATE_TEST_SUITE_P(Stacks, StackWalk, ::testing::ValuesIn(kWalkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A push or pop on a settled stack: what happens at once, and at the next walk.
struct TransitionCase {
    const char* name;
    const char* stack;
    char op; // '+' push, '-' pop
    const char* target;
    const char* atOnce;
    const char* currentAfterOp;
    const char* atNextWalk;
    const char* currentAfterWalk;
};

void PrintTo(const TransitionCase& c, std::ostream* os) { *os << c.name; }

class StackTransition : public SceneStateManagerTest, public ::testing::WithParamInterface<TransitionCase> {};

TEST_P(StackTransition, TopmostAndOrderChangeAtTheNextWalk) {
    const TransitionCase& c = GetParam();
    // Fixed, update and late events would bury the few transition events compared here.
    TraceFrameEvents() = false;
    LoadStack(c.stack);
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    Trace().clear();

    SceneState* target = State(c.target);
    if (c.op == '+')
        Manager()->Push(target);
    else
        Manager()->Pop(target);
    // Taken before a step, so it holds just what the call itself raised.
    EXPECT_EQ(TakeTrace(), c.atOnce);
    EXPECT_EQ(CurrentName(), c.currentAfterOp);

    d.Step();
    EXPECT_EQ(TakeTrace(), c.atNextWalk);
    EXPECT_EQ(CurrentName(), c.currentAfterWalk);
}

// Pushing C onto A and B raises C.Activate at once while B stays current; the next walk makes C
// topmost, B resigns, and C gets order 2, counted from 0 at the bottom. Popping the top leaves no
// current state until the next walk. An order event comes only when the number changes, so a first
// push, which stays at 0, has none.
const TransitionCase kTransitionCases[] = {
    {"PushOntoTwo", "A B", '+', "C", "C.Activate", "B", "C.Top B.Resign C.Order2", "C"},
    {"FirstPushKeepsOrderZero", "", '+', "A", "A.Activate", "", "A.Top", "A"},
    {"SecondPush", "A", '+', "B", "B.Activate", "A", "B.Top A.Resign B.Order1", "B"},
    {"PopOfTheTop", "A B C", '-', "C", "C.Resign C.Deactivate", "", "B.Top", "B"},
    {"PopOfTheOnlyState", "A", '-', "A", "A.Resign A.Deactivate", "", "", ""},
    {"PopBelowTheTopRenumbers", "A B C", '-', "B", "B.Deactivate", "C", "C.Order1", "C"},
    {"PopOfAnAbsentState", "A B", '-', "C", "", "B", "", "B"},
    {"PushOfTheTopAgainIsIgnored", "A B", '+', "B", "", "B", "", "B"},
    {"PushOfAStateBelowIsIgnored", "A B", '+', "A", "", "B", "", "B"},
};
INSTANTIATE_TEST_SUITE_P(Stacks, StackTransition, ::testing::ValuesIn(kTransitionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneStateManagerTest, InitialStatesArePushedAtStartAndEachComponentGetsItsOwnContextsState) {
    TraceFrameEvents() = false;
    LoadStack("A B");
    for (const char* name : {"A", "B"})
        EXPECT_EQ(Get<Recorder>(std::string(name) + "/Rec")->state, static_cast<ISceneState*>(State(name)))
            << name;
    // Loading does not push the initial states; that happens in the first frame.
    EXPECT_EQ(Manager()->CurrentState(), nullptr);
    EXPECT_FALSE(State("A")->IsVisible());

    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    // Both are pushed before the first walk, so A is never topmost and raises neither Top nor
    // Resign. Its order stays 0 and raises no event.
    EXPECT_EQ(TakeTrace(), "A.Activate B.Activate B.Top B.Order1");
    EXPECT_EQ(CurrentName(), "B");
    EXPECT_TRUE(State("A")->IsVisible());
    EXPECT_FALSE(State("A")->IsTopmost());
    EXPECT_TRUE(State("B")->IsTopmost());
    EXPECT_EQ(State("A")->SortingOrder(), 0);
    EXPECT_EQ(State("B")->SortingOrder(), 1);
    EXPECT_FALSE(State("C")->IsVisible());
}

// A push of a state already on the stack (the top one or a lower one) is ignored, with a development
// log line: the state keeps one entry and its place, and one pop takes it off.
TEST_F(SceneStateManagerTest, PushOfAStateAlreadyOnTheStackIsIgnored) {
    LoadStack("A+ B+");
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    Trace().clear();

    for (const char* name : {"B", "A"}) {
        // A new capture for each push, so the count of one line is per push.
        eng::LogCapture log;
        Manager()->Push(State(name));
        EXPECT_EQ(log.lines().size(), 1u) << name;
        EXPECT_TRUE(log.Contains("already on the stack")) << name;
        d.Step();
        // No Activate, Top or Order event: the repeated push changed neither the entry nor its
        // place.
        EXPECT_EQ(TakeTrace(), "B.Fixed A.Fixed B.Update A.Update B.Late A.Late") << name;
        EXPECT_EQ(CurrentName(), "B");
    }

    Manager()->Pop(State("B"));
    EXPECT_EQ(TakeTrace(), "B.Resign B.Deactivate");
    d.Step();
    // A was already active, so coming back to the top raises Top without another Activate.
    EXPECT_EQ(TakeTrace(), "A.Top A.Fixed A.Update A.Late");
    EXPECT_EQ(CurrentName(), "A");

    // Off the stack, it can be pushed again (its sorting order is still 1, so no order event).
    Manager()->Push(State("B"));
    d.Step();
    EXPECT_EQ(TakeTrace(), "B.Activate B.Top A.Resign B.Fixed A.Fixed B.Update A.Update B.Late A.Late");
}

TEST_F(SceneStateManagerTest, PushFromOnUpdateIsFirstWalkedByThatFramesLateUpdate) {
    json objects = json::array();
    objects.push_back(ManagerObject({"A"}));
    // The pusher is a child of A and observes A's updates, so the push happens inside the update
    // walk.
    objects.push_back(StateObject(
        "A", true,
        json::array({{{"name", "Pusher"}, {"components", {{{"type", "PushOnUpdate"}, {"target", "B"}}}}}})));
    objects.push_back(StateObject("B", false));
    Load(objects);
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    // B missed this frame's Fixed and Update, and its first frame event is Late. It is on top by
    // then and does not pass events on, so A gets no Late.
    EXPECT_EQ(TakeTrace(),
              "A.Activate A.Top A.Fixed A.Update push B.Activate B.Top A.Resign B.Order1 B.Late");
    d.Step();
    // The pusher acts once, and A now gets Pause instead of Update, so no second "push" appears.
    EXPECT_EQ(TakeTrace(), "B.Fixed B.Update A.Pause B.Late");
}

TEST_F(SceneStateManagerTest, ObserverFailureEndsThatWalkAndTheNextWalkStartsAfresh) {
    json objects = json::array();
    objects.push_back(ManagerObject({"A", "B"}));
    objects.push_back(StateObject("A", true));
    // The thrower comes after B's recorder among the children, and B.Update is traced before the
    // exception.
    objects.push_back(StateObject(
        "B", true, json::array({{{"name", "Thrower"}, {"components", {{{"type", "ThrowOnUpdate"}}}}}})));
    Load(objects);
    eng::LogCapture log;
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    // A.Update is missing because the exception ended the update walk before it reached A. The
    // late update is a walk of its own and reaches both states.
    EXPECT_EQ(TakeTrace(), "A.Activate B.Activate B.Top B.Order1 B.Fixed A.Fixed B.Update B.Late A.Late");
    EXPECT_TRUE(log.Contains("observer failed"));
    d.Step();
    EXPECT_EQ(TakeTrace(), "B.Fixed A.Fixed B.Update A.Update B.Late A.Late");
}

TEST_F(SceneStateManagerTest, DestroyedStateLeavesTheStackAtTheNextWalk) {
    LoadStack("A B+");
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    engine->Destroy(&State("B")->gameObject());
    // This step carries out the destruction. Its entries are cleared so that the frame below
    // stands alone.
    d.Step();
    Trace().clear();
    ASSERT_EQ(engine->world().Find("B"), nullptr);

    d.Step();
    // No Pop was called: A becomes topmost because the walk finds B gone.
    EXPECT_EQ(TakeTrace(), "A.Top A.Fixed A.Update A.Late");
    EXPECT_EQ(CurrentName(), "A");
}

} // namespace
} // namespace statestest
