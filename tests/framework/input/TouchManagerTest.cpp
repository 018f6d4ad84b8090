/*
 * Feeds scripted pointer input through a headless engine and checks which touch events come out,
 * in which frame and in what order. The listeners append short tokens to one shared trace,
 * TouchProbe subscribes them to the touch manager, and Frames turns the trace into a single string
 * to compare. The trace and the PointerOverUI handler belong to the whole process, so the fixture
 * resets them for each test. The probe types must be registered before a scene that names them is
 * loaded.
 */
#include "InputTestSupport.h"

#include "framework/input/TouchManager.h"
#include "platform/input/PointerOverUI.h"
#include "platform/scene/Time.h"

#include <fmt/format.h>

#include <ostream>
#include <utility>
#include <vector>

using namespace Groundwork;
using namespace inputtest;
using eng::Vector2;

namespace {

// (frame, token) of every touch event, and of the order-0 marker.
std::vector<std::pair<int64_t, std::string>>& Trace() {
    static std::vector<std::pair<int64_t, std::string>> t;
    return t;
}
// Stamps the token with the engine's current frame, so the trace shows when a listener was called
// and not only that it was.
void Add(std::string token) { Trace().emplace_back(eng::Time::frameCount(), std::move(token)); }

// "1: B | 2: C HB(R) H(+0.0500)": the frames that had events, in order.
std::string Frames() {
    std::string out;
    // No real frame is -1, so the first entry opens a group.
    int64_t frame = -1;
    for (const auto& [f, token] : Trace()) {
        // Entries arrive in time order, so comparing with the previous frame is enough to give
        // each frame one group. Frames without entries leave no gap mark.
        if (f != frame) {
            out += (out.empty() ? "" : " | ") + std::to_string(f) + ":";
            frame = f;
        }
        out += " " + token;
    }
    return out;
}
// Always shows the sign and four decimals, so 54 px of 1080 reads (+0.0500) and small float errors
// do not break the comparison.
std::string Coefficient(float v) { return fmt::format("({:+.4f})", v); }

// The tokens are B, C and E for the touch itself. HB and VB begin a gesture with its direction in
// brackets, H and V carry the movement, and HE and VE end it.
struct OnBegin : IOnTouchBegin {
    void Do(Vector2 p, bool isUI) override {
        Add("B");
        point = p;
        ui = isUI;
    }
    // Keeps the last point received, for the test that checks positions and not the trace.
    Vector2 point;
    bool ui = false;
};
struct OnCurrent : IOnTouchCurrent {
    void Do(Vector2 p) override {
        Add("C");
        point = p;
    }
    Vector2 point;
};
struct OnEnd : IOnTouchEnd {
    void Do(Vector2 p) override {
        Add("E");
        point = p;
    }
    Vector2 point;
};
struct OnBeginH : IOnTouchBeginHorizontal {
    void Do(bool toRight) override { Add(toRight ? "HB(R)" : "HB(L)"); }
};
struct OnCurrentH : IOnTouchCurrentHorizontal {
    void Do(float move) override { Add("H" + Coefficient(move)); }
};
struct OnEndH : IOnTouchEndHorizontal {
    void Do() override { Add("HE"); }
};
struct OnBeginV : IOnTouchBeginVertical {
    void Do(bool toTop) override { Add(toTop ? "VB(U)" : "VB(D)"); }
};
struct OnCurrentV : IOnTouchCurrentVertical {
    void Do(float move) override { Add("V" + Coefficient(move)); }
};
struct OnEndV : IOnTouchEndVertical {
    void Do() override { Add("VE"); }
};

// Subscribes one listener to each of the nine events of the touch manager it is given.
class TouchProbe : public Groundwork::AbstractBehaviour {
public:
    // Must have filled touch before OnEnable runs, since OnEnable uses it without a null check.
    void Inject(eng::Injector& in) override { in(touch); }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        // The listeners are passed by address and are members of the probe, so they live exactly
        // as long as it does.
        Observers().Observe(touch->OnTouchBegin(), &begin);
        Observers().Observe(touch->OnTouchCurrent(), &current);
        Observers().Observe(touch->OnTouchEnd(), &end);
        Observers().Observe(touch->OnTouchBeginHorizontal(), &beginH);
        Observers().Observe(touch->OnTouchCurrentHorizontal(), &currentH);
        Observers().Observe(touch->OnTouchEndHorizontal(), &endH);
        Observers().Observe(touch->OnTouchBeginVertical(), &beginV);
        Observers().Observe(touch->OnTouchCurrentVertical(), &currentV);
        Observers().Observe(touch->OnTouchEndVertical(), &endV);
    }

