// The blob's look on the test level: the morph bands, the uniform scale and its growth animation,
// the roll, the hop, the trail, the camera and the fog.
#include "../TestLevel.h"

#include "game/level/ChalkManager.h"
#include "game/player/PL_Camera.h"
#include "game/player/PL_MeshJump.h"
#include "game/player/PL_MeshMorf.h"
#include "game/player/PL_Trail.h"
#include "platform/anim/FollowCamera.h"
#include "platform/render/Effects.h"
#include "platform/render/Lighting.h"

#include <gtest/gtest.h>

namespace {

using namespace gametest;
using Marf = Runner::PL_MeshMorf::StatusMarf;

struct BandCase {
    float size;
    Marf band;
    float scaleX;
    bool r20, r40;
    eng::Vector3 r20Scale, r40Scale; // r40Scale only checked where R40 is on
};

// Sizes at and around every band limit, in one climb and back down: each band's width and variants.
TEST(PlayerMorph, BandsAtTheirLimits) {
    const eng::Vector3 one(1, 1, 1);
    const BandCase cases[] = {
        {0.5f, Marf::R20_ultra_min, 0.5f, true, false, {0.5f, 1, 1}, {}},
        {1.0f, Marf::R20_ultra_min, 0.65f, true, false, {0.65f, 1, 1}, {}},
        {1.5f, Marf::R20_min, 0.8f, true, false, {0.8f, 1, 1}, {}},
        {1.55f, Marf::R20_min, 0.8f, true, false, {0.8f, 1, 1}, {}},
        {1.6f, Marf::R20_min_norm, 0.8f, true, false, {0.8f, 1, 1}, {}},
        {2.3f, Marf::R20_min_norm, 0.9f, true, false, {0.9f, 1, 1}, {}},
        {3.0f, Marf::R20, 1, true, false, one, {}},
        {3.5f, Marf::R20_R40, 1, true, true, one, one * 0.8f},
        {5.25f, Marf::R20_R40, 1, true, true, one * 0.9f, one * 0.9f},
        {3.2f, Marf::R20, 1, true, false, one, {}}, // back from the cross-fade: the fixed scale again
        {7.0f, Marf::R40, 1, false, true, {}, one},
        {15.0f, Marf::R40_norm_max, 1, false, true, {}, one},
        {17.5f, Marf::R40_norm_max, 1.3f, false, true, {}, {1.3f, 1, 1}},
        {20.0f, Marf::R40_max, 1.6f, false, true, {}, {1.6f, 1, 1}},
        {99.9f, Marf::R40_max, 1.6f, false, true, {}, {1.6f, 1, 1}},
        {150.0f, Marf::R40_max, 1.6f, false, true, {}, {1.6f, 1, 1}}, // beyond 100 the body keeps its band
        {0.3f, Marf::R20_ultra, 0.5f, true, false, {0.5f, 1, 1}, {}},
        {0.49f, Marf::R20_ultra, 0.5f, true, false, {0.5f, 1, 1}, {}},
    };
    TestLevel t;
    t.Load();
    Runner::PL_MeshMorf& morf = *t.player().pl_MeshMorf;
    EXPECT_EQ(morf.statusMarf, Marf::R20_ultra_min) << "the start size";
    for (const BandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size);
        t.player().sizePlayer = c.size;
        t.Step();
        EXPECT_EQ(morf.statusMarf, c.band);
        EXPECT_NEAR(morf.ScaleX, c.scaleX, 1e-5f);
        EXPECT_EQ(morf.transform_R20->gameObject().activeSelf(), c.r20);
        EXPECT_EQ(morf.transform_R40->gameObject().activeSelf(), c.r40);
        if (c.r20) {
            EXPECT_LT((morf.transform_R20->localScale() - c.r20Scale).magnitude(), 1e-5f);
        }
        if (c.r40) {
            EXPECT_LT((morf.transform_R40->localScale() - c.r40Scale).magnitude(), 1e-5f);
        }
    }
}

