/*
 * Checks how overlapping time scale requests combine into the engine's one global scale. The first
 * test drives the manager directly with three shared handles and a table of begin and end steps,
 * comparing the global scale and the handle's own state after each step. The second lets a
 * component make the request as it is enabled and disabled, and follows the result to a label and
 * to the time delta a frame event receives. Both build their scene from inline JSON, and the scale
 * is static state that outlives a scene.
 */
#include "StatesTestSupport.h"

#include "platform/scene/Time.h"
#include "platform/ui/TextLabel.h"

namespace statestest {
namespace {

using eng::Time;

class TimeScaleTest : public StatesTest {};

TEST_F(TimeScaleTest, ScaleIsTheProductOfTheActiveRequests) {
    Time::SetTimeScale(0.3f); // left over from an earlier scene
    Load(json::array({{{"name", "Time"}, {"components", {{{"type", "TimeScaleManager"}}}}}}));
    // Loading a manager must clear the stale 0.3, or every product below would start from it
    // instead of 1.
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    ITimeScaleManager* manager = Get<TimeScaleManager>("Time");

    TimeScaleHandlePtr handles[3] = {std::make_shared<TimeScaleHandle>(), std::make_shared<TimeScaleHandle>(),
                                     std::make_shared<TimeScaleHandle>()};
    struct Step {
        char op; // 'b' begin, 'e' end
        int handle;
        float scale;
        float expected;
    };
    // Each expected value is the product of the scales still active: 0.5 with 0.2 gives 0.1,
    // ending the first leaves 0.2, and no requests at all give 1.
    const Step steps[] = {
        {'b', 0, 0.5f, 0.5f},
        {'b', 1, 0.2f, 0.1f},
        {'e', 0, 0, 0.2f},
        {'e', 1, 0, 1.0f},
        {'e', 2, 0, 1.0f}, // never begun
        {'b', 0, 0.0f, 0.0f},
        {'b', 1, 0.5f, 0.0f},
        {'e', 0, 0, 0.5f},
        {'e', 1, 0, 1.0f},
        {'b', 2, 3.0f, 3.0f}, // no clamping
        {'e', 2, 0, 1.0f},
        // Beginning an active handle again keeps one entry, with the new scale: one end clears it.
        {'b', 0, 0.5f, 0.5f},
        {'b', 0, 0.5f, 0.5f},
        {'e', 0, 0, 1.0f},
        {'b', 1, 0.5f, 0.5f},
        {'b', 0, 0.2f, 0.1f},
        {'b', 1, 0.25f, 0.05f},
        {'e', 1, 0, 0.2f},
        {'e', 0, 0, 1.0f},
    };
    for (const Step& s : steps) {
        TimeScaleHandle& h = *handles[s.handle];
        if (s.op == 'b')
            manager->BeginTimeScale(handles[s.handle], s.scale);
        else
            manager->EndTimeScale(handles[s.handle]);
        SCOPED_TRACE(std::string(1, s.op) + std::to_string(s.handle));
        EXPECT_FLOAT_EQ(Time::timeScale(), s.expected);
        // An ended handle reads as invalid with scale 0, even one that was never begun.
        EXPECT_EQ(h.IsValid(), s.op == 'b');
        EXPECT_FLOAT_EQ(h.Scale(), s.op == 'b' ? s.scale : 0.0f);
    }
}

TEST_F(TimeScaleTest, DebugSlowMotionAppliesWhileEnabledAndTheIndicatorShowsIt) {
    // Debug comes first: unloading destroys root by root, and a later root's disable hook would
    // reach a manager already gone.
    Load(json::array({{{"name", "Debug"}, {"components", {{{"type", "TimeScaleDebug"}}}}},
                      {{"name", "Time"}, {"components", {{{"type", "TimeScaleManager"}}}}},
                      {{"name", "Label"},
                       {"components", {{{"type", "TextLabel"}}, {{"type", "TimeScaleDebugIndicator"}}}}},
                      ManagerObject({"A"}),
                      StateObject("A", false)}));
    auto* debug = Get<TimeScaleDebug>("Debug");
    auto* label = Get<eng::TextLabel>("Label");
    auto* rec = Get<Recorder>("A/Rec");
    EXPECT_FALSE(debug->enabled()) << "inactive from creation";
    eng::HeadlessDriver d(*engine, 0.02f);
    d.Step();
    EXPECT_EQ(label->text(), "TimeScale: 1");

    debug->SetEnabled(true);
    // The global scale changes inside SetEnabled itself, while the label needs a frame to catch
    // up.
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
    d.Step();
    EXPECT_EQ(label->text(), "TimeScale: 0.5");
    EXPECT_FLOAT_EQ(rec->lastTimeDelta, 0.01f) << "frame events carry scaled time";

    debug->SetEnabled(false);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    d.Step();
    EXPECT_EQ(label->text(), "TimeScale: 1");

    debug->scale = 0.1f;
    debug->SetEnabled(true); // the same handle, begun again
    d.Step();
    EXPECT_EQ(label->text(), "TimeScale: 0.1");
}

} // namespace
} // namespace statestest