    ITouchManager* touch = nullptr;
    OnBegin begin;
    OnCurrent current;
    OnEnd end;
    OnBeginH beginH;
    OnCurrentH currentH;
    OnEndH endH;
    OnBeginV beginV;
    OnCurrentV currentV;
    OnEndV endV;
};

// A frame hook of the default order, as the scene state manager's.
class OrderZeroUpdate : public eng::Component {
public:
    // Leaves a mark in every frame, touched or not, which shows where default-order hooks run
    // relative to the touch events.
    void Update() override { Add("U0"); }
};

// The probe and the order-0 hook come first in the scene, so only the execution order puts the
// touch manager ahead of them.
constexpr const char* kScene = R"([
    {"name": "Late", "components": [{"type": "OrderZeroUpdate"}]},
    {"name": "Probe", "components": [{"type": "TouchProbe"}]},
    {"name": "Input", "components": [{"type": "TouchManager"}]}
])";

class TouchManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::ComponentRegistry::Global().Register<TouchProbe>("TouchProbe");
        eng::ComponentRegistry::Global().Register<OrderZeroUpdate>("OrderZeroUpdate");
        // Entries left by an earlier test would otherwise come first in this test's string.
        Trace().clear();
        eng::PointerOverUI::SetHandler({});
    }
    // A handler may capture a test's locals by reference, so it must not stay installed after the
    // test.
    void TearDown() override { eng::PointerOverUI::SetHandler({}); }
    // The trace without the order-0 markers.
    static std::string TouchFrames() {
        // This erases the markers from the shared trace itself, so a later Frames call in the same
        // test no longer shows them.
        std::erase_if(Trace(), [](const auto& e) { return e.second == "U0"; });
        return Frames();
    }
};

enum class Act { Press, Move, Release };
// One pointer action, applied in the given frame at a point in screen pixels. Several steps may
// name the same frame, and they then take effect in the order listed.
struct Step {
    int64_t frame;
    Act act;
    float x, y;
};
// One script with the string it must produce. frames is how many frames to run, which may go past
// the last step to show that nothing more is sent.
struct TraceCase {
    const char* name;
    std::vector<Step> script;
    int frames;
    const char* expected;
    float frameTime = 1.0f / 60.0f;
    float timeScale = 1;
    bool touch = false;
};
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }

// Screen 1080 px wide: 54 px is 0.05 of the width.
const TraceCase kTraces[] = {
    {"TapWithoutMovement",
     {{1, Act::Press, 540, 960}, {4, Act::Release, 540, 960}},
     5,
     "1: B | 2: C | 3: C | 4: E"},
    {"MoveRightTwice",
     {{1, Act::Press, 500, 900},
      {2, Act::Move, 554, 900},
      {3, Act::Move, 608, 900},
      {4, Act::Release, 608, 900}},
     4,
     "1: B | 2: C HB(R) H(+0.0500) | 3: C H(+0.0500) | 4: E HE"},
    {"MoveRightTwiceByTouch",
     {{1, Act::Press, 500, 900},
      {2, Act::Move, 554, 900},
      {3, Act::Move, 608, 900},
      {4, Act::Release, 608, 900}},
     4,
     "1: B | 2: C HB(R) H(+0.0500) | 3: C H(+0.0500) | 4: E HE",
     1.0f / 60.0f,
     1,
     true},
    {"ReversalEndsAndRestartsInOneFrame",
     {{1, Act::Press, 500, 900},
      {2, Act::Move, 554, 900},
      {3, Act::Move, 500, 900},
      {4, Act::Release, 500, 900}},
     4,
     "1: B | 2: C HB(R) H(+0.0500) | 3: C HE HB(L) H(-0.0500) | 4: E HE"},
    // 0.1 s frames: the second resting frame reaches 0.2 s exactly.
    {"RestOfPauseMaxTimeEndsOnceAndMovingStartsAnew",
     {{1, Act::Press, 500, 900},
      {2, Act::Move, 554, 900},
      {7, Act::Move, 608, 900},
      {8, Act::Release, 608, 900}},
     8,
     "1: B | 2: C HB(R) H(+0.0500) | 3: C | 4: C HE | 5: C | 6: C | 7: C HB(R) H(+0.0500) | 8: E HE",
     0.1f},
    {"VerticalIsScaledByTheWidth",
     {{1, Act::Press, 500, 900},
      {2, Act::Move, 500, 954},
      {3, Act::Move, 500, 900},
      {4, Act::Release, 500, 900}},
     4,
     "1: B | 2: C VB(U) V(+0.0500) | 3: C VE VB(D) V(-0.0500) | 4: E VE"},
    {"MovementOnTheDownFrameIsNoGesture",
     {{1, Act::Press, 500, 900}, {1, Act::Move, 554, 900}, {2, Act::Move, 608, 900}},
     2,
     "1: B | 2: C HB(R) H(+0.0500)"},
    {"ReleaseDuringBothGestures",
     {{1, Act::Press, 500, 900}, {2, Act::Move, 554, 954}, {3, Act::Release, 554, 954}},
     3,
     "1: B | 2: C HB(R) H(+0.0500) VB(U) V(+0.0500) | 3: E HE VE"},
    {"OneAxisRestsWhileTheOtherMoves",
     {{1, Act::Press, 500, 900},
      {2, Act::Move, 554, 900},
      {3, Act::Move, 554, 954},
      {4, Act::Move, 554, 1008},
      {5, Act::Release, 554, 1008}},
     5,
     "1: B | 2: C HB(R) H(+0.0500) | 3: C VB(U) V(+0.0500) | 4: C HE V(+0.0500) | 5: E VE",
     0.1f},
    {"TimeScaleZeroRestsUntilRelease",
     {{1, Act::Press, 500, 900}, {2, Act::Move, 554, 900}, {7, Act::Release, 554, 900}},
     7,
     "1: B | 2: C HB(R) H(+0.0500) | 3: C | 4: C | 5: C | 6: C | 7: E HE",
     0.1f,
     0},
    {"NoButtonNoEvents", {{1, Act::Move, 10, 10}, {2, Act::Move, 600, 10}}, 3, ""},
    // Events that land between two frames.
    {"PressAndReleaseInOneFrame", {{2, Act::Press, 500, 900}, {2, Act::Release, 500, 900}}, 3, "2: B E"},
    {"ReleaseAndPressInOneFrameEndTheOldTouchFirst",
     {{1, Act::Press, 500, 900},
      {2, Act::Move, 554, 900},
      {3, Act::Release, 554, 900},
      {3, Act::Press, 700, 900},
      {4, Act::Move, 754, 900},
      {5, Act::Release, 754, 900}},
     5,
     "1: B | 2: C HB(R) H(+0.0500) | 3: E HE B | 4: C HB(R) H(+0.0500) | 5: E HE"},
};