// The uniform scale is 0.5 x size: a growth of more than one unit at once is animated over 0.6 s,
// smaller steps and every shrink are immediate, and changes during an animation wait for it.
TEST(PlayerMorph, UniformScaleAndItsGrowthAnimation) {
    TestLevel t;
    t.Load();
    eng::Transform& size = t.engine->world().Find("Game/Player/Jump/Size")->transform();
    EXPECT_FLOAT_EQ(size.localScale().x, 0.25f);
    t.player().sizePlayer = 1.0f;
    t.Step();
    EXPECT_FLOAT_EQ(size.localScale().x, 0.5f) << "half a unit more: at once";
    t.player().sizePlayer = 1.9f;
    t.Step();
    EXPECT_FLOAT_EQ(size.localScale().x, 0.95f) << "0.9 more: at once";
    t.player().sizePlayer = 1.0f;
    t.Step();
    EXPECT_FLOAT_EQ(size.localScale().x, 0.5f) << "shrinking: at once";

    t.player().sizePlayer = 2.5f;
    t.Step(2);
    const float early = size.localScale().x;
    EXPECT_GT(early, 0.5f);
    EXPECT_LT(early, 1.25f) << "growing";
    t.player().sizePlayer = 2.6f; // waits for the animation
    auto& grow = *t.engine->world().Find("Game/Player/Jump/Size")->GetComponent<Runner::PL_MeshSize>();
    int frames = 2;
    ASSERT_TRUE(t.RunUntil([&] { return ++frames, !grow.isBlockUpdate; }, 60));
    EXPECT_NEAR(frames, 36, 1) << "0.6 s";
    EXPECT_FLOAT_EQ(size.localScale().x, 1.25f);
    t.Step();
    EXPECT_FLOAT_EQ(size.localScale().x, 1.3f) << "then the change that waited";
    EXPECT_EQ(size.localScale().x, size.localScale().y);
}

// The body rolls half a turn a second about its local x axis, only while the blob runs.
TEST(PlayerMorph, TheBodyRollsOnlyWhileRunning) {
    TestLevel t;
    t.Load();
    eng::Transform& twist = t.engine->world().Find("Game/Player/Jump/Size/Body/Morf/Twist")->transform();
    t.Step(10);
    EXPECT_EQ(twist.localRotation(), eng::Quaternion::identity());
    t.StartRun();
    const eng::Quaternion start = twist.localRotation();
    t.Step(30);
    EXPECT_NEAR(eng::Quaternion::Angle(start, twist.localRotation()), 90, 0.1f);
    const eng::Vector3 axis = twist.localRotation() * eng::Vector3::right();
    EXPECT_NEAR(axis.x, 1, 1e-4f) << "about local x";
}

struct HopCase {
    const char* name;
    float s, k, S, y, T;
    float h, H, P, D, D1;
};

// The figures of a hop.
TEST(PlayerHop, Figures) {
    const HopCase cases[] = {
        {"largest subject at size 2", 1, 1, 2, 0, 0.7f, 0.8f, 1.6f, 1.12f, 0.245f, 0.245f},
        {"smallest subject at size 2", 0.4f, 1, 2, 0, 0.7f, 0.3f, 0.6f, 0.42f, 0.245f, 0.245f},
        {"gate at size 2", 0, 1, 2, 0, 0.7f, 0.3f, 0.6f, 0.42f, 0.245f, 0.245f},
        {"power 2", 1, 2, 2, 0, 0.7f, 0.8f, 1.6f, 3.2f, 0.7f, 0.7f},
        {"from half the peak: half the rise", 1, 1, 2, 0.56f, 0.7f, 0.8f, 1.6f, 1.12f, 0.245f, 0.1225f},
        {"above its height: the peak is k (y + 0.1)", 0, 1, 2, 1, 0.7f, 0.3f, 1.1f, 0.77f, 0.245f, 0},
        {"at its peak: the rise is over at once", 1, 1, 2, 1.12f, 0.7f, 0.8f, 1.6f, 1.12f, 0.245f, 0},
    };
    TestLevel t;
    t.Load();
    const Runner::PL_MeshJump& jump = *t.player().pl_MeshJump;
    for (const HopCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto f = jump.Plan(c.s, c.k, c.S, c.y, c.T);
        EXPECT_NEAR(f.h, c.h, 1e-5f);
        EXPECT_NEAR(f.H, c.H, 1e-5f);
        EXPECT_NEAR(f.P, c.P, 1e-5f);
        EXPECT_NEAR(f.D, c.D, 1e-5f);
        EXPECT_NEAR(f.D1, c.D1, 1e-5f);
    }
}

