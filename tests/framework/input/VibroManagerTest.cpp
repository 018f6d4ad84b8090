/*
 * Checks which haptic requests a VibroManager in a running scene sends, and when. A HapticsCapture
 * records the requests in place of a device, and the tests compare its list after direct calls or
 * after a number of frames. Frame times are chosen so that half a second falls on a whole frame.
 */
#include "InputTestSupport.h"

#include "framework/input/VibroManager.h"
#include "platform/di/Container.h"
#include "platform/services/Log.h"

using namespace Groundwork;
using namespace inputtest;
using eng::HapticTypes;

namespace {

constexpr const char* kScene = R"([{"name": "Vibro", "components": [{"type": "VibroManager"}]}])";

// Goes through the container and not through GetComponent, so a missing binding of the interface
// fails the test as well.
IVibroManager& Bound(Harness& h) {
    return *eng::ContextOf(*h.engine->world().Find("Vibro"))->Resolve<IVibroManager>();
}

// Requests are logged only at the debug level, which is off by default.
TEST(VibroManager, EachKindIsOneRequestOfThatKindWithTheFixedOptions) {
    Harness h;
    h.Load(kScene);
    eng::HapticsCapture capture;
    eng::LogCapture log;
    for (int32_t kind = 0; kind <= 9; ++kind) {
        // Empties the list, so a size of 1 below refers to this kind alone. No frame is run here,
        // which keeps the wake-up request out of the count.
        capture.Clear();
        Bound(h).Vibro(static_cast<HapticTypes>(kind));
        ASSERT_EQ(capture.requests().size(), 1u) << kind;
        EXPECT_EQ(capture.requests()[0].type, static_cast<HapticTypes>(kind));
        EXPECT_EQ(capture.requests()[0].options,
                  (eng::HapticOptions{
                      .defaultToRegularVibrate = false, .alsoRumble = true, .allControllers = true}));
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines()[0].text;
}

// 0.125 s frames: the scene starts on frame 1 and half a second has passed after frame 4.
TEST(VibroManager, WakesTheHapticsUpOnceHalfASecondAfterEachSceneStart) {
    Harness h(0.125f);
    eng::HapticsCapture capture;
    h.Load(kScene);
    // Three frames are 0.375 s, still short of the half second.
    h.driver->RunFrames(3);
    EXPECT_TRUE(capture.requests().empty()) << "too early";
    h.driver->RunFrames(2);
    ASSERT_EQ(capture.requests().size(), 1u);
    EXPECT_EQ(capture.requests()[0].type, HapticTypes::Selection);
    EXPECT_EQ(capture.requests()[0].options, VibroManager::kOptions);
    h.driver->RunFrames(40);
    EXPECT_EQ(capture.requests().size(), 1u) << "once per scene start";

    // Loading the scene again makes a new manager with its own wait, so one more request is due.
    h.Load(kScene);
    h.driver->RunFrames(5);
    EXPECT_EQ(capture.requests().size(), 2u);
}

TEST(VibroManager, WakeUpFollowsScaledTimeAndDiesWithTheManager) {
    Harness h(0.125f);
    eng::HapticsCapture capture;
    h.Load(kScene);
    eng::Time::SetTimeScale(0);
    // Ten frames are 1.25 s of unscaled time, more than enough if the wait ignored the scale.
    h.driver->RunFrames(10);
    EXPECT_TRUE(capture.requests().empty()) << "no scaled time has passed";
    eng::Time::SetTimeScale(1);
    h.driver->Step();
    // Only 0.125 s of scaled time has passed, so the wait is still open. The ten frames after this
    // would have finished it.
    h.engine->Destroy(h.engine->world().Find("Vibro"));
    h.driver->RunFrames(10);
    EXPECT_TRUE(capture.requests().empty());
}

} // namespace
