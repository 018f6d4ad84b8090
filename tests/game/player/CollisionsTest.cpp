// What the blob meets on the test level: subjects, gates, enemies and the finish.
#include "../TestLevel.h"

#include "framework/pools/TextManager.h"
#include "game/level/Subject.h"
#include "game/player/PL_Collider.h"
#include "game/player/PL_MeshJump.h"
#include "game/player/PL_MeshMorf.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Time.h"
#include "platform/ui/TextLabel.h"

#include <gtest/gtest.h>

namespace {

using namespace gametest;
using Status = Runner::GameManager::StatusGame;
using DoStatus = Runner::PL_Main::DoStatus;

// Four enemies in a row at the start of the track.
void FourEnemies(json& doc) {
    for (int i = 0; i < 4; ++i)
        GameChildren(doc).push_back(Enemy("Foe" + std::to_string(i), 0, 1.5f + 0.4f * i));
}

int Active(TestLevel& t, const char* name) {
    eng::GameObject* go = nullptr;
    t.engine->world().activeScene().ForEachObject([&](eng::GameObject& o) {
        if (o.name() == name) go = &o;
    });
    return go && go->activeSelf() ? 1 : 0;
}

// The sprite texts above the blob that are out now.
std::vector<eng::TextLabel*> ShieldTexts(TestLevel& t) {
    std::vector<eng::TextLabel*> out;
    for (auto* label : t.player().gameObject().GetComponentsInChildren<eng::TextLabel>())
        if (label->text() == "<sprite=10>") out.push_back(label);
    return out;
}

struct ThrowCase {
    const char* name;
    float timeScale; // from the fourth hit on
};

class PlayerEnemies : public ::testing::TestWithParam<ThrowCase> {};

// Three enemies cost the three shields, each going away with the sprite text above the blob. The
// fourth throws the visible body off the track as a physics body, and the level is lost two
// seconds of real time later, also when the game runs slowed down.
TEST_P(PlayerEnemies, ThreeShieldsThenTheThrowAndTheLossTwoRealSecondsLater) {
    TestLevel t;
    t.Load(FourEnemies);
    Runner::PL_Ememy& ememy = *t.player().pl_Ememy;
    EXPECT_EQ(ememy.Chance, 3);
    t.StartRun();
    for (int shield = 1; shield <= 3; ++shield) {
        ASSERT_TRUE(t.RunUntil([&] { return ememy.Chance == 3 - shield; }, 120)) << "shield " << shield;
        EXPECT_EQ(Active(t, ("Foe" + std::to_string(shield - 1)).c_str()), 0) << "the enemy was put away";
        EXPECT_EQ(static_cast<int>(ShieldTexts(t).size()), shield);
        EXPECT_TRUE(t.player().isDoStatus_run);
    }
    for (eng::TextLabel* label : ShieldTexts(t)) EXPECT_FLOAT_EQ(label->fontSize(), 6 * 0.5f);

    eng::Time::SetTimeScale(GetParam().timeScale);
    Runner::PL_MeshMorf& morf = *t.player().pl_MeshMorf;
    ASSERT_TRUE(t.RunUntil([&] { return t.player().doStatus == DoStatus::fall; }, 600));
    const int64_t hit = t.frame();
    EXPECT_FALSE(t.player().isDoStatus_run);
    EXPECT_EQ(Active(t, "Foe3"), 1) << "the fatal enemy stays";
    EXPECT_EQ(morf.transform().parent(), &ememy.transform()) << "the body now moves with the thrown object";
    EXPECT_FALSE(ememy._rigidbody->isKinematic);
    EXPECT_FALSE(ememy._collider->isTrigger);
    EXPECT_EQ(ememy.gameObject().layer(), eng::Physics::kLooseBodiesLayer);
    EXPECT_EQ(t.flow().statusGame, Status::Game);

    const eng::Vector3 rootAt = t.root().position();
    const eng::Vector3 bodyAt = ememy.transform().position();
    ASSERT_TRUE(t.RunUntil([&] { return t.flow().statusGame != Status::Game; }, 600));
    EXPECT_EQ(t.flow().statusGame, Status::Lost);
    EXPECT_NEAR(static_cast<double>(t.frame() - hit), 120, 1)
        << "two seconds of real time at 60 frames a second";
    EXPECT_EQ(t.root().position(), rootAt) << "the blob stopped";
    EXPECT_GT((ememy.transform().position() - bodyAt).magnitude(), 0.01f) << "the thrown body flew";
    eng::Time::SetTimeScale(1);
}

INSTANTIATE_TEST_SUITE_P(Throw, PlayerEnemies,
                         ::testing::Values(ThrowCase{"NormalTime", 1}, ThrowCase{"SlowedDown", 0.1f}),
                         [](const auto& info) { return std::string(info.param.name); });

// The finish, reached during the two seconds after the fatal hit (here the finish comes to the
// blob, as a moving one would), wins; the delayed loss then changes nothing.
TEST(PlayerEnemiesFinish, TheFinishDuringTheTwoSecondsWins) {
    TestLevel t;
    t.Load(FourEnemies);
    t.StartRun();
    ASSERT_TRUE(t.RunUntil([&] { return t.player().doStatus == DoStatus::fall; }, 600));
    t.Step(60);
    ASSERT_EQ(t.flow().statusGame, Status::Game);
    t.engine->world().Find("Game/Finish")->transform().SetPosition(t.root().position());
    ASSERT_TRUE(t.RunUntil([&] { return t.flow().statusGame != Status::Game; }, 5));
    EXPECT_EQ(t.flow().statusGame, Status::Win);
    EXPECT_EQ(t.player().doStatus, DoStatus::win);
    t.Step(120);
    EXPECT_EQ(t.flow().statusGame, Status::Win);
    EXPECT_EQ(t.files.saves, 1);
    const auto lines = t.Analytics();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["levelComplete"], true);
}

