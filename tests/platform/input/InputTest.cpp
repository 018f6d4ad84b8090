// Scripted input through the headless driver: what a component sees frame by frame.
#include "platform/app/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace eng;

// One frame as a component's Update saw it. InputProbe fills it by position, so the member order
// here must match the braces in its push_back.
struct Seen {
    int64_t frame;
    bool down, held, up;
    Vector2 pos;
    int touches;
    bool space;
};

class InputProbe : public Component {
public:
    static constexpr int kExecutionOrder = -100;
    // Must be set before the first Update, which dereferences it unchecked. The tests assign it
    // between AddComponent and StartLifecycle, and the vector has to outlive the frames that are
    // run.
    std::vector<Seen>* out = nullptr;
    void Update() override {
        const Input& in = Input::Current();
        out->push_back({Time::frameCount(), in.GetMouseButtonDown(0), in.GetMouseButton(0), in.GetMouseButtonUp(0),
                        in.mousePosition(), in.touchCount(), in.GetKeyDown(KeyCode::Space)});
    }
};

// Common setup for engines that need no project context. The assets folder is just the system's
// temporary directory, as these tests build their objects in code.
EngineOptions Options() {
    EngineOptions o;
    o.assetsDir = std::filesystem::temp_directory_path();
    o.dataDir = std::filesystem::temp_directory_path() / "gw-input-test";
    o.loadProjectContext = false;
    return o;
}

// Runs six frames of one fixed script and returns one record for each. The drag and the key
// overlap on purpose in frames 3 and 4, so both kinds of input are handled in the same frame.
std::vector<Seen> RunScript(bool touch) {
    Engine engine(Options());
    std::vector<Seen> seen;
    auto* probe = engine.world().activeScene().CreateGameObject("Probe")->AddComponent<InputProbe>();
    probe->out = &seen;
    engine.world().StartLifecycle({&probe->gameObject()});
    HeadlessDriver driver(engine);
    driver.script().UseTouch(touch).Drag(2, 5, {100, 200}, {400, 200}).KeyPress(3, KeyCode::Space).KeyRelease(4, KeyCode::Space);
    driver.RunFrames(6);
    return seen;
}

TEST(ScriptedInput, DragPressMoveReleaseFrameByFrameForMouseAndTouch) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        auto seen = RunScript(touch);
        ASSERT_EQ(seen.size(), 6u);
        // frame:                 1      2     3     4     5      6
        const bool down[] = {false, true, false, false, false, false};
        const bool held[] = {false, true, true, true, false, false};
        const bool up[] = {false, false, false, false, true, false};
        // The drag covers 300 units in the three frames from 2 to 5, so x grows by 100 a frame:
        // 100, 200, 300, 400. It is 0 before the press and stays at 400 after the release.
        const float x[] = {0, 100, 200, 300, 400, 400};
        for (size_t i = 0; i < seen.size(); ++i) {
            SCOPED_TRACE(i + 1);
            EXPECT_EQ(seen[i].frame, static_cast<int64_t>(i + 1));
            EXPECT_EQ(seen[i].down, down[i]);
            EXPECT_EQ(seen[i].held, held[i]);
            EXPECT_EQ(seen[i].up, up[i]);
            EXPECT_EQ(seen[i].pos, Vector2(x[i], i == 0 ? 0 : 200));
            // Index 2 is frame 3, where the key goes down. GetKeyDown is true for that frame only,
            // although the release comes in frame 4.
            EXPECT_EQ(seen[i].space, i == 2);
        }
        EXPECT_EQ(seen[1].touches, touch ? 1 : 0);
        // The finger lifts in frame 5 and must be gone from the count one frame later.
        EXPECT_EQ(seen[5].touches, 0);
    }
}

