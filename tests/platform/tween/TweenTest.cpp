/*
 * Drives a tween manager frame by frame with chosen time steps and checks the values, callback
 * order and handle states that result. A typical case creates a tween through a getter and a
 * setter, advances it with Step or Run, then compares the tweened variable with a figure worked
 * out by hand. Callbacks capture locals by reference, so those locals must outlive the last update
 * that can run them. Later cases change the manager from inside its own callbacks, reuse storage
 * slots and keep handles past the life of what they point at, where order within one update
 * matters most.
 */
#include "TweenTestSupport.h"

#include "platform/services/Log.h"
#include "platform/tween/Tween.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng::testing {
namespace {

using ::testing::ElementsAre;

class TweenTest : public TweenFixture {
protected:
    // Both closures go through the fixture's one value, so two of these tweens running together
    // overwrite each other's result. Cases that compare two tweens give the second its own
    // variable and call tweens.To directly.
    Tween FloatTo(float end, float duration) {
        return tweens.To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
    float value = 0;
};

// ---- Timing ----

struct TimingCase {
    // Passed to the assertions as a message, and also returned by the name generator of the suite
    // below. It must therefore be unique and made of letters and digits, as googletest requires of
    // parameterized test names.
    const char* name;
    Ease ease;
    int loops;
    LoopType loopType;
    float delay;
    float step;
    // May run past the completing frame: Linear completes on frame 4 but lists a fifth value of 1,
    // which checks that the end value holds.
    std::vector<float> expected; // value after each frame of a 0 -> 1 tween over 1 s
    int completeAfterFrame;      // frame (1-based) that fires OnComplete, 0 for never
};

class TweenTiming : public TweenTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TweenTiming, ValuesAtFixedStepsAndSingleCompletion) {
    const TimingCase& c = GetParam();
    // The callback captures these counters by reference. The frame number goes up before each
    // step, so a completion during the fourth step records 4, matching the 1-based numbers in the
    // table.
    int completions = 0;
    int completedAt = 0;
    int frame = 0;
    FloatTo(1.0f, 1.0f)
        .SetEase(c.ease)
        .SetLoops(c.loops, c.loopType)
        .SetDelay(c.delay)
        .OnComplete([&] {
            ++completions;
            completedAt = frame;
        });
    for (float expected : c.expected) {
        ++frame;
        Step(c.step);
        EXPECT_NEAR(value, expected, 1e-5f) << c.name << " frame " << frame;
    }
    // The frame counter stands still here, so a second completion would show in completions and
    // not in completedAt. The infinite rows expect both to stay 0 through these extra steps.
    for (int i = 0; i < 20; ++i) Step(c.step); // nothing more happens after the end
    EXPECT_EQ(completions, c.completeAfterFrame ? 1 : 0) << c.name;
    EXPECT_EQ(completedAt, c.completeAfterFrame) << c.name;
}

// On a loop boundary Restart shows the start of the next loop, so its fourth frame is 0 and not 1,
// while the last loop stays on its end. Yoyo with two loops finishes back at 0, and with three at
// 1. Incremental starts loop two from 1 and ends at 2. OutQuad at a quarter of the time gives 1 -
// 0.75 * 0.75 = 0.4375. A delay of 0.5 uses up two frames of 0.25, which moves completion from
// frame 4 to frame 6.
INSTANTIATE_TEST_SUITE_P(
    Tween, TweenTiming,
    ::testing::Values(
        TimingCase{"Linear", Ease::Linear, 1, LoopType::Restart, 0, 0.25f, {0.25f, 0.5f, 0.75f, 1, 1}, 4},
        TimingCase{"DefaultOutQuad", kDefaultEase, 1, LoopType::Restart, 0, 0.25f, {0.4375f, 0.75f, 0.9375f, 1}, 4},
        TimingCase{"InQuad", Ease::InQuad, 1, LoopType::Restart, 0, 0.25f, {0.0625f, 0.25f, 0.5625f, 1}, 4},
        TimingCase{"Delay", Ease::Linear, 1, LoopType::Restart, 0.5f, 0.25f, {0, 0, 0.25f, 0.5f, 0.75f, 1}, 6},
        TimingCase{"Restart", Ease::Linear, 2, LoopType::Restart, 0, 0.25f,
                   {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 1}, 8},
        TimingCase{"Yoyo", Ease::Linear, 2, LoopType::Yoyo, 0, 0.25f, {0.25f, 0.5f, 0.75f, 1, 0.75f, 0.5f, 0.25f, 0}, 8},
        TimingCase{"YoyoOdd", Ease::Linear, 3, LoopType::Yoyo, 0, 0.5f, {0.5f, 1, 0.5f, 0, 0.5f, 1, 1}, 6},
        TimingCase{"Incremental", Ease::Linear, 2, LoopType::Incremental, 0, 0.5f, {0.5f, 1, 1.5f, 2, 2}, 4},
        TimingCase{"Infinite", Ease::Linear, -1, LoopType::Restart, 0, 0.25f,
                   {0.25f, 0.5f, 0.75f, 0, 0.25f, 0.5f, 0.75f, 0}, 0},
        TimingCase{"InfiniteYoyo", Ease::Linear, -1, LoopType::Yoyo, 0, 0.5f, {0.5f, 1, 0.5f, 0, 0.5f, 1}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One sixtieth has no exact float value, so sixty of them need not add up to exactly 1. Completion
// must still land on frame 60, not one frame late because of a tiny remainder.
TEST_F(TweenTest, SixtyFramesOfOneSixtiethCompleteOneSecondOnTheLastFrame) {
    int completedAt = 0;
    int frame = 0;
    FloatTo(1.0f, 1.0f).OnComplete([&] { completedAt = frame; });
    // The loop variable is the same one the callback reads. Ten frames beyond the sixtieth would
    // overwrite completedAt if completion fired twice.
    for (frame = 1; frame <= 70; ++frame) Step(1.0f / 60.0f);
    EXPECT_EQ(completedAt, 60);
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST_F(TweenTest, LongFrameSkipsWholeLoops) {
    Tween t = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear).SetLoops(-1);
    // 2.5 s over loops of 1 s is two whole loops plus half of the third, so the value is 0.5 and
    // the count is 2.
    Step(2.5f);
    EXPECT_NEAR(value, 0.5f, 1e-5f);
    EXPECT_EQ(t.CompletedLoops(), 2);
    // The infinite tween above still writes the same variable, so this half looks at the handle
    // and leaves the value alone. Three loops of 1 s fit well inside one step of 10 s.
    Tween finite = FloatTo(1.0f, 1.0f).SetLoops(3);
    Step(10.0f);
    EXPECT_FALSE(finite.IsActive());
}

// A negative duration acts like zero. Creation alone writes nothing; the first update then starts
// the tween, writes the end value and completes it, with both callbacks firing in that one update.
TEST_F(TweenTest, ZeroAndNegativeDurationsFinishWhenTheyStart) {
    for (float duration : {0.0f, -0.3f}) {
        value = 5;
        std::vector<std::string> events;
        FloatTo(2.0f, duration)
            .OnStart([&] { events.push_back("start"); })
            .OnComplete([&] { events.push_back("complete"); });
        EXPECT_FLOAT_EQ(value, 5.0f) << "nothing happens before the first update";
        Step(0.01f);
        EXPECT_FLOAT_EQ(value, 2.0f);
        EXPECT_THAT(events, ElementsAre("start", "complete"));
    }
}

TEST_F(TweenTest, CallbacksRunInOrderAndOnce) {
    std::vector<std::string> events;
    FloatTo(1.0f, 0.5f)
        .OnStart([&] { events.push_back("start"); })
        .OnUpdate([&] { events.push_back("update"); })
        .OnComplete([&] { events.push_back("complete"); })
        .OnKill([&] { events.push_back("kill"); });
    // Half a second in steps of 0.25 gives two updates. The completing frame still sends its
    // update first, then complete, then kill, and the remaining 1.5 s add no events.
    Run(2.0f, 0.25f);
    EXPECT_THAT(events, ElementsAre("start", "update", "update", "complete", "kill"));
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    value = 10;
    Tween t = FloatTo(20.0f, 1.0f).SetEase(Ease::Linear).SetDelay(0.5f);
    Step(0.25f);
    value = 0; // changed while the tween waits
    // The second quarter second uses up the delay exactly, so the start is read now as 0, not the
    // 10 present at creation. Half a second later the tween is midway from 0 to 20, at 10.
    Step(0.25f);
    EXPECT_FLOAT_EQ(value, 0.0f) << "started on this frame with no time left over";
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 10.0f);
    EXPECT_TRUE(t.IsActive());
}

TEST_F(TweenTest, RelativeEndIsOffsetFromTheStartValue) {
    value = 2;
    // The end is fixed when the start is read: 4 + 3 = 7, with 5.5 halfway. Had the start been
    // taken at creation, the end would be 2 + 3 = 5.
    FloatTo(3.0f, 1.0f).SetRelative().SetDelay(0.5f).SetEase(Ease::Linear);
    Step(0.25f);
    value = 4; // the start is read after the delay
    Step(0.25f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 5.5f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 7.0f);
}

TEST_F(TweenTest, RelativeIncrementalLoopsKeepAdding) {
    value = 1;
    // Each loop begins where the last one ended and adds the same 2, so the value goes 1, 3, 5, 7.
    FloatTo(2.0f, 1.0f).SetRelative().SetLoops(3, LoopType::Incremental).SetEase(Ease::Linear);
    Run(3.0f, 0.5f);
    EXPECT_FLOAT_EQ(value, 7.0f);
}

TEST_F(TweenTest, FromWritesAtOnceAndStartsThere) {
    value = 100;
    // The written start replaces the 100 held by the variable. Of the 1.5 s run below, 1 s is
    // delay and 0.5 s is movement, which is halfway from 10 to 0.
    FloatTo(0.0f, 1.0f).From(10.0f).SetDelay(1.0f).SetEase(Ease::Linear);
    EXPECT_FLOAT_EQ(value, 10.0f) << "shown while the tween waits";
    Run(1.5f, 0.25f);
    EXPECT_FLOAT_EQ(value, 5.0f);
}

TEST_F(TweenTest, FromWithMismatchedTypeIsIgnored) {
    LogCapture log;
    value = 3;
    // The tween animates a float, so a vector start cannot be applied. The call logs a message and
    // leaves the variable as it was, where an accepted From would have written at once.
    FloatTo(0.0f, 1.0f).From(Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(value, 3.0f);
    EXPECT_TRUE(log.Contains("mismatched"));
}

// ---- Speed-based ----

TEST_F(TweenTest, SpeedBasedDurationsComeFromTheDistanceAtStart) {
    // With speed-based timing the duration argument is read as units per second. The float covers
    // 13 - 3 = 10 at 5 per second, so 2 s. The vector covers a distance of 5 (offsets 3, 4 and 0)
    // at 2 per second, so 2.5 s. The rotation goes 20 degrees the short way at 10 per second, so 2
    // s.
    struct Case {
        const char* name;
        std::function<Tween()> make;
        float expectedDuration;
    };
    Vector3 v3{1, 1, 1};
    Quaternion q = Quaternion::Euler(0, 10, 0);
    float f = 3;
    // Order matters here because the closures share the variables above: the zero-speed case
    // starts from the 13 that the first case left in f.
    const Case cases[] = {
        {"float", [&] { return tweens.To([&] { return f; }, [&](float v) { f = v; }, 13.0f, 5.0f); }, 2.0f},
        {"vector", [&] { return tweens.To([&] { return v3; }, [&](const Vector3& v) { v3 = v; }, Vector3(4, 5, 1), 2.0f); }, 2.5f},
        {"euler", [&] { return tweens.ToEuler([&] { return q; }, [&](const Quaternion& v) { q = v; }, Vector3(0, 350, 0), 10.0f); }, 2.0f},
        {"zero speed", [&] { return tweens.To([&] { return f; }, [&](float v) { f = v; }, 100.0f, 0.0f); }, 0.0f},
    };
    for (const Case& c : cases) {
        Tween t = c.make().SetSpeedBased().SetEase(Ease::Linear);
        EXPECT_FLOAT_EQ(t.Duration(), 0.0f) << c.name << ": unknown before start";
        // An update of no length is enough to start the tween, and starting is when the distance
        // is measured. At speed zero the tween also finishes here, so the block below is skipped
        // for it.
        Step(0.0f);
        if (c.expectedDuration > 0) {
            EXPECT_NEAR(t.Duration(), c.expectedDuration, 1e-3f) << c.name;
            // Stops 0.01 s short of the expected end, then steps 0.02 s across it, so a duration
            // that is too short or too long by more than that margin fails.
            Step(c.expectedDuration - 0.01f);
            EXPECT_TRUE(t.IsActive()) << c.name;
            Step(0.02f);
        }
        EXPECT_FALSE(t.IsActive()) << c.name;
    }
    EXPECT_FLOAT_EQ(f, 100.0f);
    EXPECT_EQ(v3, Vector3(4, 5, 1));
    EXPECT_EQ(q, Quaternion::Euler(0, 350, 0));
}

// ---- Value types ----

TEST_F(TweenTest, EveryValueTypeInterpolates) {
    Vector2 v2;
    Vector3 v3;
    Vector4 v4;
    // Black has an alpha of 1, so fading towards alpha 0 gives 0.5 halfway. This shows that the
    // fourth channel is interpolated along with the other three.
    Color c = Color::black();
    Quaternion q;
    tweens.To([&] { return v2; }, [&](const Vector2& v) { v2 = v; }, Vector2(2, -4), 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return v3; }, [&](const Vector3& v) { v3 = v; }, Vector3(2, 4, 6), 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return v4; }, [&](const Vector4& v) { v4 = v; }, Vector4(1, 2, 3, 4), 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return c; }, [&](const Color& v) { c = v; }, Color(1, 0.5f, 0, 0), 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return q; }, [&](const Quaternion& v) { q = v; }, Quaternion::Euler(0, 90, 0), 1.0f)
        .SetEase(Ease::Linear);
    Step(0.5f);
    EXPECT_EQ(v2, Vector2(1, -2));
    EXPECT_EQ(v3, Vector3(1, 2, 3));
    EXPECT_EQ(v4, Vector4(0.5f, 1, 1.5f, 2));
    EXPECT_EQ(c, Color(0.5f, 0.25f, 0, 0.5f));
    EXPECT_EQ(q, Quaternion::Euler(0, 45, 0));
    Step(0.5f);
    EXPECT_EQ(q, Quaternion::Euler(0, 90, 0));
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(TweenTest, EulerRotationTakesTheShorterWay) {
    struct Case {
        float from, to, halfway;
    };
    // From 10 to 350 the path goes back through 0 instead of up through 180. From 0 to 200 it
    // turns by -160, so halfway is -80, which is the same rotation as 280.
    for (const Case& c : {Case{10, 350, 0}, Case{350, 10, 0}, Case{0, -40, 340}, Case{0, 200, 280}}) {
        Quaternion q = Quaternion::Euler(0, c.from, 0);
        tweens.ToEuler([&] { return q; }, [&](const Quaternion& v) { q = v; }, Vector3(0, c.to, 0), 1.0f)
            .SetEase(Ease::Linear);
        Step(0.5f);
        EXPECT_EQ(q, Quaternion::Euler(0, c.halfway, 0)) << c.from << " -> " << c.to;
        Step(0.5f);
        EXPECT_EQ(q, Quaternion::Euler(0, c.to, 0));
    }
}

// A relative turn is not shortened, since the shorter way for 360 degrees would be no movement at
// all. A quarter of the turn adds 90 to 30, half adds 180, and the full turn ends on the rotation
// it began with.
TEST_F(TweenTest, RelativeEulerKeepsWholeTurns) {
    Quaternion q = Quaternion::Euler(0, 30, 0);
    tweens.ToEuler([&] { return q; }, [&](const Quaternion& v) { q = v; }, Vector3(0, 360, 0), 1.0f)
        .SetRelative()
        .SetEase(Ease::Linear);
    Step(0.25f);
    EXPECT_EQ(q, Quaternion::Euler(0, 120, 0));
    Step(0.25f);
    EXPECT_EQ(q, Quaternion::Euler(0, 210, 0));
    Step(0.5f);
    EXPECT_EQ(q, Quaternion::Euler(0, 30, 0));
}

// ---- Jumps and shakes ----

TEST_F(TweenTest, JumpArcsPeakAtPowerAndLandOnTheEnd) {
    Vector3 p{0, 1, 0};
    // The two arcs share the 1 s equally, so each takes 0.5 s. Height is added on top of the
    // straight line to the end: at 0.25 s, x is a quarter of 8 and y is 1 + 2.
    tweens.Jump([&] { return p; }, [&](const Vector3& v) { p = v; }, Vector3(8, 1, 0), 2.0f, 2, 1.0f)
        .SetEase(Ease::Linear);
    Step(0.25f); // top of the first arc
    EXPECT_EQ(p, Vector3(2, 3, 0));
    Step(0.25f); // landing between the arcs
    EXPECT_EQ(p, Vector3(4, 1, 0));
    // This is a quarter of the way into the second arc, where a parabola stands at 4 * 0.25 * 0.75
    // = 0.75 of its peak, so y is 2.5.
    Step(0.125f);
    EXPECT_NEAR(p.y, 1.0f + 2.0f * 0.75f, 1e-5f);
    Step(0.375f);
    EXPECT_EQ(p, Vector3(8, 1, 0));
}

// Largest offset from the start over a shake, per axis, and where it ends.
struct ShakeTrace {
    Vector3 maxOffset;
    Vector3 last;
    // Sample i is taken after frame i + 1, at 0.01 s a frame, so an index converts directly to
    // time.
    std::vector<Vector3> samples;
};

// Runs one shake to its end on the given manager and records it. It calls Update itself instead of
// the fixture's Step, which lets the replay test use a second manager. The closures share
// ownership of the vector, so it stays valid for as long as the tween keeps them.
ShakeTrace TraceShake(TweenManager& m, const Vector3& start, float duration, const Vector3& strength, int vibrato,
                      float randomness, bool fadeOut) {
    auto value = std::make_shared<Vector3>(start);
    m.Shake([value] { return *value; }, [value](const Vector3& v) { *value = v; }, duration, strength, vibrato,
            randomness, fadeOut);
    ShakeTrace trace;
    // The five extra frames carry the trace past the end, so last is the resting value and not one
    // from the middle of the shake. A shake of 1 s gives 105 frames.
    const int frames = static_cast<int>(duration * 100.0f) + 5;
    for (int i = 0; i < frames; ++i) {
        m.Update(0.01f, 0.01f);
        const Vector3 d = *value - start;
        for (int a = 0; a < 3; ++a) trace.maxOffset[a] = std::max(trace.maxOffset[a], std::fabs(d[a]));
        trace.samples.push_back(*value);
    }
    trace.last = *value;
    return trace;
}

TEST_F(TweenTest, ShakeStaysWithinStrengthAndReturnsToStart) {
    const Vector3 start{1, 2, 3};
    const ShakeTrace t = TraceShake(tweens, start, 1.0f, Vector3(0.5f, 1.0f, 0.0f), 10, 90, true);
    EXPECT_EQ(t.last, start);
    EXPECT_LE(t.maxOffset.x, 0.5f + 1e-5f);
    EXPECT_LE(t.maxOffset.y, 1.0f + 1e-5f);
    EXPECT_GT(t.maxOffset.x, 0.1f) << "it does shake";
    EXPECT_GT(t.maxOffset.y, 0.2f);
    EXPECT_FLOAT_EQ(t.maxOffset.z, 0.0f) << "an axis of strength 0 stays put";
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(TweenTest, ShakeWithoutRandomnessAlternatesAtFullStrength) {
    // The sea's vertex bob: vertical only, one direction change per second, no fade-out.
    auto y = std::make_shared<Vector3>();
    // One swing per second with no randomness turns around on whole seconds, so sampling once a
    // second hits the extremes: 0.1, -0.1, 0.1, -0.1. The 1000 s duration keeps the end of the
    // shake far away from the samples.
    tweens.Shake([y] { return *y; }, [y](const Vector3& v) { *y = v; }, 1000.0f, Vector3(0, 0.1f, 0), 1, 0, false);
    std::vector<float> peaks;
    for (int second = 1; second <= 4; ++second) {
        Step(1.0f);
        peaks.push_back(y->y);
        EXPECT_FLOAT_EQ(y->x, 0.0f);
        EXPECT_FLOAT_EQ(y->z, 0.0f);
    }
    EXPECT_THAT(peaks, ElementsAre(::testing::FloatNear(0.1f, 1e-5f), ::testing::FloatNear(-0.1f, 1e-5f),
                                   ::testing::FloatNear(0.1f, 1e-5f), ::testing::FloatNear(-0.1f, 1e-5f)));
}

TEST_F(TweenTest, RandomVerticalShakeStaysVerticalWithSwingsThatDiffer) {
    // The sea's bob of a vertex the patch has moved: stronger, and each swing of its own size.
    const Vector3 start{6, 0, -2};
    auto a = std::make_shared<Vector3>(start);
    auto b = std::make_shared<Vector3>(start);
    // Both shakes get the same settings on the same manager and start in the same frame, so any
    // difference between them comes from the random part.
    for (const auto& v : {a, b})
        tweens.Shake([v] { return *v; }, [v](const Vector3& x) { *v = x; }, 1000.0f, Vector3(0, 0.15f, 0), 1, 90,
                     false);
    std::set<float> swings;
    int signChanges = 0, differFromTwin = 0;
    float previous = 0;
    for (int second = 1; second <= 30; ++second) {
        Step(1.0f);
        EXPECT_EQ(a->x, start.x);
        EXPECT_EQ(a->z, start.z);
        EXPECT_LE(std::fabs(a->y), 0.15f + 1e-5f);
        // Sizes are rounded to thousandths so that float noise does not pass for variety: 0.1234
        // and 0.1231 both count as 123.
        swings.insert(std::round(std::fabs(a->y) * 1000.0f));
        // Zero counts as not positive, so a first swing upwards already adds one change. The low
        // threshold of 5 leaves room for that.
        signChanges += (a->y > 0) != (previous > 0);
        differFromTwin += std::fabs(a->y - b->y) > 1e-4f;
        previous = a->y;
    }
    EXPECT_GT(swings.size(), 10u) << "swing sizes vary";
    EXPECT_GT(signChanges, 5) << "it goes up and down";
    EXPECT_GT(differFromTwin, 20) << "two shakes started together do not move in step";
}

TEST_F(TweenTest, ShakeFadeOutShrinksTowardsTheEnd) {
    // With randomness at 0, the fade is what makes the swings smaller. Samples 0 to 49 cover the
    // first half second and 150 to 199 the last, and the early peak must be over one and a half
    // times the late one.
    const ShakeTrace t = TraceShake(tweens, Vector3(), 2.0f, Vector3(1, 1, 1), 10, 0, true);
    auto largest = [&](size_t from, size_t to) {
        float m = 0;
        for (size_t i = from; i < to; ++i) m = std::max(m, t.samples[i].magnitude());
        return m;
    };
    EXPECT_GT(largest(0, 50), 1.5f * largest(150, 200));
}

TEST_F(TweenTest, ShakesReplayWithTheSameSeed) {
    TweenManager other;
    // Seeding has to come before the shakes are created. The same seed and the same sequence of
    // calls then give equal samples, compared exactly and without a tolerance.
    tweens.SetSeed(42);
    other.SetSeed(42);
    const ShakeTrace a = TraceShake(tweens, Vector3(), 1.0f, Vector3(1, 1, 1), 10, 180, false);
    const ShakeTrace b = TraceShake(other, Vector3(), 1.0f, Vector3(1, 1, 1), 10, 180, false);
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (size_t i = 0; i < a.samples.size(); ++i) EXPECT_EQ(a.samples[i], b.samples[i]) << i;
    other.SetSeed(7);
    const ShakeTrace c = TraceShake(other, Vector3(), 1.0f, Vector3(1, 1, 1), 10, 180, false);
    // A different seed may still match on some frames, so more than 50 of the 105 samples must
    // differ, not all of them.
    int different = 0;
    for (size_t i = 0; i < a.samples.size(); ++i) different += !(a.samples[i] == c.samples[i]);
    EXPECT_GT(different, 50);
}

// ---- Killing, completing, pausing ----

TEST_F(TweenTest, KillWithoutCompletingLeavesTheValue) {
    std::vector<std::string> events;
    Tween t = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear).OnComplete([&] { events.push_back("complete"); }).OnKill([&] {
        events.push_back("kill");
    });
    Step(0.5f);
    t.Kill();
    EXPECT_FALSE(t.IsActive());
    Step(1.0f);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_THAT(events, ElementsAre("kill"));
    t.Kill(true); // already gone: no-op
    EXPECT_THAT(events, ElementsAre("kill"));
}

TEST_F(TweenTest, KillCompletingJumpsToTheEnd) {
    struct Case {
        const char* name;
        int loops;
        LoopType type;
        float delay;
        bool relative;
        float expected;
    };
    // A completing kill goes to where the tween would have ended, even if its delay has not
    // passed. The relative case reads its start of 1 during the kill and ends at 1 + 4 = 5. An
    // even yoyo ends back on 1. Three incremental loops from 1 to 4 add 3 each, giving 10. An
    // endless tween has no last loop, so it takes the end of a single one.
    const Case cases[] = {
        {"plain", 1, LoopType::Restart, 0, false, 4},
        {"in its delay", 1, LoopType::Restart, 5, false, 4},
        {"relative in its delay", 1, LoopType::Restart, 5, true, 5},
        {"yoyo even", 2, LoopType::Yoyo, 0, false, 1},
        {"incremental", 3, LoopType::Incremental, 0, false, 10},
        {"infinite", -1, LoopType::Restart, 0, false, 4},
    };
    for (const Case& c : cases) {
        value = 1;
        int completions = 0;
        Tween t = FloatTo(4.0f, 1.0f).SetLoops(c.loops, c.type).SetDelay(c.delay).SetRelative(c.relative).OnComplete(
            [&] { ++completions; });
        Step(0.25f);
        t.Kill(true);
        EXPECT_FLOAT_EQ(value, c.expected) << c.name;
        EXPECT_EQ(completions, 1) << c.name;
        EXPECT_FALSE(t.IsActive()) << c.name;
    }
}

TEST_F(TweenTest, KillByTargetKillsOnlyThatTarget) {
    int a = 0, b = 0;
    std::vector<Tween> onA;
    for (int i = 0; i < 3; ++i) onA.push_back(FloatTo(1.0f, 1.0f).SetTarget(&a));
    Tween onB = FloatTo(1.0f, 1.0f).SetTarget(&b);
    EXPECT_TRUE(tweens.IsTweening(&a));
    // The return value is the number of tweens killed, so the repeated call further down gives 0.
    // A null target matches nothing.
    EXPECT_EQ(tweens.Kill(&a), 3);
    for (const Tween& t : onA) EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(onB.IsActive());
    EXPECT_FALSE(tweens.IsTweening(&a));
    EXPECT_EQ(tweens.Kill(&a), 0);
    EXPECT_EQ(tweens.Kill(nullptr), 0);
    EXPECT_EQ(onB.Target(), &b);
}

// Kill and IsTweening by target know which targets have tweens without a walk of every tween; over
// many targets, retargets, endings, kills and reused slots they must still find each one.
TEST_F(TweenTest, KillByTargetFindsTweensAfterRetargetsEndingsAndReuse) {
    std::vector<int> targets(3000);
    std::vector<Tween> all;
    std::vector<Sequence> sequences;
    // Slow reference count: walks all the handles made so far and asks each for its state and
    // target. The manager's own answers are compared with this.
    auto live = [&](const int* target) {
        int n = 0;
        for (const Tween& t : all) n += t.IsActive() && t.Target() == target;
        for (const Sequence& q : sequences) n += q.IsActive() && q.Target() == target;
        return n;
    };
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < targets.size(); i += 3) {
            // Odd indices get the short tweens. Index 9 runs for 0.5 s and moves to target 10,
            // while index 45 moves to target 46 and then loses its target. The highest index that
            // moves is 2997, so i + 1 stays inside the vector.
            Tween t = FloatTo(1.0f, i % 2 ? 0.5f : 4.0f).SetTarget(&targets[i]);
            if (i % 9 == 0) t.SetTarget(&targets[i + 1]);
            if (i % 15 == 0) t.SetTarget(nullptr);
            all.push_back(t);
        }
        Sequence seq = tweens.CreateSequence();
        Tween nested = FloatTo(1.0f, 1.0f).SetTarget(&targets[static_cast<size_t>(round) * 4]);
        seq.Append(nested);
        seq.SetTarget(&targets[2999]);
        all.push_back(nested);
        sequences.push_back(seq);
        // Takes in handles from earlier rounds too, some of them already dead, and killing those
        // must leave any tween now using the slot alone. The slots freed here are open to the next
        // round.
        for (size_t i = 6; i < all.size(); i += 7) all[i].Kill();
        Step(1.0f); // the short ones end
        // Visits one target in four, so tweens on the others survive into later rounds and mix
        // with new ones. The expected count has to be taken before Kill changes it.
        for (size_t i = 0; i < targets.size(); i += 4) {
            const int expected = live(&targets[i]);
            ASSERT_EQ(tweens.IsTweening(&targets[i]), expected > 0) << "round " << round << ", target " << i;
            ASSERT_EQ(tweens.Kill(&targets[i]), expected) << "round " << round << ", target " << i;
        }
    }
    // Going over the whole range of targets removes whatever can be found by target, so a tween
    // that the manager had lost track of would still be active in the check below.
    int left = 0;
    for (size_t i = 0; i < targets.size(); ++i) left += tweens.Kill(&targets[i]);
    EXPECT_GT(left, 100) << "the walk must leave tweens for the final kills";
    for (const Tween& t : all)
        EXPECT_TRUE(!t.IsActive() || t.Target() == nullptr) << "only tweens without a target are left";
}