// A level left during the two seconds (a retry button loads a scene) takes the pending loss with it.
TEST(PlayerEnemiesFinish, ALevelLeftDuringTheTwoSecondsForgetsTheLoss) {
    TestLevel t;
    t.Load(FourEnemies);
    t.StartRun();
    ASSERT_TRUE(t.RunUntil([&] { return t.player().doStatus == DoStatus::fall; }, 600));
    t.Release();
    ASSERT_TRUE(t.TryLoad()) << t.error;
    t.Step(150);
    EXPECT_EQ(t.flow().statusGame, Status::beginScena) << "the new level waits for its first touch";
    EXPECT_EQ(t.files.saves, 0);
}

// What loose bodies meet is the project's physics setting: debris, thrown props and flung people
// lie on the loose-bodies layer and never reach the blob's triggers, whatever their tag; subjects
// reach them on each of the layers the subject service moves them between.
struct LooseCase {
    const char* name;
    int layer;
    int shieldsAfter;
    friend std::ostream& operator<<(std::ostream& os, const LooseCase& c) { return os << c.name; }
};

class PlayerLooseBodies : public ::testing::TestWithParam<LooseCase> {};

TEST_P(PlayerLooseBodies, OnlyWhatIsNotLooseReachesTheBlob) {
    TestLevel t;
    t.Load([](json& doc) {
        json foe = Enemy("Foe", 0, 1.5f);
        foe["layer"] = GetParam().layer;
        GameChildren(doc).push_back(foe);
    });
    t.StartRun();
    const float foeZ = t.engine->world().Find("Game/Foe")->transform().position().z;
    ASSERT_TRUE(t.RunUntil([&] { return t.root().position().z > foeZ + 3; }, 600)) << "the blob ran past it";
    EXPECT_EQ(t.player().pl_Ememy->Chance, GetParam().shieldsAfter);
}

