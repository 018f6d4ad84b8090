// Pooled effects: the installer's pools from a scene, the manager's Show by type, every kind's way
// back to its pool in game or real time, and the guards against double and stale returns.
#include "PoolsTestSupport.h"

#include "platform/math/Quaternion.h"
#include "platform/render/Effects.h"
#include "platform/render/Material.h"
#include "platform/render/Renderer.h"

namespace poolstest {
namespace {

// The tests count 60 frames to a second, so a frame count times this gives seconds. Timing checks
// allow 1.5 frames either way, which lets a return land one frame early or late but not two.
constexpr float kFrame = 1.0f / 60.0f;

class EffectsTest : public PoolsTest {
protected:
    // Looks the manager up on every call and dereferences the result, so a scene holding an
    // "Effects" object must have been loaded first.
    IEffectManager& Manager() { return *Get<EffectManager>("Effects"); }
    eng::MemoryPool<AbstractEffect>& PoolOf(AbstractEffect::Factory* f) { return *f->pool(); }
    // Sums the active instances over the pools of all three types, so zero means that no effect of
    // any type is out.
    int Out() {
        auto* m = Get<EffectManager>("Effects");
        return m->CanEat_Factory->pool()->NumActive() + m->Magic_Factory->pool()->NumActive() +
               m->KaPow_Factory->pool()->NumActive();
    }
};

TEST_F(EffectsTest, ShippedInstallerBuildsEachPoolUnderItselfFromTheSceneFile) {
    ASSERT_TRUE(Load(json::array({{{"template", "pools/effects"}}})));
    auto* m = Get<EffectManager>("Effects");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->CanEat_Factory->pool()->NumInactive(), 20);
    EXPECT_EQ(m->Magic_Factory->pool()->NumInactive(), 10);
    EXPECT_EQ(m->KaPow_Factory->pool()->NumInactive(), 5);
    eng::Transform& installer = Find("Effects")->transform();
    // 20 + 10 + 5 instances, all direct children of the installer. Each is inactive, so a filled
    // pool shows nothing before the first Show.
    ASSERT_EQ(installer.childCount(), 35);
    for (eng::Transform* child : installer.children()) EXPECT_FALSE(child->gameObject().activeSelf());
    EXPECT_EQ(Out(), 0);
}

TEST_F(EffectsTest, SceneWithoutARecordForEachTypeIsRefusedNamingTheMissingOne) {
    json effects = EffectsObject();
    effects["components"][0]["effectSablonS"].erase(2); // no KaPow
    std::string error;
    EXPECT_FALSE(Load(json::array({effects}), &error));
    // The error must name both the missing type and the scene file.
    EXPECT_NE(error.find("KaPow"), std::string::npos) << error;
    EXPECT_NE(error.find("scenes/pools.json"), std::string::npos) << error;
}

TEST_F(EffectsTest, ShowPicksThePoolOfTheTypeAndIgnoresOtherValues) {
    // The prefab passed here ends up on the KaPow record, so the KaPow effect is a ProbeEffect
    // while the other two types keep their own kinds.
    ASSERT_TRUE(Load(json::array({EffectsObject("test/probe_effect")})));
    const eng::Vector3 pos(1, 2, 3);
    AbstractEffect* ring = Manager().Show(TypeEffect::CanEat, pos);
    AbstractEffect* magic = Manager().Show(TypeEffect::Magic, pos);
    AbstractEffect* kapow = Manager().Show(TypeEffect::KaPow, pos);
    EXPECT_NE(dynamic_cast<Effect_CanEat*>(ring), nullptr);
    EXPECT_NE(dynamic_cast<Effect_magic*>(magic), nullptr);
    EXPECT_NE(dynamic_cast<ProbeEffect*>(kapow), nullptr);
    for (AbstractEffect* e : {ring, magic, kapow}) {
        EXPECT_TRUE(e->isOut());
        EXPECT_TRUE(e->gameObject().activeInHierarchy());
        EXPECT_EQ(e->transform().position(), pos);
    }
    EXPECT_EQ(Out(), 3);
    // Neither 13 nor 0 matches a type with a pool. Show answers null and takes nothing out, so the
    // count below stays at 3.
    EXPECT_EQ(Manager().Show(static_cast<TypeEffect>(13), pos), nullptr);
    EXPECT_EQ(Manager().Show(static_cast<TypeEffect>(0), pos), nullptr);
    EXPECT_EQ(Out(), 3);
}

TEST_F(EffectsTest, TypeWhosePoolHasNoTemplateShowsNothing) {
    json effects = EffectsObject();
    // Record 1 is the one for Magic. Without a prefab the load still succeeds and the pool logs
    // the reason; only this type then shows nothing, and CanEat keeps working.
    effects["components"][0]["effectSablonS"][1]["prefabEffect"] = nullptr;
    eng::LogCapture log;
    ASSERT_TRUE(Load(json::array({effects})));
    EXPECT_TRUE(log.Contains("no template")) << "the pool says why it is empty";
    EXPECT_EQ(Manager().Show(TypeEffect::Magic, {}), nullptr);
    EXPECT_NE(Manager().Show(TypeEffect::CanEat, {}), nullptr);
}

TEST_F(EffectsTest, PoolActivatesBeforeSpawnAndDeactivatesAfterDespawnAndTakesAnEffectBackOnce) {
    ASSERT_TRUE(Load(json::array({EffectsObject("test/probe_effect", 1)})));
    AbstractEffect* e = Manager().Show(TypeEffect::KaPow, {});
    // The order is the rule here: the object is already active when it wakes and when its spawn
    // hook runs, and the show step comes last.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"awake active=1", "spawned active=1", "show"}));
    Trace().clear();
    e->Hide();
    e->Hide();
    // The despawn hook still sees an active object; the pool switches it off only afterwards. One
    // entry for two Hide calls proves that the second did not reach the hook.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"despawned active=1"})) << "a second Hide does nothing";
    EXPECT_FALSE(e->gameObject().activeSelf());
    EXPECT_FALSE(e->isOut());
    auto* pool = Get<EffectManager>("Effects")->KaPow_Factory->pool();
    EXPECT_EQ(pool->NumActive(), 0);
    EXPECT_EQ(pool->NumInactive(), 1);

    Trace().clear();
    EXPECT_EQ(Manager().Show(TypeEffect::KaPow, {}), e) << "the returned instance is handed out again";
    // No "awake" entry this time: reuse runs the spawn and show steps again but does not create or
    // wake the object anew.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"spawned active=1", "show"})) << "created once only";
}

TEST_F(EffectsTest, PoolGrowsBeyondItsInitialSize) {
    // The pool starts with one instance, so four Shows without a Hide force it to create three
    // more.
    ASSERT_TRUE(Load(json::array({EffectsObject("pools/effect_kapow", 1)})));
    std::vector<AbstractEffect*> rings;
    for (int i = 0; i < 4; ++i)
        rings.push_back(Manager().Show(TypeEffect::CanEat, eng::Vector3(float(i), 0, 0)));
    for (size_t i = 0; i < rings.size(); ++i) {
        ASSERT_NE(rings[i], nullptr);
        // Compares each ring with all earlier ones, so an instance handed out twice while still in
        // use would fail.
        for (size_t j = 0; j < i; ++j) EXPECT_NE(rings[i], rings[j]);
        EXPECT_EQ(rings[i]->transform().parent(), &Find("Effects")->transform())
            << "new instances live under the installer";
    }
    auto* pool = Get<EffectManager>("Effects")->CanEat_Factory->pool();
    EXPECT_EQ(pool->NumActive(), 4);
    EXPECT_EQ(pool->NumInactive(), 0);
    for (auto* r : rings) r->Hide();
    // All four go back, so the pool keeps its grown size instead of dropping to the initial one.
    EXPECT_EQ(pool->NumInactive(), 4);
}

TEST_F(EffectsTest, RingStaysShrunkUntilGo_NewScaleThenGrowsAndSpinsAQuarterTurnPerSpeedTwist) {
    ASSERT_TRUE(Load(json::array({EffectsObject()})));
    auto* ring = dynamic_cast<Effect_CanEat*>(Manager().Show(TypeEffect::CanEat, eng::Vector3(0, 0, 5)));
    ASSERT_NE(ring, nullptr);
    eng::Transform& t = ring->transform();
    // Half a second without Go_NewScale: being shown alone must start no growth.
    Frames(30);
    EXPECT_EQ(t.localScale(), eng::Vector3::zero());
    EXPECT_EQ(t.position(), eng::Vector3(0, 0, 5));

    ring->Go_NewScale(2);
    EXPECT_EQ(t.localScale(), eng::Vector3::zero()) << "the growth starts from nothing";
    Frames(30);
    // Halfway through the one-second growth the default ease stands at 0.75, so the scale is near
    // 1.5. The wide bounds only check that growth is under way and not finished; RingGrowthTest
    // checks the curve itself.
    EXPECT_GT(t.localScale().x, 0.5f);
    EXPECT_LT(t.localScale().x, 2.0f);
    // 0.7 s per quarter turn, forever: after k quarter steps the yaw is 90 k degrees.
    struct Step {
        int frames;
        float yaw;
    };
    // A quarter turn takes 0.7 * 60 = 42 frames. 30 have already run since Go_NewScale, so 12 more
    // reach 90 degrees. Each further 42 add 90, with 360 read as 0, and the last 84 add two
    // quarters: 90 + 180 = 270.
    const Step steps[] = {{12, 90}, {42, 180}, {42, 270}, {42, 0}, {42, 90}, {84, 270}};
    for (const Step& s : steps) {
        Frames(s.frames);
        // Measures the angle between the rotations instead of comparing yaw numbers, so the wrap
        // from 360 to 0 needs no special case.
        EXPECT_LT(eng::Quaternion::Angle(t.localRotation(), eng::Quaternion::Euler(0, s.yaw, 0)), 0.5f)
            << "at frame " << engine->world().time().frameCount << " expected yaw " << s.yaw;
    }
    EXPECT_EQ(t.localScale(), eng::Vector3(2, 2, 2));
}

// Every growth runs from nothing to its scale over one second of frames on the default ease, ends
// exactly on the scale and stays there: on a first use, on a ring shown again with its spin just
// short of a full turn, and when grown anew halfway through.
struct GrowthCase {
    const char* name;
    float before;       // scale of an earlier use; 0 for none
    int framesBefore;   // frames that use runs
    bool hiddenBetween; // hidden and shown again before the growth under test
    float scale;
};

class RingGrowthTest : public EffectsTest, public ::testing::WithParamInterface<GrowthCase> {};

TEST_P(RingGrowthTest, GrowsOnTheDefaultEaseForOneSecondAndEndsOnItsScale) {
    const GrowthCase& c = GetParam();
    ASSERT_TRUE(Load(json::array({EffectsObject()})));
    auto* ring = dynamic_cast<Effect_CanEat*>(Manager().Show(TypeEffect::CanEat, {}));
    ASSERT_NE(ring, nullptr);
    if (c.before > 0) {
        ring->Go_NewScale(c.before);
        Frames(c.framesBefore);
        ASSERT_GT(ring->transform().localScale().x, 0.0f);
    }
    if (c.hiddenBetween) {
        ring->Hide();
        // The same ring must come back, as another instance would carry nothing over from the
        // earlier use and the case would test nothing.
        ASSERT_EQ(Manager().Show(TypeEffect::CanEat, {}), ring);
    }
    ring->Go_NewScale(c.scale);
    eng::Transform& t = ring->transform();
    // Checked before any frame runs: Go_NewScale itself puts the scale to zero, even when an
    // earlier growth had left it larger.
    EXPECT_EQ(t.localScale(), eng::Vector3::zero());
    for (int f = 1; f <= 60; ++f) {
        Frames(1);
        // For scale 2 at frame 15, a quarter of the second, the ease gives 1 - 0.75 * 0.75 =
        // 0.4375, so the ring should measure 0.875. The tolerance grows with the scale to stay
        // relative.
        const float want = c.scale * eng::EaseValue(eng::kDefaultEase, static_cast<float>(f) / 60.0f);
        ASSERT_NEAR(t.localScale().x, want, 1e-4f * c.scale) << "frame " << f;
        ASSERT_EQ(t.localScale().y, t.localScale().x);
    }
    EXPECT_EQ(t.localScale(), eng::Vector3(c.scale, c.scale, c.scale));
    // 200 frames are more than the 168 of a full turn, so the looping spin starts over at least
    // once in this stretch and must not touch the finished scale.
    Frames(200);
    EXPECT_EQ(t.localScale(), eng::Vector3(c.scale, c.scale, c.scale));
    EXPECT_TRUE(ring->spin().IsPlaying());
}

// In GrownAnewHalfway the first growth has reached about 0.75 when the second begins, which is
// above the new target of 0.5. The scale must drop to zero and rise again, not shrink towards the
// target.
INSTANTIATE_TEST_SUITE_P(
    Uses, RingGrowthTest,
    ::testing::Values(GrowthCase{"FirstUse", 0, 0, false, 2},
                      // 160 frames leave the spin at about 343 degrees: the growth crosses a new turn.
                      GrowthCase{"ShownAgainJustBeforeANewTurn", 1, 160, true, 3},
                      GrowthCase{"GrownAnewHalfway", 1, 30, false, 0.5f}),
    [](const ::testing::TestParamInfo<GrowthCase>& i) { return std::string(i.param.name); });

TEST_F(EffectsTest, HiddenRingStopsSpinningEvenAfterRepeatedGo_NewScale) {
    ASSERT_TRUE(Load(json::array({EffectsObject()})));
    auto* ring = dynamic_cast<Effect_CanEat*>(Manager().Show(TypeEffect::CanEat, {}));
    ASSERT_NE(ring, nullptr);
    ring->Go_NewScale(1);
    Frames(10);
    // Called while the first growth and spin still run. If the earlier spin were merely forgotten
    // and not stopped, Hide could no longer reach it.
    ring->Go_NewScale(1.5f);
    Frames(10);
    ring->Hide();
    EXPECT_FALSE(ring->isOut());
    const eng::Quaternion still = ring->transform().localRotation();
    Frames(60);
    // A spin still running would turn the ring by about 129 degrees in these 60 frames (60 / 42 *
    // 90), far beyond the tolerance.
    EXPECT_LT(eng::Quaternion::Angle(ring->transform().localRotation(), still), 1e-3f)
        << "no spin may be left running on a returned ring";

    // Shown again, it is shrunk until grown, whatever the last use left.
    Manager().Show(TypeEffect::CanEat, {});
    EXPECT_EQ(ring->transform().localScale(), eng::Vector3::zero());
    Frames(5);
    EXPECT_EQ(ring->transform().localScale(), eng::Vector3::zero());
}

// Kinds that return by themselves, given to the KaPow type; seconds are of real (frame) time.
struct SelfReturnCase {
    const char* prefab;
    float timeScale;
    float secondsOut; // < 0: still out after 30 s
};

class SelfReturnTest : public EffectsTest, public ::testing::WithParamInterface<SelfReturnCase> {};

TEST_P(SelfReturnTest, ReturnsAfterItsTimeOfGameTime) {
    const SelfReturnCase& c = GetParam();
    ASSERT_TRUE(Load(json::array({EffectsObject(c.prefab)})));
    SetTimeScale(c.timeScale);
    AbstractEffect* e = Manager().Show(TypeEffect::KaPow, eng::Vector3(0, 1, 0));
    ASSERT_NE(e, nullptr);
    // Counts frames until the effect is back, giving up after 30 s of frames; the result is -1
    // when it never returned.
    const int frames = FramesUntil([&] { return !e->isOut(); }, 30 * 60);
    if (c.secondsOut < 0) {
        EXPECT_EQ(frames, -1);
        EXPECT_TRUE(e->gameObject().activeSelf());
        return;
    }
    // Frames measure real time while the effect counts game time. At time scale 2, its 10 s of
    // game time pass in 5 s, or about 300 frames.
    EXPECT_NEAR(frames * kFrame, c.secondsOut, 1.5f * kFrame);
    EXPECT_FALSE(e->gameObject().activeSelf());
    EXPECT_EQ(Out(), 0);
}

// For the cases that return, secondsOut times timeScale is constant per prefab: 10 for effect_std
// (1 * 10, 2 * 5, 0.5 * 20), 2 for effect_balloon_up and 5 for effect_pulj. Time scale 0 stops
// game time, so effect_std stays out, while effect_balloon stays out even at normal speed.
INSTANTIATE_TEST_SUITE_P(Kinds, SelfReturnTest,
                         ::testing::Values(SelfReturnCase{"pools/effect_std", 1, 10},
                                           SelfReturnCase{"pools/effect_std", 2, 5},
                                           SelfReturnCase{"pools/effect_std", 0.5f, 20},
                                           SelfReturnCase{"pools/effect_std", 0, -1},
                                           SelfReturnCase{"pools/effect_kapow", 1, 10},
                                           SelfReturnCase{"pools/effect_balloon_up", 1, 2},
                                           SelfReturnCase{"pools/effect_balloon_up", 4, 0.5f},
                                           SelfReturnCase{"pools/effect_pulj", 1, 5},
                                           SelfReturnCase{"pools/effect_pulj", 0.5f, 10},
                                           SelfReturnCase{"pools/effect_balloon", 1, -1}));

// The burst returns 3 s of real time after Go_NewScale, whatever the time scale.
class MagicTest : public EffectsTest, public ::testing::WithParamInterface<float> {};

TEST_P(MagicTest, ReturnsAfterThreeSecondsOfRealTime) {
    ASSERT_TRUE(Load(json::array({EffectsObject()})));
    SetTimeScale(GetParam());
    auto* magic = dynamic_cast<Effect_magic*>(Manager().Show(TypeEffect::Magic, eng::Vector3(2, 0, 0)));
    ASSERT_NE(magic, nullptr);
    ASSERT_NE(magic->_particleSystem, nullptr);
    // These 20 frames must not count towards the 3 s: the timer starts with Go_NewScale, not with
    // Show.
    Frames(20);
    EXPECT_TRUE(magic->isOut()) << "shown but not started, it waits";
    magic->Go_NewScale(1.5f);
    // Unlike the ring, the burst takes its full scale at once.
    EXPECT_EQ(magic->transform().localScale(), eng::Vector3(1.5f, 1.5f, 1.5f));
    EXPECT_TRUE(magic->_particleSystem->isPlaying());
    const int frames = FramesUntil([&] { return !magic->isOut(); }, 10 * 60);
    // About 180 frames for every parameter, including time scale 0, where a timer on game time
    // would never end.
    EXPECT_NEAR(frames * kFrame, 3.0f, 1.5f * kFrame);
    EXPECT_FALSE(magic->gameObject().activeSelf());
    EXPECT_FALSE(magic->_particleSystem->isPlaying());
    EXPECT_EQ(magic->_particleSystem->particleCount(), 0) << "the next use starts clean";
}

INSTANTIATE_TEST_SUITE_P(TimeScales, MagicTest, ::testing::Values(1.0f, 0.0f, 0.25f, 3.0f));

TEST_F(EffectsTest, ATimerLeftFromAnEarlierUseNeverHidesTheNextOne) {
    ASSERT_TRUE(Load(json::array({EffectsObject("pools/effect_std", 1)})));
    AbstractEffect* e = Manager().Show(TypeEffect::KaPow, {});
    Frames(5 * 60);
    e->Hide(); // its owner takes it back early
    ASSERT_EQ(Manager().Show(TypeEffect::KaPow, {}), e) << "the single instance is reused";
    // The first use's timer had 5 s left when the effect was hidden, so it would fire 5 s into the
    // second use. Running 6 s passes that moment.
    Frames(6 * 60); // past the first use's 10 s
    EXPECT_TRUE(e->isOut());
    const int frames = FramesUntil([&] { return !e->isOut(); }, 10 * 60);
    // The 360 frames already run are added back; about 240 more should follow.
    EXPECT_NEAR((6 * 60 + frames) * kFrame, 10.0f, 1.5f * kFrame) << "10 s after the second Show";
}

TEST_F(EffectsTest, PuljFliesBackwardsLinearlyAndBalloonUpRisesToHeightTen) {
    json effects = EffectsObject("pools/effect_pulj");
    // Puts the second kind on the Magic record, so both can be out in one scene.
    effects["components"][0]["effectSablonS"][1]["prefabEffect"] = "pools/effect_balloon_up";
    ASSERT_TRUE(Load(json::array({effects})));
    AbstractEffect* pulj = Manager().Show(TypeEffect::KaPow, eng::Vector3(1, 2, 50));
    AbstractEffect* balloon = Manager().Show(TypeEffect::Magic, eng::Vector3(0, 4, 0));
    ASSERT_NE(dynamic_cast<Effect_Pulj*>(pulj), nullptr);
    ASSERT_NE(dynamic_cast<Effect_balloonUp*>(balloon), nullptr);
    Frames(60);
    // Balloon: default easing (OutQuad) from 4 to 10 over 2 s, so 75 % of the way at 1 s.
    EXPECT_NEAR(balloon->transform().position().y, 4 + 6 * 0.75f, 1e-3f);
    // 150 frames in all, or 2.5 s: half of Pulj's flight, so z is 50 - 100 = -50. The balloon's 2
    // s are over, so it is back in its pool with its last height still readable.
    Frames(90);
    // Pulj: 200 units against world forward over 5 s, linear.
    EXPECT_NEAR(pulj->transform().position().z, 50 - 200 * 0.5f, 1e-2f);
    EXPECT_NEAR(pulj->transform().position().x, 1, 1e-5f);
    EXPECT_FALSE(balloon->isOut());
    EXPECT_NEAR(balloon->transform().position().y, 10, 1e-4f);
}

TEST_F(EffectsTest, BalloonUpSetMatRecoloursItsBodyOnly) {
    json effects = EffectsObject("pools/effect_balloon_up");
    ASSERT_TRUE(Load(json::array({effects})));
    auto* balloon = dynamic_cast<Effect_balloonUp*>(Manager().Show(TypeEffect::KaPow, {}));
    ASSERT_NE(balloon, nullptr);
    ASSERT_NE(balloon->_renderer, nullptr);
    EXPECT_EQ(balloon->_renderer->gameObject().name(), "Body");
    auto gold = std::make_shared<eng::Material>();
    gold->SetColor(eng::Color(1, 0.8f, 0.1f, 1));
    balloon->SetMat(gold);
    // Compares pointers, so the body must draw with the very material passed in, not a copy.
    EXPECT_EQ(balloon->_renderer->MaterialForDraw(0), gold.get());
    auto* knot = balloon->transform().Find("Balloon/Knot")->gameObject().GetComponent<eng::Renderer>();
    EXPECT_NE(knot->MaterialForDraw(0), gold.get());
}

TEST_F(EffectsTest, RingHungUnderASubjectGoesHomeOnHideAndOutlivesTheSubject) {
    ASSERT_TRUE(Load(json::array({EffectsObject("pools/effect_kapow", 1)})));
    eng::Transform* subject = MakeObject("Subject", eng::Vector3(3, 0, 10));
    auto* ring = dynamic_cast<Effect_CanEat*>(Manager().Show(TypeEffect::CanEat, subject->position()));
    // The id is kept because it can still be asked about after the object is gone, when the
    // pointer must not be used.
    const eng::ObjectId ringId = ring->id();
    ring->transform().SetParent(subject, true); // the caller hangs it under its subject
    ring->Go_NewScale(1);
    Frames(10);
    subject->SetPosition(eng::Vector3(4, 0, 12));
    // The ring was shown exactly at the subject's position, so it has no offset and must land on
    // the subject's new one.
    EXPECT_EQ(ring->transform().position(), eng::Vector3(4, 0, 12)) << "it follows while shown";
    ring->Hide();
    // Hide has to move the ring back under the installer before the subject is destroyed, or it
    // would be destroyed along with its parent.
    EXPECT_EQ(ring->transform().parent(), &Find("Effects")->transform());
    engine->Destroy(&subject->gameObject());
    Frames(2);
    ASSERT_EQ(Find("Subject"), nullptr);
    ASSERT_TRUE(eng::Object::IsAlive(ringId));
    EXPECT_EQ(Manager().Show(TypeEffect::CanEat, {}), ring) << "the pool still has its instance";
    // Still one instance in total: the Show above reused the ring and did not replace it.
    EXPECT_EQ(Get<EffectManager>("Effects")->CanEat_Factory->pool()->NumTotal(), 1);
}

// Hides its ring when it goes away, as a subject switching its highlight off does.
class HideOnDisable : public eng::Component {
public:
    eng::Ref<AbstractEffect> effect;
    void OnDisable() override {
        // An effect never set, or no longer there, gives null and is skipped.
        if (AbstractEffect* e = effect.get()) e->Hide();
    }
};

TEST_F(EffectsTest, RingHiddenWhileItsSubjectIsDestroyedGoesWithItAndThePoolCarriesOn) {
    // Must come before Load, because the scene below names this component type by its string.
    eng::ComponentRegistry::Global().Register<HideOnDisable>("HideOnDisable");
    ASSERT_TRUE(Load(json::array({EffectsObject("pools/effect_kapow", 1),
                                  {{"name", "Subject"}, {"components", {{{"type", "HideOnDisable"}}}}}})));
    auto* subject = Get<HideOnDisable>("Subject");
    AbstractEffect* ring = Manager().Show(TypeEffect::CanEat, {});
    const eng::ObjectId ringId = ring->id();
    ring->transform().SetParent(&subject->transform(), true);
    subject->effect = ring;
    // Destroying the subject disables its component, which calls Hide on a ring that is itself
    // part of the subtree being destroyed.
    engine->Destroy(&subject->gameObject());
    Frames(2);
    EXPECT_FALSE(eng::Object::IsAlive(ringId))
        << "the scene took the whole subtree; nothing is left half-destroyed";
    // The late Hide must not have hung a dying ring back under the installer.
    for (eng::Transform* child : Find("Effects")->transform().children())
        EXPECT_FALSE(child->gameObject().destroying());
    // The pool's only instance is gone, so this Show must come up with a live one instead of
    // handing out the destroyed ring.
    AbstractEffect* next = Manager().Show(TypeEffect::CanEat, {});
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->gameObject().destroying());
    EXPECT_TRUE(next->gameObject().activeInHierarchy());
}

} // namespace
} // namespace poolstest
