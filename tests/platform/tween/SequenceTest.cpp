/*
 * Plays sequences of tweens over plain floats, feeding the manager time by hand and comparing the
 * floats, callback counts and durations with values worked out from the timeline. The fixture
 * supplies the manager `tweens`, Step for a single frame and Run for a stretch of them. A test
 * first lays out its sequence and then steps it, because a sequence that has been updated refuses
 * further placements. Time steps are mostly halves and quarters, which floats hold exactly, so
 * frames land right on the boundaries of the timeline.
 */
#include "TweenTestSupport.h"

#include "platform/services/Log.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>
#include <vector>

namespace eng::testing {
namespace {

using ::testing::ElementsAre;

// Adds a shorthand for linear tweens on a float and a clock that callbacks can read.
class SequenceTest : public TweenFixture {
protected:
    // Both lambdas hold `v` by reference, so it must outlive the tween. The start value is read
    // when the tween begins to play, not here, which lets a chained tween go on from where the
    // previous one ended. With linear easing the expected values are plain proportions: a quarter
    // of the way from 1 to 3 is 1.5.
    Tween Linear(float& v, float end, float duration) {
        return tweens.To([&v] { return v; }, [&v](float x) { v = x; }, end, duration).SetEase(Ease::Linear);
    }
    float now = 0; // time of the frame being run
    void Advance(float dt) {
        // The clock moves before the step, so a callback run inside the step records the time at
        // which its frame ends.
        now += dt;
        Step(dt);
    }
};

TEST_F(SequenceTest, TimelineOfAppendJoinInsertIntervalsAndCallbacks) {
    float x = 0, y = 0, z = 0;
    std::vector<std::pair<std::string, float>> calls;
    int completions = 0;
    // Placements count from the timeline as it stands at each call, and the closing
    // PrependInterval then shifts them all by 0.5: the tween inserted at 0.5 plays from 1.0.
    Sequence s = tweens.CreateSequence();
    s.Append(Linear(x, 1, 1))                                    // 0.5 .. 1.5 after the prepend
        .AppendCallback([&] { calls.emplace_back("A", now); })  // 1.5
        .Append(Linear(x, 3, 1))                                 // 1.5 .. 2.5, starts from 1
        .Join(Linear(y, 2, 1))                                   // 1.5 .. 2.5
        .AppendInterval(0.5f)
        .AppendCallback([&] { calls.emplace_back("B", now); })  // 3.0
        .Insert(0.5f, Linear(z, 1, 1))                           // 1.0 .. 2.0
        .InsertCallback(0.25f, [&] { calls.emplace_back("C", now); }) // 0.75
        .PrependInterval(0.5f)
        .OnComplete([&] { ++completions; });
    // Prepended 0.5, two appended tweens of 1 each and an interval of 0.5 make 3.0; the joined and
    // inserted tweens end before that and add nothing.
    EXPECT_FLOAT_EQ(s.Duration(), 3.0f);

    struct Expect {
        float time, x, y, z;
    };
    // At 1.75, x is a quarter of the way from 1 to 3, y a quarter of the way to 2, and z has run
    // 0.75 of its second.
    const Expect table[] = {
        {0.25f, 0, 0, 0},   {0.5f, 0, 0, 0},       {0.75f, 0.25f, 0, 0},  {1.0f, 0.5f, 0, 0},
        {1.25f, 0.75f, 0, 0.25f}, {1.5f, 1, 0, 0.5f}, {1.75f, 1.5f, 0.5f, 0.75f}, {2.0f, 2, 1, 1},
        {2.25f, 2.5f, 1.5f, 1}, {2.5f, 3, 2, 1},     {2.75f, 3, 2, 1},      {3.0f, 3, 2, 1},
    };
    for (const Expect& e : table) {
        Advance(0.25f);
        ASSERT_FLOAT_EQ(now, e.time);
        EXPECT_NEAR(x, e.x, 1e-5f) << "t=" << e.time;
        EXPECT_NEAR(y, e.y, 1e-5f) << "t=" << e.time;
        EXPECT_NEAR(z, e.z, 1e-5f) << "t=" << e.time;
    }
    // Callbacks run by their time on the timeline, not in the order they were added: C was added
    // last and runs first.
    EXPECT_THAT(calls, ElementsAre(std::pair<std::string, float>("C", 0.75f), std::pair<std::string, float>("A", 1.5f),
                                   std::pair<std::string, float>("B", 3.0f)));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(s.IsActive());
    // Time passing after the end must not complete the sequence a second time.
    Run(2.0f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.TotalActive(), 0);
}

// A new sequence in the slots of a killed one lays out its timeline from zero: nothing of the old
// timeline's length or last placement carries over, in the sequence's slot or a child's.
TEST_F(SequenceTest, SequenceInReusedSlotsLaysOutItsOwnTimeline) {
    float x = 0, y = 0;
    Sequence old = tweens.CreateSequence();
    Tween child = Linear(x, 1, 1);
    // Leaves values worth forgetting: a length of 3 and a last placement at 2.
    old.AppendInterval(2).Append(child);
    Step(0.125f);
    child.Kill(); // its slot goes back first, so the sequence's is the next one handed out
    // No time passes, but the step gives the manager the chance to take back the killed tween's
    // slot before the sequence is killed.
    Step(0);
    old.Kill();
    Step(0);
    // Only the first round pins down which slot comes back; the second repeats the check on slots
    // that a finished sequence has used.
    for (int reuse = 0; reuse < 2; ++reuse) {
        SCOPED_TRACE(reuse);
        y = 0;
        Sequence s = tweens.CreateSequence();
        if (reuse == 0) {
            ASSERT_EQ(s.id().index, old.id().index) << "the slot is recycled";
        }
        s.Join(Linear(y, 1, 1)); // nothing placed yet: joins at 0
        Step(0.5f);
        // A leftover length would show here as more than 1, and a leftover placement at 2 would
        // keep y at 0 after half a second.
        EXPECT_FLOAT_EQ(s.Duration(), 1.0f);
        EXPECT_FLOAT_EQ(y, 0.5f);
        Step(0.5f);
        EXPECT_FLOAT_EQ(y, 1.0f);
        EXPECT_FALSE(s.IsActive());
        Step(0);
    }
}

TEST_F(SequenceTest, NestedTweenKeepsItsOwnDelayLoopsAndCallbacks) {
    float x = 0;
    std::vector<std::string> events;
    Sequence s = tweens.CreateSequence();
    s.Append(Linear(x, 1, 1)
                 .SetDelay(0.5f)
                 .SetLoops(2, LoopType::Yoyo)
                 .OnStart([&] { events.push_back("start"); })
                 .OnComplete([&] { events.push_back("complete"); }));
    // The delay of 0.5 counts once and the loop of 1 s twice: 2.5.
    EXPECT_FLOAT_EQ(s.Duration(), 2.5f);
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        Step(0.5f);
        seen.push_back(x);
    }
    // The first frame is used up by the delay, then x climbs for a second and returns for a
    // second. OnComplete comes after both loops, not after each.
    EXPECT_THAT(seen, ElementsAre(0.0f, 0.5f, 1.0f, 0.5f, 0.0f));
    EXPECT_THAT(events, ElementsAre("start", "complete"));
}

TEST_F(SequenceTest, CallbackAppendedFirstRunsAtTheStartOfEachRepetition) {
    int calls = 0;
    int completions = 0;
    tweens.CreateSequence()
        .AppendCallback([&] { ++calls; })
        .AppendInterval(2.0f)
        .SetLoops(-1)
        .OnComplete([&] { ++completions; });
    // A step of no time is enough to run a callback placed at 0.
    Step(0.0f);
    EXPECT_EQ(calls, 1);
    Run(1.5f, 0.5f);
    EXPECT_EQ(calls, 1);
    Step(0.5f); // 2.0: the second repetition starts
    EXPECT_EQ(calls, 2);
    // From 2.0 to 6.0 the repetitions starting at 4.0 and 6.0 add two calls. An endless sequence
    // never completes, so OnComplete stays silent.
    Run(4.0f, 0.5f);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(completions, 0);
}

TEST_F(SequenceTest, RestartLoopsRewindAndRepeatAfterAFirstDelay) {
    // Three stars pulse one after another, forever, after 1.5 s.
    float stars[3] = {1, 1, 1};
    Sequence s = tweens.CreateSequence();
    // Each star rises and falls in 1 s, so one pass over the three takes 3 s.
    for (float& star : stars) s.Append(Linear(star, 1.3f, 0.5f)).Append(Linear(star, 1.0f, 0.5f));
    s.SetLoops(-1).SetDelay(1.5f);
    struct Expect {
        float time, a, b, c;
    };
    // The delay applies once: the second pass starts at 1.5 + 3 = 4.5, not at 6.0. At 6.75 it is
    // 2.25 s in, where the third star is halfway up.
    const Expect table[] = {
        {1.5f, 1, 1, 1},      {1.75f, 1.15f, 1, 1}, {2.0f, 1.3f, 1, 1}, {2.5f, 1, 1, 1}, {3.0f, 1, 1.3f, 1},
        {4.0f, 1, 1, 1.3f},   {4.5f, 1, 1, 1},      {4.75f, 1.15f, 1, 1}, {6.75f, 1, 1, 1.15f},
    };
    float t = 0;
    for (const Expect& e : table) {
        // The small margin keeps rounding in `t` from causing one step too many.
        while (t < e.time - 1e-4f) {
            Step(0.25f);
            t += 0.25f;
        }
        EXPECT_NEAR(stars[0], e.a, 1e-5f) << "t=" << e.time;
        EXPECT_NEAR(stars[1], e.b, 1e-5f) << "t=" << e.time;
        EXPECT_NEAR(stars[2], e.c, 1e-5f) << "t=" << e.time;
    }
    EXPECT_EQ(s.CompletedLoops(), 1);
    EXPECT_TRUE(s.IsActive());
}

TEST_F(SequenceTest, RestartPutsAChainOfMovesBackToItsFirstStart) {
    float x = 0;
    int starts = 0, completions = 0;
    tweens.CreateSequence()
        .Append(Linear(x, 1, 1).OnStart([&] { ++starts; }).OnComplete([&] { ++completions; }))
        .Append(Linear(x, 2, 1))
        .SetLoops(3);
    // One pass lasts 2 s, so this stops exactly on the seam, where x has to be 0 again and not the
    // 2 it had just reached.
    Run(2.0f, 0.5f);
    EXPECT_FLOAT_EQ(x, 0.0f) << "the second loop begins at the first move's start";
    Step(0.5f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    // Reaches 6 s, the end of the third and last pass, where x stays at the end value instead of
    // rewinding.
    Run(3.5f, 0.5f);
    EXPECT_FLOAT_EQ(x, 2.0f);
    // Reading the start again on a later pass could pick up whatever x held by then; the stored 0
    // is what makes the rewind work.
    EXPECT_EQ(starts, 1) << "start values are read once";
    EXPECT_EQ(completions, 3) << "once per loop";
}

TEST_F(SequenceTest, YoyoPlaysBackwardsWithoutRunningCallbacksAgain) {
    float x = 0;
    int calls = 0, completions = 0;
    tweens.CreateSequence()
        .Append(Linear(x, 1, 1))
        .AppendCallback([&] { ++calls; })
        .Append(Linear(x, 2, 1))
        .SetLoops(2, LoopType::Yoyo)
        .OnComplete([&] { ++completions; });
    std::vector<float> seen;
    for (int i = 0; i < 8; ++i) {
        Step(0.5f);
        seen.push_back(x);
    }
    // Two seconds forwards and two back. The callback at 1.0 is passed again at 3.0 on the way
    // back, without a second call.
    EXPECT_THAT(seen, ElementsAre(0.5f, 1.0f, 1.5f, 2.0f, 1.5f, 1.0f, 0.5f, 0.0f));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completions, 1);
}

TEST_F(SequenceTest, NestedTweensFollowOnlyTheirSequence) {
    float x = 0;
    Tween nested = Linear(x, 1, 1);
    Sequence s = tweens.CreateSequence().Append(nested);
    s.Pause();
    Run(1.0f);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_TRUE(nested.IsActive());
    // A nested tween reports the state of its sequence: still active, but not playing while the
    // sequence is paused.
    EXPECT_FALSE(nested.IsPlaying());
    nested.Play(); // a nested tween is driven by its sequence only
    Run(1.0f);
    EXPECT_FLOAT_EQ(x, 0.0f);
    s.Play();
    EXPECT_TRUE(nested.IsPlaying());
    Step(0.5f);
    EXPECT_FLOAT_EQ(x, 0.5f);
}

TEST_F(SequenceTest, KillStopsEverythingAndKillCompletingPlaysToTheEnd) {
    float x = 0, y = 0;
    int done = 0, completions = 0;
    Tween nx = Linear(x, 1, 1);
    Sequence plain = tweens.CreateSequence().Append(nx).OnComplete([&] { ++completions; });
    Step(0.5f);
    // A plain kill leaves x where the last frame put it and skips OnComplete.
    plain.Kill();
    EXPECT_FALSE(plain.IsActive());
    EXPECT_FALSE(nx.IsActive());
    Run(1.0f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_EQ(completions, 0);

    // "Wait, then run the completion": completing runs the callback on the way.
    Sequence timer = tweens.CreateSequence()
                         .Append(Linear(y, 4, 1))
                         .AppendInterval(1.5f)
                         .AppendCallback([&] { ++done; })
                         .OnComplete([&] { ++completions; });
    Step(0.25f);
    // Killed at 0.25 of 2.5 s with completion asked for: y jumps to its end, the callback at 2.5
    // runs, then OnComplete.
    timer.Kill(true);
    EXPECT_FLOAT_EQ(y, 4.0f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(tweens.TotalActive(), 0);
}

TEST_F(SequenceTest, KillByTargetRemovesANestedTweenOnly) {
    float x = 0, y = 0;
    int target = 0;
    Sequence s = tweens.CreateSequence().Append(Linear(x, 1, 1).SetTarget(&target)).Join(Linear(y, 1, 1));
    Step(0.5f);
    // Returns how many tweens were killed. The sequence carries on with what is left, so x freezes
    // halfway while y arrives and the sequence finishes on time.
    EXPECT_EQ(tweens.Kill(&target), 1);
    EXPECT_TRUE(s.IsActive());
    Step(0.5f);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 1.0f);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, FirstStepOfNoDurationFinishesAtOnce) {
    // A hop that starts above its peak: the rise has a negative duration.
    float height = 1.5f, scaleY = 0.8f;
    // The negative durations act as zero: the first step puts both values at their ends, and the
    // next pair starts from there. Half a second later height is halfway from 1.2 to 0 and scaleY
    // halfway from 1.0 to 0.6.
    tweens.CreateSequence()
        .Append(Linear(height, 1.2f, -0.1f))
        .Join(Linear(scaleY, 1.0f, -0.1f))
        .Append(Linear(height, 0.0f, 1.0f))
        .Join(Linear(scaleY, 0.6f, 1.0f));
    Step(0.0f);
    EXPECT_FLOAT_EQ(height, 1.2f);
    EXPECT_FLOAT_EQ(scaleY, 1.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(height, 0.6f);
    EXPECT_FLOAT_EQ(scaleY, 0.8f);
}

TEST_F(SequenceTest, CallbackKillingItsSequenceAndStartingAnother) {
    float x = 0, y = 0;
    // Declared ahead of the lambda, which captures them by reference and needs `first` to be
    // assigned by the time it runs.
    Sequence first, second;
    first = tweens.CreateSequence().Append(Linear(x, 1, 1)).InsertCallback(0.5f, [&] {
        first.Kill();
        second = tweens.CreateSequence().Append(Linear(y, 1, 1));
    });
    Step(0.5f);
    EXPECT_FALSE(first.IsActive());
    EXPECT_TRUE(second.IsActive());
    // A sequence made during a frame does not move in that frame; its time starts with the next
    // step.
    EXPECT_FLOAT_EQ(y, 0.0f);
    Step(0.5f);
    EXPECT_FLOAT_EQ(x, 0.5f) << "the killed sequence no longer moves";
    EXPECT_FLOAT_EQ(y, 0.5f);
}

TEST_F(SequenceTest, EmptyTimelineWithACallbackFiresOnceAndCompletes) {
    int calls = 0, completions = 0;
    Sequence s = tweens.CreateSequence().AppendCallback([&] { ++calls; }).OnComplete([&] { ++completions; });
    // The timeline has no length, so this one frame is both its start and its end.
    Step(0.016f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(s.IsActive());
}

TEST_F(SequenceTest, RefusedPlacementsLeaveTheTimelineUnchanged) {
    // One way in which a placement is refused, and a part of the message that must be logged for
    // it.
    struct Case {
        const char* name;
        std::function<Tween()> make; // the tween to place, made before the sequence
        bool lockSequence;           // update once before placing
        const char* reason;
    };
    float v = 0;
    const Case cases[] = {
        {"tween already started",
         [&] {
             Tween t = Linear(v, 1, 1);
             Step(0.1f);
             return t;
         },
         false, "the tween has already started"},
        {"tween in another sequence",
         [&] {
             Tween t = Linear(v, 1, 1);
             tweens.CreateSequence().Append(t);
             return t;
         },
         false, "already belongs"},
        {"nested sequence", [&] { return Tween(tweens.CreateSequence().AppendInterval(1)); }, false, "nested"},
        {"sequence already started", [&] { return Linear(v, 1, 1); }, true, "the sequence has already started"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so a reason logged by an earlier one cannot satisfy this
        // check.
        LogCapture log;
        Tween t = c.make();
        Sequence s = tweens.CreateSequence().AppendInterval(0.5f);
        // This step starts `t` as well, yet the logged reason has to name the sequence.
        if (c.lockSequence) Step(0.1f);
        s.Append(t);
        EXPECT_TRUE(log.Contains(c.reason)) << c.name;
        // An accepted tween of 1 s would have made it 1.5.
        EXPECT_FLOAT_EQ(s.Duration(), 0.5f) << c.name;
        // Clears the refused tweens and half-built sequences, so the next case starts with an
        // empty manager.
        tweens.KillAll();
    }
}

} // namespace
} // namespace eng::testing