INSTANTIATE_TEST_SUITE_P(Layers, PlayerLooseBodies,
                         ::testing::Values(LooseCase{"Default", 0, 2}, LooseCase{"Subject", 6, 2},
                                           LooseCase{"SubjectLeft", 8, 2}, LooseCase{"SubjectRight", 9, 2},
                                           LooseCase{"Loose", eng::Physics::kLooseBodiesLayer, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// The level's ground lies on a layer of its own, which the subjects' and the blob's triggers never
// meet; what falls on it, debris on the default layer and loose bodies, still comes to rest on it.
TEST(LevelGround, HoldsDebrisAndLooseBodies) {
    for (const int layer : {0, eng::Physics::kLooseBodiesLayer}) {
        TestLevel t;
        t.Load([layer](json& doc) {
            GameChildren(doc).push_back(
                json{{"name", "Falling"},
                     {"layer", layer},
                     {"pos", {3, 2, 8}},
                     {"components", json::array({json{{"type", "BoxCollider"}, {"size", {0.4, 0.4, 0.4}}},
                                                 json{{"type", "Rigidbody"}}})}});
        });
        t.Step(150);
        EXPECT_NEAR(t.engine->world().Find("Game/Falling")->transform().position().y, 0.2f, 0.02f)
            << "layer " << layer;
    }
}

// Eating: the hop, the growth by plusSize, the vibration; with isFixSizePlayer_SET (key Z) the size
// stays but the hop happens. "Subject_left" only knocks a subject aside.
TEST(PlayerContacts, EatingGrowsUnlessTheSizeIsFixedWhichKeyZToggles) {
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "fixed" : "growing");
        TestLevel t;
        t.Load();
        if (fixed) {
            t.driver->script()
                .KeyPress(t.frame() + 1, eng::KeyCode::Z)
                .KeyRelease(t.frame() + 2, eng::KeyCode::Z);
            t.Step(2);
            ASSERT_TRUE(t.player().isFixSizePlayer_SET);
        }
        t.StartRun();
        eng::Ref<Runner::Subject> can(&t.Find<Runner::Subject>("Game/Subjects/Can1"));
        ASSERT_TRUE(can->isMeCanEat);
        ASSERT_TRUE(t.RunUntil([&] { return !can || can->isDel; }, 300));
        EXPECT_TRUE(t.player().pl_MeshJump->mySequence.IsActive()) << "a hop";
        EXPECT_FLOAT_EQ(t.player().sizePlayer, fixed ? 0.5f : 0.6f);
    }
}

struct GateCase {
    const char* name;
    float size;
    const char* znak;
    int value;
    float after;
};

// A gate hops the blob and changes its size by its sign and number, with the size given in tenths
// rounded half to even. A subtracting gate leaves the blob at least its smallest size.
TEST(PlayerContacts, GatesChangeTheSizeInTenthsWithAFloor) {
    const GateCase cases[] = {
        {"plus 3 from 1.0", 1.0f, "plus", 3, 1.3f},
        {"double 1.23: 12 tenths", 1.23f, "umnoshit", 2, 2.43f},
        {"double 1.25: 12 tenths, half to even", 1.25f, "umnoshit", 2, 2.45f},
        {"double 1.35: 14 tenths, half to even", 1.35f, "umnoshit", 2, 2.75f},
        {"minus 2 from 1.0", 1.0f, "minus", 2, 0.8f},
        {"minus below zero stops at the floor", 0.5f, "minus", 9, Runner::PL_Main::kMinSizePlayer},
        {"random changes nothing", 1.0f, "random", 5, 1.0f},
    };
    EXPECT_EQ(Runner::PL_Collider::SizeInTenths(1.25f), 12);
    EXPECT_EQ(Runner::PL_Collider::SizeInTenths(1.35f), 14);
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestLevel t;
        t.Load([&](json& doc) {
            json& game = GameChildren(doc);
            game.erase(game.begin() + 1); // no subjects
            json& gate = *FindObject(game, "Gate");
            gate["pos"] = {0, 0, 2};
            gate["components"][0]["znak"] = c.znak;
            gate["components"][0]["value"] = c.value;
        });
        t.player().sizePlayer = c.size;
        t.StartRun();
        ASSERT_TRUE(t.RunUntil([&] { return t.engine->world().Find("Game/Gate") == nullptr; }, 300));
        EXPECT_FLOAT_EQ(t.player().sizePlayer, c.after);
        EXPECT_TRUE(t.player().pl_MeshJump->mySequence.IsActive()) << "a gate hop";
    }
}

// The collider keeps its authored scale before the run and takes (75, 75, 90 x ScaleX) on the
// first frame of the run: (75, 75, 45) at the start size.
TEST(PlayerContacts, TheColliderFollowsTheBodyWidth) {
    TestLevel t;
    t.Load();
    eng::Transform& collider = t.Find<Runner::PL_Collider>("Game/Player/Jump/Size/Body/Collider").transform();
    t.Step(5);
    EXPECT_EQ(collider.localScale(), eng::Vector3(75, 75, 90));
    t.StartRun();
    EXPECT_EQ(collider.localScale(), eng::Vector3(75, 75, 45));
    t.player().sizePlayer = 2.3f;
    t.Step();
    EXPECT_NEAR(collider.localScale().z, 90 * 0.9f, 1e-3f);
}

// The subject query sweeps a box from halfway along the given distance to its end, on the subject
// layer only, and answers the distance from its start point to the hit.
TEST(PlayerFindSub, SweepsFromHalfwayForSubjects) {
    TestLevel t;
    t.Load();
    Runner::PL_FindSub& find = *t.player().pl_FindSub;
    EXPECT_EQ(find.Mask_Subject, 1 << 6);
    struct Case {
        float scale, oldDistance;
        const char* hit; // null: none
        float distance;
    };
    const Case cases[] = {
        {1, 20, nullptr, 0},    // z 10 to 20 on the centre line: nothing
        {1, 5, nullptr, 0},     // z 2.5 to 5: the can at z 6 lies beyond
        {1, 11, "Can1", 5.93f}, // z 5.5 to 11: the can's near face
        {4, 20, "Can2", 9.07f}, // a box two units deep at z 10 already overlaps the can at z 9
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " distance " << c.oldDistance);
        float d = -1;
        const bool hit = find.Find_Subject({0, 0.1f, 0}, {0, 0, 1}, c.scale, c.oldDistance, d);
        EXPECT_EQ(hit, c.hit != nullptr);
        if (!c.hit) {
            EXPECT_EQ(d, 0);
            continue;
        }
        EXPECT_NEAR(d, c.distance, 0.05f);
        EXPECT_EQ(find.hitInfo.collider->gameObject().name(), c.hit);
    }
}

} // namespace
