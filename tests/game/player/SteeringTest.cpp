// Forward motion, steering and the track edges on the test level, driven by drags through the touch
// manager. The screen is 1300 pixels wide, so a drag of d pixels is a pending offset of d / 1000.
#include "../TestLevel.h"

#include "game/player/PL_Y.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace gametest;

constexpr float kFrame = 1.0f / 60.0f;

// The blob's x before and after each frame of a drag of `pixels`, made on the frame after the
// start, until the offset is used up.
struct Track {
    std::vector<float> dx;     // per frame
    std::vector<bool> braking; // needSmoothBraking after each frame
    float startX = 0;
};

Track Steer(TestLevel& t, float pixels, int maxFrames = 200) {
    Track tr;
    tr.startX = t.root().position().x;
    float x = tr.startX;
    t.DragBy(pixels);
    for (int i = 0; i < maxFrames; ++i) {
        const float now = t.root().position().x;
        tr.dx.push_back(now - x);
        tr.braking.push_back(t.player().pl_Move->needSmoothBraking);
        x = now;
        if (t.player().pl_Control->offsideLeftRight == 0) break;
        t.Step();
    }
    return tr;
}

// Before the first touch nothing moves or turns; then the blob runs at 5 x size x the saved factor.
TEST(PlayerMove, RunsOnlyOnceStartedAtFiveTimesItsSizeTimesTheSavedFactor) {
    struct Case {
        float factor, size, perSecond;
    };
    for (const Case c : {Case{1, 0.5f, 2.5f}, Case{1, 2, 10}, Case{0.8f, 0.5f, 2}}) {
        SCOPED_TRACE(testing::Message() << "factor " << c.factor << " size " << c.size);
        LevelOptions o;
        o.speed = c.factor;
        TestLevel t(o);
        t.Load([](json& doc) { GameChildren(doc).erase(GameChildren(doc).begin() + 1); }); // no subjects
        EXPECT_FLOAT_EQ(t.player().pl_Move->sizePlayer_1_SpeedRun, 5 * c.factor);
        t.Step(20);
        EXPECT_EQ(t.root().position(), eng::Vector3(0, 0, 0));
        EXPECT_EQ(t.body().localRotation(), eng::Quaternion::identity());
        t.player().sizePlayer = c.size;
        t.StartRun();
        const float z0 = t.root().position().z;
        t.Step(60);
        EXPECT_NEAR(t.root().position().z - z0, c.perSecond, 1e-3f);
        EXPECT_EQ(t.root().position().x, 0);
    }
}

// A pending offset of 0.05 is worked off one step (1/60) per frame, each step moving the blob
// 2 units per offset unit at size 0.5, and the remainder of at most one step is applied whole;
// braking never starts.
TEST(PlayerSteering, SmallOffsetIsAppliedStepByStepWithoutBraking) {
    TestLevel t;
    t.Load();
    t.StartRun();
    const Track tr = Steer(t, 50);
    ASSERT_GE(tr.dx.size(), 3u);
    ASSERT_LE(tr.dx.size(), 4u);
    float total = 0;
    for (size_t i = 0; i < tr.dx.size(); ++i) {
        EXPECT_LE(tr.dx[i], 2 * kFrame + 1e-5f) << "frame " << i;
        EXPECT_FALSE(tr.braking[i]) << "frame " << i;
        total += tr.dx[i];
    }
    EXPECT_NEAR(tr.dx[0], 2 * kFrame, 1e-5f) << "the first frame moves one thirtieth";
    EXPECT_NEAR(total, 0.1f, 1e-5f);
}

// A pending offset of 0.5: one step, then braking at 1.5 steps a frame while 0.15 or more is left,
// proportionally less below, and the rest is dropped under 0.01.
TEST(PlayerSteering, LargeOffsetBrakesSmoothlyAndDropsTheLastHundredth) {
    TestLevel t;
    t.Load();
    t.StartRun();
    const Track tr = Steer(t, 500);
    ASSERT_GT(tr.dx.size(), 10u);
    EXPECT_NEAR(tr.dx[0], 2 * kFrame, 1e-5f);
    EXPECT_TRUE(tr.braking[0]) << "braking starts after the first frame";
    float remaining = 0.5f - kFrame;
    float total = tr.dx[0];
    for (size_t i = 1; i < tr.dx.size(); ++i) {
        const float k = std::min(10 * remaining, 1.5f);
        total += tr.dx[i];
        if (k < 0.1f) {
            EXPECT_NEAR(tr.dx[i], 2 * k * kFrame, 1e-4f) << "the last, tiny step";
            EXPECT_FALSE(tr.braking[i]);
            break;
        }
        EXPECT_NEAR(tr.dx[i], 2 * k * kFrame, 1e-4f) << "frame " << i << " with " << remaining << " left";
        remaining -= k * kFrame;
    }
    EXPECT_GT(total, 2 * (0.5f - 0.01f));
    EXPECT_LT(total, 2 * 0.5f);
    EXPECT_EQ(t.player().pl_Control->offsideLeftRight, 0);
}