// A hop from the ground on the running blob: 1.5 k T seconds (0.735 s), the trail off until its last
// step, the landing mark placed under the blob at the landing, the body left squashed to 0.8. A hop
// that starts above its own peak goes to the peak at once and falls from there.
TEST(PlayerHop, OnTheRunningBlob) {
    TestLevel t;
    t.Load([](json& doc) { GameChildren(doc).erase(GameChildren(doc).begin() + 1); }); // no subjects
    t.player().sizePlayer = 2;
    t.StartRun();
    t.Step(5);
    Runner::PL_MeshJump& jump = *t.player().pl_MeshJump;
    Runner::PL_Trail& trail = *t.player().pl_Trail;
    eng::Transform& mark = t.Find<Runner::ChalkManager>("Game/Chalk").sledShini.get()->transform();
    const eng::Vector3 markBefore = mark.position();

    jump.GoJumpDvig(1, 1); // the largest subject at size 2: peak 1.12
    EXPECT_FLOAT_EQ(t.player().sizePlayerDurringJump, 2);
    EXPECT_FALSE(trail.isDrowTrail);
    EXPECT_FALSE(trail.trailRenderer->emitting);
    float peak = 0;
    int frames = 0;
    bool landed = false;
    while (jump.mySequence.IsActive() && frames < 120) {
        t.Step();
        ++frames;
        peak = std::max(peak, jump.transform().localPosition().y);
        if (!landed && mark.position() != markBefore) {
            landed = true;
            EXPECT_NEAR(frames / 60.0f, 0.49f, 1.5f / 60) << "landing after the rise and the fall";
            EXPECT_NEAR(mark.position().z, t.root().position().z, 0.2f);
            EXPECT_NEAR(mark.localScale().x, 2 * t.player().pl_MeshMorf->ScaleX * 1.6f, 1e-4f)
                << "size x width x 1.6";
            EXPECT_FLOAT_EQ(mark.localScale().y, 2);
        }
        if (jump.mySequence.IsActive()) {
            EXPECT_FALSE(trail.isDrowTrail) << "frame " << frames;
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_NEAR(frames / 60.0f, 0.735f, 1.5f / 60);
    EXPECT_NEAR(peak, 1.12f, 0.01f);
    EXPECT_TRUE(trail.isDrowTrail);
    EXPECT_TRUE(trail.trailRenderer->emitting);
    EXPECT_FLOAT_EQ(jump.transform().localPosition().y, 0);
    EXPECT_NEAR(t.body().localScale().y, 0.8f, 1e-5f);

    // Up again to the peak, then a gate hop: its peak 0.7 x (1.12 + 0.1) lies below the height.
    jump.GoJumpDvig(1, 1);
    t.Step(15);
    const float y = jump.transform().localPosition().y;
    ASSERT_GT(y, 0.854f + 0.05f);
    jump.GoJumpDvig(0, 1);
    const float P = 0.7f * (y + 0.1f);
    t.Step();
    const float after = jump.transform().localPosition().y;
    EXPECT_LE(after, P + 1e-4f) << "at the peak at once, not rising";
    EXPECT_GT(after, P - 0.1f) << "and falling from there";
}

// The camera's follow offset is size x twice the authored one, reached by a speed-based drift; the
// fog distances are 30 and 50 times a factor of at least 1 that follows sizes above 1; the trail is
// size x 0.3 x the width factor wide, and its texture scrolls while it is drawn.
TEST(PlayerFeel, CameraFogAndTrailFollowTheSize) {
    TestLevel t;
    t.Load([](json& doc) { GameChildren(doc).erase(GameChildren(doc).begin() + 1); });
    auto& follow = *t.engine->world().Find("Main Camera")->GetComponent<eng::FollowCamera>();
    const eng::Vector3 authored(0, 2.2f, -3.6f);
    EXPECT_LT((follow.followOffset - authored).magnitude(), 1e-5f) << "size 0.5 keeps the authored offset";
    EXPECT_FLOAT_EQ(eng::RenderSettings::fogStartDistance, 30);
    EXPECT_FLOAT_EQ(eng::RenderSettings::fogEndDistance, 50);

    t.StartRun();
    Runner::PL_Trail& trail = *t.player().pl_Trail;
    t.Step();
    EXPECT_NEAR(trail.trailRenderer->startWidth, 0.5f * 0.3f * 0.5f, 1e-6f);
    EXPECT_EQ(trail.trailRenderer->startWidth, trail.trailRenderer->endWidth);
    const float offset0 = trail.scrolled()->mainTextureOffset().x;
    t.Step(30);
    EXPECT_NEAR(trail.scrolled()->mainTextureOffset().x - offset0, 2.15f * 0.5f, 1e-3f);

    t.player().sizePlayer = 2;
    t.Step(2);
    const float scaleX = t.player().pl_MeshMorf->ScaleX;
    EXPECT_NEAR(scaleX, 0.8f + 0.2f * 0.4f / 1.4f, 1e-5f);
    EXPECT_NEAR(trail.trailRenderer->startWidth, 2 * 0.3f * scaleX, 1e-5f) << "with the body's new width";

    // The camera drifts from the authored offset to four times it at 2 x 0.3 units a second.
    Runner::PL_Camera& camera = *t.player().GetComponent<Runner::PL_Camera>();
    const eng::Vector3 target = authored * 4;
    EXPECT_NEAR(camera.offsetTween.Duration(), (target - authored).magnitude() / 0.6f, 1e-3f);
    const eng::Vector3 moving = follow.followOffset;
    EXPECT_GT((moving - authored).magnitude(), 0);
    EXPECT_LT((moving - authored).magnitude(), (target - authored).magnitude());
    EXPECT_LT((moving - authored).normalized().x, 1e-5f) << "along the line to the target";
    camera.offsetTween.Complete();
    EXPECT_LT((follow.followOffset - target).magnitude(), 1e-4f);
    EXPECT_EQ(camera.vectorNow, follow.followOffset);

    // The fog drifts from factor 1 to 2 at 0.4 a second: 2.5 s.
    Runner::PL_Fog& fog = *t.player().GetComponent<Runner::PL_Fog>();
    EXPECT_NEAR(fog.fogTween.Duration(), 2.5f, 1e-4f);
    fog.fogTween.Complete();
    EXPECT_NEAR(eng::RenderSettings::fogStartDistance, 60, 1e-3f);
    EXPECT_NEAR(eng::RenderSettings::fogEndDistance, 100, 1e-3f);
    t.player().sizePlayer = 0.8f; // at or below 1 the fog stays
    t.Step(60);
    EXPECT_NEAR(eng::RenderSettings::fogEndDistance, 100, 1e-3f);
    EXPECT_FLOAT_EQ(fog.cash_sizePlayer, 2);
}

// A blob that starts at size 0.8 has fog at 30 and 50: the factor is at least 1.
TEST(PlayerFeel, SmallBlobsKeepTheBaseFog) {
    TestLevel t;
    t.Load([](json& doc) {
        json& player = *std::find_if(GameChildren(doc).begin(), GameChildren(doc).end(),
                                     [](const json& o) { return o.value("template", "") == "player/blob"; });
        player["set"]["PL_Main.sizePlayer"] = 0.8;
    });
    EXPECT_FLOAT_EQ(eng::RenderSettings::fogStartDistance, 30);
    EXPECT_FLOAT_EQ(eng::RenderSettings::fogEndDistance, 50);
}

} // namespace