class TouchTraces : public TouchManagerTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(TouchTraces, GiveTheirEventsFrameByFrame) {
    const TraceCase& c = GetParam();
    Harness h(c.frameTime);
    h.Load(kScene);
    // Set for every case, so none depends on the scale an earlier one left behind.
    eng::Time::SetTimeScale(c.timeScale);
    eng::ScriptedInput& script = h.driver->script();
    // The same moves made by touch must give the same string as those made without it.
    script.UseTouch(c.touch);
    for (const Step& s : c.script) {
        // y grows upwards: a move from 900 to 954 is expected as VB(U). It is divided by the width
        // too, so 54 px gives 0.05 on both axes.
        const Vector2 p(s.x, s.y);
        if (s.act == Act::Press) script.Press(s.frame, p);
        if (s.act == Act::Move) script.Move(s.frame, p);
        if (s.act == Act::Release) script.Release(s.frame, p);
    }
    // The whole script is queued beforehand, and its steps take effect only as these frames run.
    h.driver->RunFrames(c.frames);
    EXPECT_EQ(TouchFrames(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Gestures, TouchTraces, ::testing::ValuesIn(kTraces),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TouchManagerTest, ReadsThePointerBeforeDefaultOrderFrameHooks) {
    Harness h;
    h.Load(kScene);
    h.driver->script().Press(1, {500, 900}).Move(2, {554, 900});
    h.driver->RunFrames(2);
    // Compares the full trace, markers included: U0 has to come last in both frames although its
    // object is first in the scene.
    EXPECT_EQ(Frames(), "1: B U0 | 2: C HB(R) H(+0.0500) U0");
}

TEST_F(TouchManagerTest, PointsAreThePointerAndIsUIAsksTheHitTestWithThePointerId) {
    struct Case {
        bool touch;
        bool handler;
        Vector2 down;
        bool isUI;
        // -2 is also the start value of askedId, so expecting it means that the hit test was not
        // asked at all.
        int pointerId;
    };
    const Case cases[] = {
        {false, true, {50, 60}, true, eng::PointerOverUI::kMousePointerId},
        {false, true, {500, 60}, false, eng::PointerOverUI::kMousePointerId},
        {true, true, {50, 60}, true, 0},
        {false, false, {50, 60}, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("touch={} handler={} x={}", c.touch, c.handler, c.down.x));
        int askedId = -2;
        Vector2 askedAt;
        if (c.handler)
            eng::PointerOverUI::SetHandler([&](int id, Vector2 p) {
                askedId = id;
                askedAt = p;
                // Treats the left 100 px as UI, so a press at x 50 is over it and one at 500 is
                // not.
                return p.x < 100;
            });
        else
            eng::PointerOverUI::SetHandler({});
        // A new engine for each case makes the scripted frames count from 1 again.
        Harness h;
        h.Load(kScene);
        h.driver->script().UseTouch(c.touch).Press(1, c.down).Move(2, {300, 400}).Release(3, {320, 420});
        auto& probe = h.Find<TouchProbe>("Probe");
        // One Step for each scripted frame, so each point is read before the next event can
        // replace it.
        h.driver->Step();
        EXPECT_EQ(probe.begin.point, c.down);
        EXPECT_EQ(probe.begin.ui, c.isUI);
        EXPECT_EQ(askedId, c.pointerId);
        // Without a handler askedAt was never written, so there is nothing to compare.
        if (c.handler) {
            EXPECT_EQ(askedAt, c.down);
        }
        h.driver->Step();
        EXPECT_EQ(probe.current.point, Vector2(300, 400));
        h.driver->Step();
        EXPECT_EQ(probe.end.point, Vector2(320, 420));
    }
}

TEST_F(TouchManagerTest, PixelScaleIsTakenOnceWhenTheSceneStarts) {
    Harness h;
    h.Load(kScene);
    h.driver->script().Press(1, {500, 900}).Move(3, {554, 900}).Release(4, {554, 900});
    h.driver->Step();
    // The first Step has started the scene, so the scale for 1080 px is already taken. The later
    // move of 54 px must still give 0.05, where the new width would give 0.1.
    eng::Screen::SetSize(540, 960);
    h.driver->RunFrames(3);
    EXPECT_EQ(TouchFrames(), "1: B | 2: C | 3: C HB(R) H(+0.0500) | 4: E HE");

    Trace().clear();
    h.Load(kScene); // a new scene start on the narrower screen
    // The engine is the same one and has run four frames, so the script goes on at frame 5. 54 px
    // of 540 is now 0.1.
    h.driver->script().Press(5, {100, 900}).Move(6, {154, 900});
    h.driver->RunFrames(2);
    EXPECT_EQ(TouchFrames(), "5: B | 6: C HB(R) H(+0.1000)");
    // The screen size is shared by the whole process, and other tests count on a width of 1080.
    eng::Screen::SetSize(1080, 1920);
}

} // namespace