// A reversal drops what is pending at the first event the other way, and the body, turned right,
// turns back left at 200 degrees per second (turning right from straight ahead went at 50).
TEST(PlayerSteering, ReversalDropsThePendingOffsetAndTurnsBackFast) {
    TestLevel t;
    t.Load();
    t.StartRun();
    t.DragBy(500);
    t.Step(11);
    // Towards 40 degrees at 50 per second takes 0.8 s; at 200 it would be there after 0.2 s.
    const float right = t.body().localEulerAngles().y;
    EXPECT_GT(right, 5);
    EXPECT_LT(right, 25) << "the slow rate";
    ASSERT_GT(t.player().pl_Control->offsideLeftRight, 0.1f);

    t.DragBy(-500);
    // The braking of the right drag carries on: the first left frame moves one and a half steps.
    EXPECT_NEAR(t.player().pl_Control->offsideLeftRight, -0.5f + 1.5f * kFrame, 1e-4f)
        << "the right offset was dropped before the left one was added";
    // While the offset stays beyond 0.1 the target is -40: at 200 degrees per second from about
    // 20 the turn takes 0.3 s and is mostly done after 10 frames (at 50 it would not be a third done).
    t.Step(9);
    ASSERT_LT(t.player().pl_Control->offsideLeftRight, -0.1f);
    const float turned = right - (t.body().localEulerAngles().y - 360);
    EXPECT_GT(turned, 40) << "turned from " << right << " to " << t.body().localEulerAngles().y;
}

struct EdgeCase {
    const char* name;
    float pixels; // drag
    float start;  // first drag to place the blob, 0 for none
};

// Steering into an edge stops exactly on the marker's x and drops the rest. A drag across the whole
// screen width adds 1.3 to the offset: 2.6 units at size 0.5, cut short by the edge 2 units away.
TEST(PlayerSteering, EdgesClampExactlyAndDropTheRest) {
    for (const EdgeCase c : {EdgeCase{"full width right", 1300, 0}, EdgeCase{"full width left", -1300, 0},
                             EdgeCase{"small drag near the edge", 200, 900}}) {
        SCOPED_TRACE(c.name);
        TestLevel t;
        t.Load();
        t.StartRun();
        if (c.start != 0) {
            Steer(t, c.start);
            ASSERT_LT(t.root().position().x, 2);
        }
        t.DragBy(c.pixels);
        if (c.start == 0) {
            EXPECT_NEAR(t.player().pl_Control->offsideLeftRight + (c.pixels > 0 ? kFrame : -kFrame),
                        c.pixels > 0 ? 1.3f : -1.3f, 1e-4f);
        }
        ASSERT_TRUE(t.RunUntil([&] { return t.player().pl_Control->offsideLeftRight == 0; }, 300));
        EXPECT_EQ(t.root().position().x, c.pixels > 0 ? 2.0f : -2.0f);
        t.Step(10);
        EXPECT_EQ(t.root().position().x, c.pixels > 0 ? 2.0f : -2.0f);
    }
}

// The left edge is a step function of the distance: the marker at z 0 until the blob passes z 50,
// the one at 50 until it passes 100, then the last for the rest of the level. The ramps lift the
// blob from y 0 to 1 between z 40 and 48 and back down between 56 and 64.
TEST(PlayerTrack, EdgesStepAtTheMarkersAndRampsLiftTheBlob) {
    TestLevel t;
    t.Load();
    t.StartRun();
    const Runner::PL_X& x = *t.player().pl_X;
    auto expectedLeft = [](float z) { return z > 100 ? -3.0f : z > 50 ? -2.5f : -2.0f; };
    auto ramp = [](float z) {
        if (z <= 40) return 0.0f;
        if (z <= 48) return (z - 40) / 8;
        if (z <= 56) return 1.0f;
        if (z <= 64) return 1 - (z - 56) / 8;
        return 0.0f;
    };
    float zBefore = 0;
    int steps = 0;
    float lastLeft = x.Get_X_left();
    while (t.root().position().z < 104 && t.flow().isStatusGame_Game && steps < 3000) {
        t.Step();
        ++steps;
        const float z = t.root().position().z;
        const float left = x.Get_X_left();
        // The edge may lag the frame's move by that frame: it is judged on the z before or after.
        EXPECT_TRUE(left == expectedLeft(z) || left == expectedLeft(zBefore))
            << "z " << z << " left " << left;
        EXPECT_EQ(x.Get_X_right(), -left);
        if (left != lastLeft) {
            EXPECT_EQ(left, expectedLeft(z)) << "a step is taken once passed";
        }
        lastLeft = left;
        const float y = t.root().position().y;
        const float a = ramp(zBefore), b = ramp(z);
        EXPECT_GE(y, std::min(a, b) - 1e-4f) << "z " << z;
        EXPECT_LE(y, std::max(a, b) + 1e-4f) << "z " << z;
        zBefore = z;
    }
    EXPECT_GE(t.root().position().z, 104) << "the blob got past the last marker";
    EXPECT_EQ(x.Get_X_left(), -3);
    EXPECT_FALSE(x.isWork_left);
    EXPECT_EQ(t.root().position().y, 0);
}