TEST_F(TweenTest, KillByTargetCompletingFiresEachOnComplete) {
    int target = 0;
    int completions = 0;
    float x = 0, y = 0;
    tweens.To([&] { return x; }, [&](float v) { x = v; }, 3.0f, 1.0f).SetTarget(&target).OnComplete([&] {
        ++completions;
    });
    tweens.To([&] { return y; }, [&](float v) { y = v; }, 5.0f, 1.0f).SetTarget(&target).OnComplete([&] {
        ++completions;
    });
    EXPECT_EQ(tweens.Kill(&target, true), 2);
    EXPECT_FLOAT_EQ(x, 3.0f);
    EXPECT_FLOAT_EQ(y, 5.0f);
    EXPECT_EQ(completions, 2);
}

TEST_F(TweenTest, KillAllAndTotalActive) {
    for (int i = 0; i < 5; ++i) FloatTo(1.0f, 1.0f);
    tweens.CreateSequence().Append(FloatTo(1.0f, 1.0f));
    // The tween inside the sequence counts as active, giving 5 + 1 + 1 = 7. KillAll leaves it out
    // of its count because it goes away with its sequence.
    EXPECT_EQ(tweens.TotalActive(), 7);
    EXPECT_EQ(tweens.KillAll(), 6) << "five tweens and one sequence";
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(TweenTest, PauseHoldsAndPlayResumes) {
    Tween t = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear);
    Step(0.25f);
    t.Pause();
    EXPECT_TRUE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    // Paused time is dropped and not caught up later: 0.25 s before the pause and 0.25 s after it
    // give 0.5.
    Step(0.5f);
    EXPECT_FLOAT_EQ(value, 0.25f);
    t.Play();
    EXPECT_TRUE(t.IsPlaying());
    Step(0.25f);
    EXPECT_FLOAT_EQ(value, 0.5f);
}

