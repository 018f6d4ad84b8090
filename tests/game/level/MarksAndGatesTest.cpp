// Math gates, chalk marks, ramp markers and the scenery tint.
#include "LevelTestSupport.h"

#include "game/level/PosY.h"
#include "game/level/SubjectWhite.h"
#include "game/level/ZoneBasic.h"
#include "game/player/PL_Collider.h"
#include "platform/anim/Spline.h"
#include "platform/render/Effects.h"
#include "platform/ui/TextLabel.h"

#include <algorithm>

namespace leveltest {
namespace {

using Znak = ZoneBasic::Znak;

// The gate reckons in whole tenths and returns a difference, which the caller adds to the
// unrounded size. Times 3 at 0.5: count 5, change 15 - 5 = 10, new size 0.5 + 1.0 = 1.5. The
// remainder below a tenth is therefore carried over and not multiplied. A sign outside the enum
// must change nothing, like random.
TEST(Gate, TableOfChangesInTenthsWithTheCallersRounding) {
    struct Case {
        Znak znak;
        int value;
        float size;
        float newSize;
    } cases[] = {
        {Znak::plus, 3, 1.0f, 1.3f},
        {Znak::umnoshit, 2, 1.23f, 2.43f}, // count 12, change 12: not 2.46
        {Znak::umnoshit, 1, 1.7f, 1.7f},
        {Znak::umnoshit, 3, 0.5f, 1.5f},
        {Znak::minus, 2, 1.0f, 0.8f},
        {Znak::minus, 5, 0.3f, -0.2f}, // no lower bound at the gate
        {Znak::random, 7, 1.0f, 1.0f},
        {static_cast<Znak>(5), 7, 1.0f, 1.0f},
        {Znak::umnoshit, 2, 0.25f, 0.45f}, // 2.5 tenths round to 2
        {Znak::umnoshit, 2, 0.35f, 0.75f}, // 3.5 tenths round to 4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.znak) << " " << c.value << " at " << c.size);
        const int count = PL_Collider::SizeInTenths(c.size);
        const int change = ZoneBasic::Change(c.znak, c.value, count);
        // The same sum the caller makes; for the tie at 0.25 it is count 2, change 2, and 0.25 +
        // 0.2 = 0.45.
        EXPECT_NEAR(c.size + static_cast<float>(change) / 10.0f, c.newSize, 1e-5f);
    }
}

TEST(Gate, LabelsBySign) {
    EXPECT_EQ(ZoneBasic::LabelText(Znak::plus, 3), "+3");
    EXPECT_EQ(ZoneBasic::LabelText(Znak::umnoshit, 2), "x2");
    EXPECT_EQ(ZoneBasic::LabelText(Znak::minus, 15), "-15");
    // An empty text stands for no label of its own; the gate then leaves what the template shows.
    EXPECT_EQ(ZoneBasic::LabelText(Znak::random, 4), "");
}

class GateTest : public LevelTest {};

// The gate stands 20 ahead of the player, so the contact is the explicit call below.
TEST_F(GateTest, ShippedGatesLabelThemselvesAndActOnce) {
    struct Case {
        const char* tmpl;
        Znak znak;
        int value;
        const char* label;
    } cases[] = {{"level/gate_plus", Znak::plus, 3, "+3"},
                 {"level/gate_multiply", Znak::umnoshit, 2, "x2"},
                 {"level/gate_minus", Znak::minus, 2, "-2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        // All cases share one fixture, so the previous scene must go first, or objects of two
        // scenes would answer to the same names.
        engine->world().UnloadActiveScene();
        Load(json::array({{{"name", "Gate"}, {"template", c.tmpl}, {"pos", {0, 0, 20}}}}));
        auto* gate = Get<ZoneBasic>("Gate");
        ASSERT_NE(gate, nullptr);
        EXPECT_EQ(gate->gameObject().tag(), "ZoneBasic");
        EXPECT_EQ(gate->znak, c.znak);
        EXPECT_EQ(gate->value, c.value);
        // The template's own text is +1, as the random gate's test shows, so these labels prove
        // that the gate wrote them when it started.
        EXPECT_EQ(Get<eng::TextLabel>("Gate/Label")->text(), c.label);
        // From a count of 10 the changes are 3 for plus 3, 10 for times 2 and -2 for minus 2.
        EXPECT_EQ(gate->Player_to_zona(10), ZoneBasic::Change(c.znak, c.value, 10));
        // The destruction takes effect within a frame; the gate pointer must not be used after it.
        Frames(1);
        EXPECT_EQ(Find("Gate"), nullptr) << "destroyed by its contact";
    }
}

TEST_F(GateTest, RandomGateKeepsItsLabelChangesNothingAndIsStillDestroyed) {
    // Overrides only the sign; the rest of the gate comes from the template.
    Load(json::array({{{"name", "Gate"}, {"template", "level/gate_plus"}, {"set", {{"ZoneBasic.znak", "random"}}}}}));
    EXPECT_EQ(Get<eng::TextLabel>("Gate/Label")->text(), "+1") << "as the template has it";
    // No change in size, yet the contact uses the gate up like any other.
    EXPECT_EQ(Get<ZoneBasic>("Gate")->Player_to_zona(10), 0);
    Frames(1);
    EXPECT_EQ(Find("Gate"), nullptr);
}

// ---- chalk marks ----

class ChalkTest : public LevelTest {
protected:
    void SetUp() override {
        // No name is given, so the object takes the template's own, Chalk. The pointers stay valid
        // because no chalk test loads a second scene.
        Load(json::array({{{"template", "level/chalk"}}}));
        chalk = Get<ChalkManager>("Chalk");
        begin = Get<eng::LineRenderer>("Chalk/LineBegin");
        end = Get<eng::LineRenderer>("Chalk/LineEnd");
    }
    static void ExpectNear(Vector3 a, Vector3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR(a.y, b.y, 1e-5f);
        EXPECT_NEAR(a.z, b.z, 1e-5f);
    }
    ChalkManager* chalk = nullptr;
    eng::LineRenderer* begin = nullptr;
    eng::LineRenderer* end = nullptr;
};

// Height and depth take the scale as it is; the width is scale x scaleX x 1.6. For scale 2 and
// scaleX 1.5 that is 3 x 1.6 = 4.8.
TEST_F(ChalkTest, LandingMarkIsStretchedToTheBlobsWidth) {
    struct Case {
        float scale, scaleX;
        Vector3 want;
    } cases[] = {{2, 1.5f, {4.8f, 2, 2}}, {0.5f, 1, {0.8f, 0.5f, 0.5f}}, {1, 0.5f, {0.8f, 1, 1}}};
    for (const Case& c : cases) {
        const eng::Quaternion turn = eng::Quaternion::Euler(0, 25, 0);
        chalk->Set_sledShini({1, 0, 7}, c.scale, c.scaleX, turn);
        ExpectNear(chalk->sledShini->localScale(), c.want);
        ExpectNear(chalk->sledShini->position(), {1, 0, 7});
        EXPECT_NEAR(eng::Quaternion::Angle(chalk->sledShini->rotation(), turn), 0, 1e-3f);
    }
}

// A step of 10 along z at scale 1: the marker is one unit wide, so the line stops half of that
// short, at 9.5. Both lines are lifted by 0.01 above the given points.
TEST_F(ChalkTest, AStepDrawsTheBeginSegmentHalfAMarkerShortOfTheTarget) {
    chalk->Step_New({0, 0, 0}, {0, 0, 10}, 1);
    ASSERT_EQ(begin->positionCount(), 2);
    ExpectNear(begin->GetPosition(0), {0, 0.01f, 0});
    ExpectNear(begin->GetPosition(1), {0, 0.01f, 9.5f});
    EXPECT_FLOAT_EQ(begin->startWidth, 0.2f);
    EXPECT_FLOAT_EQ(end->startWidth, 0.2f);
    // Both points lie on the target, so the end segment has no length until the first Step_Update.
    ExpectNear(end->GetPosition(0), {0, 0.01f, 10});
    ExpectNear(end->GetPosition(1), {0, 0.01f, 10});
    ExpectNear(chalk->target_3->position(), {0, 0, 10});
    ExpectNear(chalk->target_3->localScale(), {1, 1, 1});
    EXPECT_TRUE(chalk->isWork);
    EXPECT_TRUE(chalk->isAnim);
}

TEST_F(ChalkTest, TheEndSegmentGrowsForTwoTenthsThenTracks) {
    // Scale 2 here, so half a marker is 1 unit and B, the lifted target of the step, is (0, 0.01,
    // 10).
    chalk->Step_New({0, 0, 0}, {0, 0, 10}, 2);
    chalk->Step_Update({}, {10, 0, 10}, 0, 0.1f); // half way: E = B + (target - B) / 2
    // Half way, the height has gone from B's 0.01 towards the target's 0, to 0.005, and the lift
    // of 0.01 is added on top: 0.015.
    ExpectNear(end->GetPosition(1), {5, 0.015f, 10});
    // Half a marker (scale 2) from B towards E; E is lifted once more than B, hence the small rise.
    ExpectNear(end->GetPosition(0), {1, 0.011f, 10});
    EXPECT_TRUE(chalk->isAnim);
    // Reaches 0.2 s in all, which ends the growth; the height is now the plain lift of 0.01.
    chalk->Step_Update({}, {10, 0, 10}, 0, 0.1f);
    EXPECT_FALSE(chalk->isAnim);
    ExpectNear(end->GetPosition(1), {10, 0.01f, 10});
    // With the growth over, the far end jumps straight to the new target however long the step
    // was.
    chalk->Step_Update({}, {0, 0, 30}, 0, 0.5f);
    ExpectNear(end->GetPosition(1), {0, 0.01f, 30});
    // The near end turns with the target: one unit from B at z 10 towards z 30 is 11.
    ExpectNear(end->GetPosition(0), {0, 0.01f, 11});
    // A new step restarts the growth.
    chalk->Step_New({0, 0, 10}, {0, 0, 20}, 1);
    EXPECT_TRUE(chalk->isAnim);
    // The time must go back to 0, or the second segment would appear at full length at once.
    EXPECT_EQ(chalk->timeAnim_now, 0);
}

// The points are compared exactly, since nothing may write to them before a step. The clock must
// not run either, or the first step would begin with part of its growth already used up.
TEST_F(ChalkTest, UpdatesBeforeAnyStepChangeNothing) {
    const Vector3 p0 = end->GetPosition(0), p1 = end->GetPosition(1);
    chalk->Step_Update({}, {5, 0, 5}, 1, 0.1f);
    EXPECT_EQ(end->GetPosition(0), p0);
    EXPECT_EQ(end->GetPosition(1), p1);
    EXPECT_EQ(chalk->timeAnim_now, 0);
}

// ---- ramps and scenery ----

class RampTest : public LevelTest {};

// Only z decides; B's height of 2 plays no part. Equal ends stay as they are, so the order from
// the scene is kept on a tie.
TEST_F(RampTest, TheNearerEndAlongZBecomesPos1) {
    struct Case {
        float z1, z2;
        bool swapped;
    } cases[] = {{0, 10, false}, {10, 0, true}, {5, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.z1 << " " << c.z2);
        engine->world().UnloadActiveScene();
        Load(json::array({{{"name", "Ramp"},
                           {"components", {{{"type", "PosY"}, {"pos1", "Ramp/A"}, {"pos2", "Ramp/B"}}}},
                           {"children", {{{"name", "A"}, {"pos", {0, 0, c.z1}}}, {{"name", "B"}, {"pos", {0, 2, c.z2}}}}}}}));
        auto* ramp = Get<PosY>("Ramp");
        // The names tell the two transforms apart: the references are exchanged, while the objects
        // keep their places.
        EXPECT_EQ(ramp->pos1->gameObject().name(), c.swapped ? "B" : "A");
        EXPECT_LE(ramp->pos1->position().z, ramp->pos2->position().z);
    }
}

TEST_F(RampTest, SceneryIsGreyedUnlessTheLevelSaysNotWhite) {
    for (bool notWhite : {false, true}) {
        SCOPED_TRACE(notWhite);
        engine->world().UnloadActiveScene();
        // Builds the document without Load, because the player's field has to be set before the
        // scene is read. Element 1 is the player and its component 0 the PlayerStub.
        json objects = LevelServices();
        objects[1]["components"][0]["isNotWhite_SET"] = notWhite;
        objects.push_back({{"template", "level/breaks"}});
        objects.push_back({{"name", "Lamp"}, {"template", "level/lamp"}});
        std::string error;
        // No frame runs after this, so the tint has to be in place as soon as the scene is loaded.
        ASSERT_TRUE(engine->LoadSceneDocument(json{{"objects", objects}}, "scenes/t.json", "t", &error)) << error;
        // The glow is a child of the head, so the tint must reach nested renderers too.
        for (const char* part : {"Lamp/Post", "Lamp/Head", "Lamp/Head/Glow"}) {
            // Reads the colour the renderer would really draw with, not that of the material it
            // was given.
            const eng::Color spec = Get<eng::Renderer>(part)->MaterialForDraw(0)->GetColor(kSpecColor);
            if (notWhite)
                EXPECT_NE(spec, eng::Color(0.3f, 0.3f, 0.3f, 1)) << part;
            else
                EXPECT_EQ(spec, eng::Color(0.3f, 0.3f, 0.3f, 1)) << part;
        }
    }
}

} // namespace
} // namespace leveltest

namespace leveltest {
namespace {

class MoverCarTest : public LevelTest {};

TEST_F(MoverCarTest, MovingCarsStartAtRandomPointsOfTheirPaths) {
    json objects = json::array();
    // A straight path of 100 units along z, so a start position of 0.25 must put the car at z 25.
    // With speed 0 the frame that Load runs does not move it on.
    objects.push_back({{"name", "Path"},
                       {"components", {{{"type", "SplinePath"}, {"points", {{0, 0, 0}, {0, 0, 100}}}}}}});
    for (int i = 0; i < 6; ++i)
        objects.push_back({{"name", "Car" + std::to_string(i)},
                           {"components", {{{"type", "SplineFollower"}, {"path", "Path"}, {"speed", 0}, {"loop", "once"}},
                                           {{"type", "MoverCar"}}}}});
    // Without a follower a car stays where it stands.
    objects.push_back({{"name", "Parked"}, {"pos", {5, 0, 7}}, {"components", {{{"type", "MoverCar"}}}}});
    Load(std::move(objects));
    std::vector<float> zs;
    for (int i = 0; i < 6; ++i) {
        const auto* f = Get<eng::SplineFollower>("Car" + std::to_string(i));
        EXPECT_GE(f->startPosition, 0.0f);
        EXPECT_LE(f->startPosition, 1.0f);
        EXPECT_NEAR(Find("Car" + std::to_string(i))->transform().position().z, f->startPosition * 100, 0.05f);
        zs.push_back(f->startPosition);
    }
    // Sorted, the first and last are the extremes; they differ unless all six draws were equal.
    std::sort(zs.begin(), zs.end());
    EXPECT_LT(zs.front(), zs.back()) << "not all at one point";
    // Compared exactly: a car without a follower must not be moved at all.
    EXPECT_EQ(Find("Parked")->transform().position(), Vector3(5, 0, 7));
}

} // namespace
} // namespace leveltest