// The ramp of the description: from z 10 (y 0) to z 20 (y 2), the blob is at y 1 at z 15 and stays
// at 2 after z 20.
TEST(PlayerTrack, RampFigures) {
    TestLevel t;
    t.Load([](json& doc) {
        json& game = GameChildren(doc);
        json& ramp = *FindObject(game, "Ramp");
        ramp["children"][0]["pos"] = {0, 0, 10};
        ramp["children"][1]["pos"] = {0, 2, 20};
        json* down = FindObject(game, "RampDown");
        game.erase(std::find(game.begin(), game.end(), *down));
        game.erase(game.begin() + 1); // no subjects: a steady speed
    });
    t.StartRun();
    ASSERT_TRUE(t.RunUntil([&] { return t.root().position().z >= 15; }, 600));
    // PL_Y may have read z before this frame's move: within one frame's rise of the line.
    const float z = t.root().position().z;
    EXPECT_NEAR(t.root().position().y, (z - 10) / 5, 2.5f * kFrame / 5 + 1e-4f);
    ASSERT_TRUE(t.RunUntil([&] { return t.root().position().z >= 25; }, 600));
    EXPECT_EQ(t.root().position().y, 2);
}

// Level data the blob cannot play with is refused at load, naming the file and what is missing.
TEST(PlayerLevelChecks, BadLevelsAreRefusedWithAClearMessage) {
    struct Case {
        const char* name;
        std::function<void(json&)> edit;
        std::vector<std::string> message;
    };
    auto dropTag = [](const char* tag) {
        return [tag](json& doc) {
            for (auto& o : (*FindObject(doc["objects"], "Track"))["children"])
                if (o.value("tag", "") == tag) o["tag"] = "Untagged";
        };
    };
    const Case cases[] = {
        {"no left edge", dropTag("PosX_left"), {"scenes/test_level.json", "\"PosX_left\""}},
        {"no right edge", dropTag("PosX_right"), {"scenes/test_level.json", "\"PosX_right\""}},
        {"blob without its R40 body",
         [](json& doc) {
             json& player =
                 *std::find_if(GameChildren(doc).begin(), GameChildren(doc).end(),
                               [](const json& o) { return o.value("template", "") == "player/blob"; });
             player["set"]["Jump/Size/Body/Morf:PL_MeshMorf.transform_R40"] = nullptr;
         },
         {"scenes/test_level.json", "Player", "R40", "PL_MeshMorf.transform_R40"}},
        {"blob without its points",
         [](json& doc) {
             json& player =
                 *std::find_if(GameChildren(doc).begin(), GameChildren(doc).end(),
                               [](const json& o) { return o.value("template", "") == "player/blob"; });
             player["set"]["Jump/Size/Body:PL_Mesh.PointLeft"] = nullptr;
         },
         {"scenes/test_level.json", "PL_Mesh.PointLeft"}},
        {"ramp ends reversed",
         [](json& doc) {
             json& ramp = *FindObject(GameChildren(doc), "Ramp");
             ramp["components"][0]["pos1"] = "Game/Ramp/Top";
             ramp["components"][0]["pos2"] = "Game/Ramp/Foot";
         },
         {"scenes/test_level.json", "Game/Ramp", "wrong order"}},
        {"camera without follow",
         [](json& doc) { (*FindObject(doc["objects"], "Main Camera"))["components"].erase(1); },
         {"scenes/test_level.json", "FollowCamera"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestLevel t;
        ASSERT_FALSE(t.TryLoad(c.edit));
        for (const auto& part : c.message) EXPECT_NE(t.error.find(part), std::string::npos) << t.error;
    }
    TestLevel fine;
    EXPECT_TRUE(fine.TryLoad()) << fine.error;
}

} // namespace