// ---- Time scale and delayed calls ----

TEST_F(TweenTest, DelayedCallOnRealTimeFiresWhileScaledTimeStands) {
    int realTime = 0, gameTime = 0;
    tweens.DelayedCall(2.0f, [&] { ++realTime; }, true);
    tweens.DelayedCall(2.0f, [&] { ++gameTime; });
    // Update takes the scaled step first and the unscaled step second. After 119 sixtieths the
    // real-time call is still one frame short of 2 s, and the 120th fires it. The scaled step
    // stays 0 throughout, so the other call waits.
    for (int i = 0; i < 119; ++i) tweens.Update(0.0f, 1.0f / 60.0f);
    EXPECT_EQ(realTime, 0);
    tweens.Update(0.0f, 1.0f / 60.0f);
    EXPECT_EQ(realTime, 1);
    for (int i = 0; i < 300; ++i) tweens.Update(0.0f, 1.0f / 60.0f);
    EXPECT_EQ(realTime, 1);
    EXPECT_EQ(gameTime, 0);
    tweens.Update(2.0f, 0.0f);
    EXPECT_EQ(gameTime, 1);
}

TEST_F(TweenTest, KilledDelayedCallNeverFiresAndCompletingFiresAtOnce) {
    int calls = 0;
    Tween a = tweens.DelayedCall(1.0f, [&] { ++calls; });
    a.Kill();
    Run(2.0f);
    EXPECT_EQ(calls, 0);
    Tween b = tweens.DelayedCall(1.0f, [&] { ++calls; });
    // Completing a delayed call runs its callback right away, without waiting for an update. The
    // run afterwards shows that it does not fire a second time.
    b.Complete();
    EXPECT_EQ(calls, 1);
    Run(2.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, IgnoreTimeScaleTweenUsesUnscaledDelta) {
    float scaled = 0, unscaled = 0;
    tweens.To([&] { return scaled; }, [&](float v) { scaled = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    tweens.To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 1.0f)
        .SetEase(Ease::Linear)
        .SetUpdate(true);
    tweens.Update(0.0f, 0.5f);
    EXPECT_FLOAT_EQ(scaled, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
}

// ---- Callbacks that change the manager ----

TEST_F(TweenTest, TweenKillingItselfFromOnUpdate) {
    int updates = 0;
    // The handle is declared first so that the callback can capture it, and it is filled in by the
    // assignment. The callback first runs during an update, when the handle is already set.
    Tween self;
    self = FloatTo(1.0f, 1.0f).OnUpdate([&] {
        ++updates;
        self.Kill();
    });
    Run(1.0f);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(self.IsActive());
}

TEST_F(TweenTest, CallbackKillsATweenNotYetUpdatedThisFrame) {
    float later = 0;
    Tween second;
    // Tweens advance in the order they were created, so this callback runs before the second tween
    // has had its first turn, and that tween writes nothing.
    FloatTo(1.0f, 1.0f).OnUpdate([&] { second.Kill(); });
    second = tweens.To([&] { return later; }, [&](float v) { later = v; }, 1.0f, 1.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(later, 0.0f);
    EXPECT_FALSE(second.IsActive());
}

TEST_F(TweenTest, TweenCreatedFromOnCompleteStartsOnTheNextUpdate) {
    float next = 0;
    Tween created;
    FloatTo(1.0f, 0.5f).OnComplete([&] {
        created = tweens.To([&] { return next; }, [&](float v) { next = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    });
    // The new tween is made in the middle of this update and is left out of it. Otherwise it would
    // already have moved by the first check on next, and would be past halfway after the second
    // step.
    Step(0.5f);
    ASSERT_TRUE(created.IsActive());
    EXPECT_FLOAT_EQ(next, 0.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(next, 0.5f);
}

// The frames after a tween's first run a shorter path; the same callbacks must hold there too.
TEST_F(TweenTest, CallbacksOfARunningTweenKillAndCreateSafely) {
    float later = 0, created = 0;
    int updates = 0;
    Tween self, second, made;
    self = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear).OnUpdate([&] {
        // Lets two ordinary frames pass, so the kills and the creation happen on the third, well
        // after the first frame. The setter runs before OnUpdate, which is why value has reached
        // 0.375 when the tween kills itself.
        if (++updates < 3) return;
        self.Kill();   // itself, mid-callback
        second.Kill(); // one not yet advanced this frame
        made = tweens.To([&] { return created; }, [&](float v) { created = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    });
    second = tweens.To([&] { return later; }, [&](float v) { later = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Step(0.125f);
    Step(0.125f);
    EXPECT_FLOAT_EQ(later, 0.25f);
    Step(0.125f);
    EXPECT_FALSE(self.IsActive());
    EXPECT_FALSE(second.IsActive());
    EXPECT_FLOAT_EQ(value, 0.375f);
    EXPECT_FLOAT_EQ(later, 0.25f) << "killed before its turn in that frame";
    ASSERT_TRUE(made.IsActive());
    EXPECT_FLOAT_EQ(created, 0.0f) << "first advanced by the next update";
    Step(0.25f);
    EXPECT_EQ(updates, 3);
    EXPECT_FLOAT_EQ(created, 0.25f);
}

TEST_F(TweenTest, SettingsChangedWhileRunningApplyFromTheNextFrame) {
    bool alive = true;
    int writes = 0;
    Tween t = FloatTo(1.0f, 1.0f).SetEase(Ease::Linear);
    Step(0.25f);
    Step(0.25f);
    t.Pause();
    Step(0.25f);
    EXPECT_FLOAT_EQ(value, 0.5f);
    t.Play();
    // Changing the ease keeps the elapsed time. The pause added none, so the next frame is at 0.75
    // s and InQuad gives 0.75 * 0.75 = 0.5625.
    t.SetEase(Ease::InQuad).OnUpdate([&] { ++writes; });
    Step(0.25f);
    EXPECT_FLOAT_EQ(value, 0.5625f);
    EXPECT_EQ(writes, 1);
    // The link is tested before the value is written, so the frame that finds it false leaves
    // 0.5625 in place.
    t.SetLink([&] { return alive; });
    alive = false;
    Step(0.125f);
    EXPECT_FALSE(t.IsActive()) << "a link given after start is still checked";
    EXPECT_FLOAT_EQ(value, 0.5625f);
}

TEST_F(TweenTest, SetterThrowingOnALaterFrameRemovesOnlyItsTween) {
    float other = 0;
    int kills = 0;
    bool fail = false;
    Tween thrower = tweens.To([this] { return value; },
                              [&](float v) {
                                  if (fail) throw std::runtime_error("setter failed");
                                  value = v;
                              },
                              1.0f, 1.0f)
                        .SetEase(Ease::Linear)
                        .OnKill([&] { ++kills; });
    Tween survivor = tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    Step(0.25f);
    fail = true;
    // The exception leaves the update at once, so tweens later in the order miss this frame and do
    // not make it up: other goes from 0.25 to 0.5 only with the next step. The failing tween is
    // removed without its OnKill being called.
    EXPECT_THROW(Step(0.25f), std::runtime_error);
    EXPECT_FALSE(thrower.IsActive());
    EXPECT_EQ(kills, 0);
    EXPECT_FLOAT_EQ(other, 0.25f) << "not reached in the failed update";
    Step(0.25f);
    EXPECT_FLOAT_EQ(other, 0.5f);
    EXPECT_TRUE(survivor.IsActive());
    EXPECT_EQ(tweens.TotalActive(), 1);
}

TEST_F(TweenTest, CallbackCreatingManyTweensGrowsStorageSafely) {
    LogCapture log;
    // Sized in full beforehand because the tweens keep pointers to the elements, and a
    // reallocation would leave those dangling.
    std::vector<float> values(300);
    const int capacity = tweens.Capacity();
    FloatTo(1.0f, 0.25f).OnComplete([&] {
        for (size_t i = 0; i < values.size(); ++i) {
            float* v = &values[i];
            tweens.To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f, 0.5f);
        }
        // Still running from a slot that stayed put while storage grew.
        value = -1;
    });
    Step(0.25f);
    EXPECT_FLOAT_EQ(value, -1.0f);
    EXPECT_GT(tweens.Capacity(), capacity);
    EXPECT_TRUE(log.Contains("grown"));
    Run(0.5f);
    for (float v : values) EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(TweenTest, KillAllFromACallback) {
    int kills = 0;
    for (int i = 0; i < 4; ++i) FloatTo(1.0f, 1.0f).OnKill([&] { ++kills; });
    // This tween has no OnKill, so the expected count of 4 comes from the other tweens alone. They
    // are ended while the update that reached this callback is still in progress.
    FloatTo(1.0f, 0.25f).OnComplete([&] { tweens.KillAll(); });
    Run(0.5f);
    EXPECT_EQ(kills, 4);
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(TweenTest, UpdateFromInsideACallbackIsIgnored) {
    LogCapture log;
    int updates = 0;
    FloatTo(1.0f, 1.0f).OnUpdate([&] {
        ++updates;
        // The nested call returns after logging a message and advances nothing. If it did advance,
        // the callback would run again inside itself and updates would pass 1.
        tweens.Update(1.0f, 1.0f);
    });
    Step(0.25f);
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(log.Contains("ignored"));
}

TEST_F(TweenTest, ThrowingCallbackPropagatesAndLeavesTheManagerConsistent) {
    float other = 0;
    int kills = 0;
    Tween thrower = FloatTo(1.0f, 1.0f).OnUpdate([] { throw std::runtime_error("boom"); }).OnKill([&] { ++kills; });
    Tween survivor = tweens.To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0f).SetEase(Ease::Linear);
    // The thrower was created first, so the exception ends the update before the survivor has
    // started. The next step then takes the survivor to 0.25, with nothing carried over from the
    // failed frame.
    EXPECT_THROW(Step(0.25f), std::runtime_error);
    EXPECT_FALSE(thrower.IsActive());
    EXPECT_EQ(kills, 0) << "removed without further callbacks";
    EXPECT_TRUE(survivor.IsActive());
    EXPECT_FLOAT_EQ(other, 0.0f) << "not reached in the failed update";
    EXPECT_EQ(tweens.TotalActive(), 1);
    Step(0.25f);
    EXPECT_FLOAT_EQ(other, 0.25f);
    FloatTo(2.0f, 1.0f); // the manager keeps working and reuses the slot
    EXPECT_EQ(tweens.TotalActive(), 2);
}

TEST_F(TweenTest, ThrowingOnCompleteDuringKillStillRemovesTheTween) {
    Tween t = FloatTo(3.0f, 1.0f).OnComplete([] { throw std::runtime_error("boom"); });
    Tween other = FloatTo(3.0f, 1.0f);
    // The end value is written before OnComplete runs, so it is in place even though the callback
    // throws. The tween is removed as well, while the exception still reaches the caller.
    EXPECT_THROW(t.Kill(true), std::runtime_error);
    EXPECT_FLOAT_EQ(value, 3.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_TRUE(other.IsActive());
    EXPECT_EQ(tweens.TotalActive(), 1);
}

// ---- Handles and storage ----

TEST_F(TweenTest, DefaultHandleIsInactiveAndIgnoresEverything) {
    Tween t;
    Sequence s;
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(t.IsPlaying());
    // On an empty handle the setters do nothing and return something that can be chained further.
    // The callback is dropped, so the completing kill below does not reach FAIL.
    t.SetEase(Ease::InQuad).SetLoops(3).SetDelay(1).OnComplete([] { FAIL(); });
    t.Kill(true);
    t.Pause();
    s.Append(t).AppendInterval(1).SetLoops(-1);
    s.Kill(true);
    EXPECT_EQ(t.Duration(), 0.0f);
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(TweenTest, OldHandleDoesNotReachTheTweenThatReusedItsSlot) {
    Tween old = FloatTo(1.0f, 0.25f);
    Step(0.25f);
    ASSERT_FALSE(old.IsActive());
    Tween reused = FloatTo(5.0f, 1.0f);
    EXPECT_EQ(reused.id().index, old.id().index) << "the slot is recycled";
    // Both handles carry the same slot index, so the id must hold something more that tells the
    // old tween from the new. Each of these calls would show if it got through: the tween would be
    // gone, paused, or still looping after the run.
    old.Kill();
    old.Pause();
    old.SetLoops(-1);
    EXPECT_TRUE(reused.IsActive());
    EXPECT_TRUE(reused.IsPlaying());
    Run(1.0f, 0.25f);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_FALSE(reused.IsActive());
}

TEST_F(TweenTest, ASlotReusedAfterATweenWithEverySettingStartsFromTheDefaults) {
    int callbacks = 0;
    Tween old = FloatTo(10.0f, 0.5f)
                    .SetEase(Ease::InQuad)
                    .SetDelay(0.25f)
                    .SetRelative()
                    .SetUpdate(true)
                    .SetLoops(2, LoopType::Yoyo)
                    .SetTarget(&value)
                    .OnStart([&] { ++callbacks; })
                    .OnComplete([&] { ++callbacks; })
                    .OnKill([&] { ++callbacks; })
                    .SetLink([] { return true; });
    old.From(3.0f);
    // The old tween needs 0.25 s of delay and two loops of 0.5 s, 1.25 s in all, so it ends within
    // this run and gives up its slot.
    Run(2.0f);
    ASSERT_FALSE(old.IsActive());
    const int before = callbacks;
    value = 0;
    Tween reused = FloatTo(1.0f, 1.0f);
    ASSERT_EQ(reused.id().index, old.id().index) << "the slot is recycled";
    // The default ease gives 0.75 here. A leftover InQuad would give 0.25, and a leftover delay,
    // start value or relative flag would shift the result too.
    Step(0.5f);
    // The default ease, from the current value, absolute, no delay, scaled time.
    EXPECT_FLOAT_EQ(value, EaseValue(kDefaultEase, 0.5f));
    tweens.Update(0.0f, 0.25f);
    EXPECT_FLOAT_EQ(value, EaseValue(kDefaultEase, 0.5f)) << "unscaled time alone does not move it";
    Run(1.0f);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_FALSE(reused.IsActive()) << "one loop";
    EXPECT_EQ(tweens.Kill(&value), 0) << "no target carried over";
    EXPECT_EQ(callbacks, before) << "callbacks of the old tween never run again";
}

// Reuse resets a node field by field, so each earlier life below leaves behind something a fresh
// tween in the same slot must not pick up.
TEST_F(TweenTest, ASlotReusedAfterAnyKindOfTweenStartsAFreshOne) {
    int oldUpdates = 0;
    Vector3 v3;
    // Each entry makes a tween that sets different parts of a node. The first also advances and
    // pauses it, so the state reached while running is covered along with the settings.
    const std::vector<std::pair<const char*, std::function<Tween()>>> lives = {
        {"speed-based, paused, with OnUpdate",
         [&] {
             Tween t = FloatTo(10.0f, 4.0f).SetSpeedBased().OnUpdate([&] { ++oldUpdates; });
             Step(0.25f);
             t.Pause();
             return t;
         }},
        {"from a value, without a getter",
         [&] {
             Tween t = tweens.To(TweenGetter<float>{}, [this](float v) { value = v; }, 1.0f, 1.0f);
             t.From(3.0f);
             return t;
         }},
        {"jump", [&] {
             return tweens.Jump([&] { return v3; }, [&](const Vector3& v) { v3 = v; }, Vector3(1, 0, 0), 2.0f, 3, 1.0f);
         }},
        {"shake", [&] { return tweens.Shake([&] { return v3; }, [&](const Vector3& v) { v3 = v; }, 1.0f, Vector3(1, 1, 1)); }},
        {"delayed call", [&] { return tweens.DelayedCall(0.5f, [&] { ++oldUpdates; }); }},
    };
    for (const auto& [name, make] : lives) {
        SCOPED_TRACE(name);
        Tween old = make();
        old.Kill();
        Step(0.0f); // the slot is given back after an update
        // The speed-based entry has already run its OnUpdate once while being made, so the counter
        // is cleared before the new tween is watched.
        oldUpdates = 0;
        value = 0;
        // No getter: a fresh tween starts from zero, whatever its slot last held as from.
        Tween reused = tweens.To(TweenGetter<float>{}, [this](float v) { value = v; }, 1.0f, 0.5f).SetEase(Ease::Linear);
        ASSERT_EQ(reused.id().index, old.id().index) << "the slot is recycled";
        EXPECT_TRUE(reused.IsPlaying());
        Step(0.25f);
        EXPECT_FLOAT_EQ(value, 0.5f) << "from 0, by seconds, running";
        EXPECT_FLOAT_EQ(reused.Duration(), 0.5f);
        Run(0.25f);
        EXPECT_FLOAT_EQ(value, 1.0f);
        EXPECT_FALSE(reused.IsActive()) << "one loop";
        EXPECT_EQ(oldUpdates, 0) << "callbacks of the old tween never run again";
    }
}

TEST_F(TweenTest, HandleOutlivingItsManagerIsInactive) {
    Tween t;
    {
        TweenManager temporary;
        t = temporary.To([] { return 0.0f; }, [](float) {}, 1.0f, 1.0f);
        EXPECT_TRUE(t.IsActive());
    }
    EXPECT_FALSE(t.IsActive());
    t.Kill(true);
    // A new manager in the same place must not bring the old handle back to life, so matching on
    // the registry slot alone would not be enough.
    TweenManager replacement; // may take the same registry slot
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, CapacityIsPreallocatedAndGrowsBeyond) {
    // The two reservations add up, since tweens and sequences are both counted in Capacity.
    tweens.SetCapacity(500, 200);
    EXPECT_GE(tweens.Capacity(), 700);
    const int capacity = tweens.Capacity();
    // Capturing starts after SetCapacity, so the message found below comes from going over the
    // reserved amount and not from the reservation itself.
    LogCapture log;
    // Ten more than fit, which forces growth while tweens are active. The vector is not resized
    // afterwards, so the references held by the closures stay valid.
    std::vector<float> values(capacity + 10);
    for (float& v : values) tweens.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f);
    EXPECT_GT(tweens.Capacity(), capacity);
    EXPECT_TRUE(log.Contains("grown"));
    EXPECT_EQ(tweens.TotalActive(), capacity + 10);
    Run(1.0f, 0.5f);
    for (float v : values) EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(TweenTest, LinkedTweenDiesWithItsObject) {
    bool alive = true;
    int writes = 0, kills = 0, completions = 0;
    FloatTo(1.0f, 1.0f)
        .SetLink([&] { return alive; })
        .OnUpdate([&] { ++writes; })
        .OnKill([&] { ++kills; })
        .OnComplete([&] { ++completions; });
    Step(0.25f);
    alive = false;
    // The first update that finds the object gone removes the tween before it writes again. That
    // counts as a kill and not a completion, so OnKill runs once and OnComplete does not.
    Run(1.0f);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST(TweenManagerCurrent, ThrowsWithoutACurrentManager) {
    // The current manager is static state shared by the whole program, so it is cleared here
    // instead of relying on what earlier tests left behind.
    TweenManager::SetCurrent(nullptr);
    EXPECT_THROW(TweenManager::Current(), std::logic_error);
    {
        TweenManager m;
        TweenManager::SetCurrent(&m);
        EXPECT_EQ(&TweenManager::Current(), &m);
    }
    EXPECT_EQ(TweenManager::CurrentOrNull(), nullptr) << "a destroyed manager stops being current";
}

} // namespace
} // namespace eng::testing