// Every event a source feeds is heard once, as fed (a touch's pointer-0 side is not a second event),
// and feeding what was heard into another input gives it the same state, mouse or touch.
TEST(InputEvents, AreHeardOnceAndFeedBackToTheSameState) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "mouse");
        std::vector<std::pair<int64_t, InputEvent>> heard;
        std::vector<Seen> live;
        {
            Engine engine(Options());
            auto* probe = engine.world().activeScene().CreateGameObject("Probe")->AddComponent<InputProbe>();
            probe->out = &live;
            engine.world().StartLifecycle({&probe->gameObject()});
            HeadlessDriver driver(engine);
            // Events are fed before the tick advances frameCount, so adding 1 gives the frame that
            // will see them: the press for frame 2 is heard while the count is still 1. The replay
            // depends on this numbering.
            engine.input().onEvent = [&](const InputEvent& e) { heard.push_back({engine.world().time().frameCount + 1, e}); };
            driver.script().UseTouch(touch).Drag(2, 5, {100, 200}, {400, 200}).KeyPress(3, KeyCode::Space).KeyRelease(4, KeyCode::Space);
            driver.RunFrames(6);
            engine.input().onEvent = nullptr;
        }
        // Press, two moves, release, and the key's press and release.
        ASSERT_EQ(heard.size(), 6u);
        EXPECT_EQ(heard[0].second.kind, touch ? InputEvent::Kind::Touch : InputEvent::Kind::MouseButton);
        EXPECT_EQ(heard[0].first, 2);
        // A second, fresh engine has no script; its only input is the recorded events, so matching
        // records show that the events alone carry the whole state.
        std::vector<Seen> replayed;
        {
            Engine engine(Options());
            auto* probe = engine.world().activeScene().CreateGameObject("Probe")->AddComponent<InputProbe>();
            probe->out = &replayed;
            engine.world().StartLifecycle({&probe->gameObject()});
            HeadlessDriver driver(engine);
            size_t next = 0;
            driver.beforeTick = [&](int64_t frame, float&) {
                // next lives outside the callback and carries on from frame to frame. The
                // recording is in frame order, so the loop feeds all events of this frame, in
                // frame 3 both a move and the key press, and stops at the first later one. A
                // skipped frame number would leave the rest unfed.
                for (; next < heard.size() && heard[next].first == frame; ++next) engine.input().Feed(heard[next].second);
            };
            driver.RunFrames(6);
        }
        ASSERT_EQ(replayed.size(), live.size());
        for (size_t i = 0; i < live.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(live[i].frame));
            EXPECT_EQ(replayed[i].down, live[i].down);
            EXPECT_EQ(replayed[i].held, live[i].held);
            EXPECT_EQ(replayed[i].up, live[i].up);
            EXPECT_EQ(replayed[i].pos, live[i].pos);
            EXPECT_EQ(replayed[i].touches, live[i].touches);
            EXPECT_EQ(replayed[i].space, live[i].space);
        }
    }
}

// Each draw builds its own engine, so no random state carries over between calls. The eight values
// are compared exactly, as a repeatable stream must match to the bit and not just closely.
TEST(HeadlessDriver, SameSeedGivesTheSameRandomStream) {
    auto draw = [](uint64_t seed) {
        EngineOptions o = Options();
        o.seed = seed;
        Engine engine(o);
        std::vector<float> v;
        for (int i = 0; i < 8; ++i) v.push_back(engine.random().Range(0.0f, 1.0f));
        return v;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
}

TEST(HeadlessDriver, RunUntilStopsWhenTheConditionHolds) {
    Engine engine(Options());
    HeadlessDriver driver(engine);
    EXPECT_TRUE(driver.RunUntil([&] { return Time::time() >= 0.5f; }, 100));
    // Half a second is reached on frame 30, as with steps of 1/60 s: 30 / 60 = 0.5. The run stops
    // there, well short of the limit of 100.
    EXPECT_EQ(engine.world().time().frameCount, 30);
    EXPECT_FALSE(driver.RunUntil([] { return false; }, 3));
    // The limit counts frames of this call, not the engine's total: a condition that never holds
    // uses up all 3, taking the count from 30 to 33, and gives false.
    EXPECT_EQ(engine.world().time().frameCount, 33);
}

} // namespace
