// The subject service: classification at start and after size changes, the highlight window and
// its every-20th-frame check, and the subjects' own colour, tag and ring operations.
#include "LevelTestSupport.h"

#include "platform/render/Material.h"
#include "platform/tween/Shortcuts.h"

#include <algorithm>
#include <random>
#include <typeinfo>
#include <vector>

namespace leveltest {
namespace {

enum class Class { Small, Edible, Big };

Class ClassOf(const Subject& s) {
    if (s.isMeCanEat) return Class::Edible;
    return s.gameObject().CompareTag(kTagSubjectLeft) ? Class::Small : Class::Big;
}

const char* Name(Class c) { return c == Class::Small ? "small" : c == Class::Edible ? "edible" : "big"; }

class SubjectManagerTest : public LevelTest {
protected:
    // Probes named S0.. of the given sizes, side by side at z = 10.
    void LoadSizes(const std::vector<float>& sizes, float playerSize) {
        json probes = json::array();
        for (size_t i = 0; i < sizes.size(); ++i) probes.push_back(Probe("S" + std::to_string(i), sizes[i], 10));
        // The start size is read when the service starts, so it goes in with the scene.
        probes.push_back({{"name", "SizeSetter"}});
        startSize = playerSize;
        LoadWithSize(std::move(probes));
    }
    void LoadWithSize(json objects) {
        json all = LevelServices();
        all[1]["components"][0]["sizePlayer"] = startSize;
        for (auto& o : objects) all.push_back(std::move(o));
        std::string error;
        ASSERT_TRUE(engine->LoadSceneDocument(json{{"objects", all}}, "scenes/level_test.json", "level_test", &error))
            << error;
        Frames(1);
    }
    void ExpectClasses(const std::vector<Class>& want) {
        for (size_t i = 0; i < want.size(); ++i) {
            const Subject& s = ProbeAt("S" + std::to_string(i));
            EXPECT_EQ(ClassOf(s), want[i]) << "S" << i << " size " << s.scaleSize << " should be " << Name(want[i]);
        }
    }
    void Grow(float size) {
        Player().sizePlayer = size;
        Tick();
    }
    float startSize = 0.5f;
};

// Sizes sorted ascending on purpose mixed up in the scene, to check the service sorts them.
TEST_F(SubjectManagerTest, StartClassifiesWithBothBoundsIncluded) {
    struct Case {
        float S;
        std::vector<float> sizes;
        std::vector<Class> want;
    } cases[] = {
        {1.0f, {0.5f, 0.19f, 0.2f, 0.51f, 0.35f}, {Class::Edible, Class::Small, Class::Edible, Class::Big, Class::Edible}},
        {0.5f, {0.1f, 0.25f, 0.26f, 0.09f}, {Class::Edible, Class::Edible, Class::Big, Class::Small}},
        {2.0f, {5.0f, 4.0f, 0.3f}, {Class::Big, Class::Big, Class::Small}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "S = " << c.S);
        engine->world().UnloadActiveScene();
        LoadSizes(c.sizes, c.S);
        ExpectClasses(c.want);
    }
}

TEST_F(SubjectManagerTest, TagsLayersAndColoursOfEachClass) {
    LoadSizes({0.1f, 0.3f, 2.0f}, 1.0f);
    const Subject& small = ProbeAt("S0");
    const Subject& edible = ProbeAt("S1");
    const Subject& big = ProbeAt("S2");
    EXPECT_EQ(small.gameObject().tag(), "Subject_left");
    EXPECT_EQ(small.gameObject().layer(), 8);
    EXPECT_EQ(edible.gameObject().tag(), "Subject");
    EXPECT_EQ(edible.gameObject().layer(), 6);
    EXPECT_EQ(big.gameObject().tag(), "Subject_right");
    EXPECT_EQ(big.gameObject().layer(), 9);
    // Only the too-big one is tinted; the too-small one keeps its colour.
    const eng::Color plain = Get<eng::Renderer>("S1")->MaterialForDraw(0)->GetColor(kSpecColor);
    EXPECT_EQ(Get<eng::Renderer>("S0")->MaterialForDraw(0)->GetColor(kSpecColor), plain);
    EXPECT_EQ(Get<eng::Renderer>("S2")->MaterialForDraw(0)->GetColor(kSpecColor), big.colorOff);
}

TEST_F(SubjectManagerTest, GrowingMovesBothBoundsUpAndTheColourTurnsOverOneSecond) {
    LoadSizes({0.2f, 0.35f, 0.51f, 1.0f, 2.0f}, 1.0f);
    ExpectClasses({Class::Edible, Class::Edible, Class::Big, Class::Big, Class::Big});
    Grow(2.0f); // bounds 0.4 .. 1.0
    ExpectClasses({Class::Small, Class::Small, Class::Edible, Class::Edible, Class::Big});
    const Subject& turned = ProbeAt("S2");
    EXPECT_EQ(turned.gameObject().tag(), "Subject");
    EXPECT_EQ(turned.gameObject().layer(), 6);
    auto spec = [&] { return Get<eng::Renderer>("S2")->MaterialForDraw(0)->GetColor(kSpecColor); };
    EXPECT_NE(spec(), turned.colorOn);
    Seconds(0.5f);
    EXPECT_GT(spec().r, turned.colorOn.r);
    EXPECT_LT(spec().r, turned.colorOff.r);
    Seconds(0.6f);
    EXPECT_EQ(spec(), turned.colorOn);
}

// A colour fade steps as a tween of the colour would, frame by frame: the same start, ease, time
// and end, at other time scales too, with another fade ending early beside it, and with a second
// fade on the same material that writes last.
TEST_F(SubjectManagerTest, ColourFadesStepAsATweenOfTheColourWould) {
    struct Case {
        const char* name;
        float timeScale;
        int goneAt;    // frame at which the other faded subject is destroyed; -1: never
        bool twoOnOne; // a second, shorter fade on the compared material
    } cases[] = {
        {"plain", 1, -1, false},
        {"half speed", 0.5f, -1, false},
        {"another one's renderer goes", 1, 20, false},
        {"two on one material", 1, -1, true},
    };
    const eng::Color from(0.5f, 0.25f, 0.75f, 1), to(0, 0, 0, 1), to2(1, 0.5f, 0, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine->world().UnloadActiveScene();
        LoadSizes({0.3f, 0.3f, 0.3f}, 1.0f);
        SetTimeScale(c.timeScale);
        // S0 fades too and may go away; S1 follows tweens; S2 fades and is compared with S1.
        eng::Renderer* other = Get<eng::Renderer>("S0");
        eng::Renderer* tweened = Get<eng::Renderer>("S1");
        eng::Renderer* faded = Get<eng::Renderer>("S2");
        for (eng::Renderer* r : {other, tweened, faded}) r->material()->SetColor(kSpecColor, from);
        auto tween = [tweened](const eng::Color& end, float sec) {
            eng::Tweens::To<eng::Color>([tweened] { return tweened->material()->GetColor(kSpecColor); },
                                        [tweened](const eng::Color& v) { tweened->material()->SetColor(kSpecColor, v); },
                                        end, sec);
        };
        Manager().FadeTint(other, to2, 1.5f);
        Manager().FadeTint(faded, to, 1);
        tween(to, 1);
        if (c.twoOnOne) {
            Manager().FadeTint(faded, to2, 0.5f);
            tween(to2, 0.5f);
        }
        for (int f = 0; f < 200; ++f) {
            if (f == c.goneAt) engine->Destroy(Find("S0"));
            Frames(1);
            ASSERT_EQ(faded->MaterialForDraw(0)->GetColor(kSpecColor), tweened->MaterialForDraw(0)->GetColor(kSpecColor))
                << "frame " << f;
        }
        // A shorter second fade ends first; the longer one writes its end last.
        EXPECT_EQ(faded->MaterialForDraw(0)->GetColor(kSpecColor), to);
        if (c.goneAt < 0) {
            EXPECT_EQ(other->MaterialForDraw(0)->GetColor(kSpecColor), to2);
        }
        SetTimeScale(1);
    }
}

TEST_F(SubjectManagerTest, ShrinkingLeavesEdibleOnesEdibleAndSmallOnesSmall) {
    LoadSizes({0.2f, 0.35f, 0.51f, 1.0f}, 1.0f);
    Grow(2.0f);
    ExpectClasses({Class::Small, Class::Small, Class::Edible, Class::Edible});
    Grow(0.6f); // a minus gate: bounds 0.12 .. 0.3
    ExpectClasses({Class::Small, Class::Small, Class::Edible, Class::Edible});
    Grow(1.0f);
    ExpectClasses({Class::Small, Class::Small, Class::Edible, Class::Edible});
}

TEST_F(SubjectManagerTest, AJumpPastAWholeBandLeavesTheSkippedOnesTooSmall) {
    LoadSizes({0.3f, 0.6f, 1.0f, 3.0f, 6.0f}, 1.0f);
    ExpectClasses({Class::Edible, Class::Big, Class::Big, Class::Big, Class::Big});
    Grow(10.0f); // x10 gate: bounds 2 .. 5; 0.6 and 1.0 go from too big straight to too small
    ExpectClasses({Class::Small, Class::Small, Class::Small, Class::Edible, Class::Big});
    EXPECT_EQ(Manager().OBHOD_left, 3);
    EXPECT_EQ(Manager().OBHOD_right, 4);
}

TEST_F(SubjectManagerTest, BoundsStopAtTheEndOnceEverySubjectIsPassed) {
    LoadSizes({0.3f, 0.4f}, 1.0f);
    Grow(2.0f); // all edible: the upper bound passes the end
    EXPECT_EQ(Manager().OBHOD_right, 2);
    Grow(100.0f); // all too small
    EXPECT_EQ(Manager().OBHOD_left, 2);
    ExpectClasses({Class::Small, Class::Small});
}

TEST_F(SubjectManagerTest, NoWhiteOptionChangesNoColourButStillClassifies) {
    json objects = json::array({Probe("S0", 0.1f, 10), Probe("S1", 3.0f, 10)});
    json all = LevelServices();
    all[1]["components"][0]["sizePlayer"] = 1.0f;
    all[1]["components"][0]["isNotWhite_SET"] = true;
    for (auto& o : objects) all.push_back(o);
    std::string error;
    ASSERT_TRUE(engine->LoadSceneDocument(json{{"objects", all}}, "scenes/level_test.json", "level_test", &error));
    Frames(1);
    const eng::Color plain = eng::Material::Default()->GetColor(kSpecColor);
    ExpectClasses({Class::Small, Class::Big});
    EXPECT_EQ(Get<eng::Renderer>("S1")->MaterialForDraw(0)->GetColor(kSpecColor), plain);
    Grow(6.0f);
    ExpectClasses({Class::Small, Class::Edible});
    EXPECT_EQ(ProbeAt("S1").gameObject().tag(), "Subject");
    Seconds(1.2f);
    EXPECT_EQ(Get<eng::Renderer>("S1")->MaterialForDraw(0)->GetColor(kSpecColor), plain);
}

TEST_F(SubjectManagerTest, LateRegistrationsStayUnclassifiedAndUnlit) {
    LoadSizes({0.3f, 5.0f}, 1.0f);
    eng::GameObject* late = engine->Instantiate(*Find("S1"));
    ASSERT_NE(late, nullptr);
    auto* probe = late->GetComponent<ProbeSubject>();
    EXPECT_EQ(Manager().countSubjectS, 2);
    EXPECT_EQ(Manager().subjectS.size(), 3u);
    Grow(1.5f);
    Grow(20.0f); // the copy is now edible by size, and S1 is
    EXPECT_TRUE(ProbeAt("S1").isMeCanEat);
    EXPECT_TRUE(probe->isMeCanEat);
    EXPECT_EQ(late->tag(), "Subject_right") << "the copy keeps the tag it was made with";
    Tick(SubjectManager::kLightPeriod);
    EXPECT_FALSE(probe->isLightCanEat);
}

TEST_F(SubjectManagerTest, NothingHappensOutsideTheGame) {
    LoadSizes({0.3f, 0.6f}, 1.0f);
    Flow().isStatusGame_Game = false;
    Grow(2.0f);
    ExpectClasses({Class::Edible, Class::Big});
    EXPECT_EQ(Manager().cash_sizePlayer, 1.0f);
    Flow().isStatusGame_Game = true;
    Grow(2.0f);
    ExpectClasses({Class::Small, Class::Edible});
}

TEST_F(SubjectManagerTest, ALevelWithoutSubjectsDoesNoWork) {
    Load(json::array());
    EXPECT_EQ(Manager().countSubjectS, 0);
    Grow(3.0f);
    Tick(SubjectManager::kLightPeriod * 2);
    EXPECT_EQ(Manager().OBHOD_distance_left, 0);
    EXPECT_EQ(Manager().OBHOD_distance_right, 0);
}

// ---- the highlight window ----

class WindowTest : public LevelTest {
protected:
    // Edible probes Z0.. at the given z; the player at the origin with size 1.
    void LoadAt(const std::vector<float>& zs, float size = 0.2f) {
        json probes = json::array();
        for (size_t i = 0; i < zs.size(); ++i) probes.push_back(Probe("Z" + std::to_string(i), size, zs[i]));
        Load(std::move(probes));
        ASSERT_EQ(Player().sizePlayer, 0.5f);
    }
    std::vector<bool> Lit(size_t n) const {
        std::vector<bool> out;
        for (size_t i = 0; i < n; ++i) out.push_back(ProbeAt("Z" + std::to_string(i)).isLightCanEat);
        return out;
    }
    void MovePlayer(float z) { Player().transform().SetPosition({0, 0, z}); }
};

// Size 0.5: the window runs from 2.5 behind to the first subject at least 15 ahead, which is in it.
TEST_F(WindowTest, StartLightsTheEdibleOnesFromBehindToTheFirstFarOneIncluded) {
    LoadAt({-3, -2.5f, 0, 10, 14.9f, 15, 15.1f, 30});
    EXPECT_EQ(Lit(8), (std::vector<bool>{false, true, true, true, true, true, true, false}));
    EXPECT_EQ(Manager().OBHOD_distance_left, 1);
    EXPECT_EQ(Manager().OBHOD_distance_right, 6) << "at start the first subject beyond 15, not at it";
}

// On a plain subject and on one that is off to the side, tilted, turned and scaled: the ring hangs at the
// subject's origin, grows to its size in the subject's frame and goes along when the subject moves.
TEST_F(WindowTest, TheRingSitsUnderItsSubjectScaledByItsSize) {
    struct Case {
        float x, pitch, yaw, scale;
    };
    for (const Case c : {Case{0, 0, 0, 1}, Case{2.5f, 20, 40, 1.6f}}) {
        SCOPED_TRACE(c.x);
        json probe = Probe("Z0", 0.2f, 5, c.x);
        probe["rot"] = {c.pitch, c.yaw, 0};
        probe["scale"] = c.scale;
        Load(json::array({probe}));
        Subject& s = ProbeAt("Z0");
        ASSERT_TRUE(s.isLightCanEat);
        auto* ring = s.effect_CanEat.get();
        ASSERT_NE(ring, nullptr);
        eng::Transform& t = ring->transform();
        EXPECT_EQ(t.parent(), &s.transform());
        EXPECT_LT((t.position() - s.transform().position()).magnitude(), 1e-4f);
        Seconds(1.1f);
        const float size = s.koff_width_LightCanEat * 0.2f * 2.5f;
        EXPECT_NEAR(t.localScale().x, size, 1e-4f);
        EXPECT_NEAR(t.lossyScale().x, size * c.scale, 1e-4f);
        // Spinning about the subject's own vertical axis.
        EXPECT_LT((t.up() - s.transform().up()).magnitude(), 1e-3f);
        s.transform().SetPosition(s.transform().position() + eng::Vector3(1, 0, 2));
        EXPECT_LT((t.position() - s.transform().position()).magnitude(), 1e-4f);
        // Hidden, it waits switched off under its pool's place again, not under the subject.
        s.Off_LightCanEat();
        EXPECT_EQ(t.parent(), &Find("Services")->transform());
        EXPECT_FALSE(ring->gameObject().activeSelf());
        EXPECT_EQ(s.transform().childCount(), 0);
    }
}

// A check that darkens some subjects and lights others hands the rings over: the ring of a subject
// left behind goes straight to one the window reached, never switched off on the way, and grows
// afresh from nothing; rings no subject takes go back to the pool switched off.
TEST_F(WindowTest, ACheckHandsRingsFromDarkenedSubjectsToLitOnesAndSendsTheRestHome) {
    LoadAt({1, 8, 20, 40});
    auto& pool = *Get<Groundwork::EffectManager>("Services")->CanEat_Factory->pool();
    ASSERT_EQ(Lit(4), (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(pool.NumActive(), 3);
    Groundwork::Effect_CanEat* ring = ProbeAt("Z0").effect_CanEat.get();
    ASSERT_NE(ring, nullptr);
    int ringsOff = 0;
    auto& hooks = engine->world().onDeactivated;
    hooks.push_back([&ringsOff](eng::Component& c) { ringsOff += typeid(c) == typeid(Groundwork::Effect_CanEat); });
    Seconds(1.1f);

    MovePlayer(10); // window 7.5 .. first at 25 or beyond: Z0 goes dark, Z3 is lit
    Tick(SubjectManager::kLightPeriod);
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, true, true, true}));
    Subject& z3 = ProbeAt("Z3");
    EXPECT_EQ(z3.effect_CanEat.get(), ring);
    EXPECT_EQ(ringsOff, 0) << "no ring was switched off";
    EXPECT_EQ(pool.NumActive(), 3);
    eng::Transform& t = ring->transform();
    EXPECT_EQ(t.parent(), &z3.transform());
    EXPECT_EQ(t.localPosition(), eng::Vector3::zero());
    EXPECT_EQ(ProbeAt("Z0").transform().childCount(), 0);
    const float size = z3.koff_width_LightCanEat * 0.2f * 2.5f;
    EXPECT_LT(t.localScale().x, 0.05f * size) << "the growth starts again from nothing";
    Seconds(1.1f);
    EXPECT_EQ(t.localScale(), eng::Vector3(size, size, size));
    EXPECT_TRUE(ring->spin().IsPlaying());

    MovePlayer(45); // every subject is behind
    Tick(SubjectManager::kLightPeriod);
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(ringsOff, 3) << "each ring switched off once";
    EXPECT_EQ(pool.NumActive(), 0);
    EXPECT_EQ(t.parent(), &Find("Services")->transform());
    EXPECT_FALSE(ring->gameObject().activeSelf());
    hooks.pop_back();
}

TEST_F(WindowTest, TheWindowIsExaminedEveryTwentiethFrameOfPlay) {
    LoadAt({1, 8, 20, 40});
    EXPECT_EQ(Lit(4), (std::vector<bool>{true, true, true, false}));
    MovePlayer(10); // window 7.5 .. first at 25 or beyond
    Tick(SubjectManager::kLightPeriod - 1);
    EXPECT_EQ(Lit(4), (std::vector<bool>{true, true, true, false})) << "before the 20th frame";
    Tick();
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, true, true, true}));
    // Frames outside play do not count.
    MovePlayer(30); // window 27.5 .. : only Z3 is in it
    Flow().isStatusGame_Game = false;
    Tick(SubjectManager::kLightPeriod);
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, true, true, true}));
    Flow().isStatusGame_Game = true;
    Tick(SubjectManager::kLightPeriod - 1);
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, true, true, true}));
    Tick();
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, false, false, true}));
}

TEST_F(WindowTest, ASizeChangeForcesTheCheckAndRestartsTheCount) {
    LoadAt({1, 8, 20, 40});
    Tick(10);
    MovePlayer(10);
    Player().sizePlayer = 0.6f; // window 7 .. first at 28 or beyond
    Tick();
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, true, true, true}));
    // The frame's own check follows the forced one, so the count is already 1.
    EXPECT_EQ(Manager().i_light, 1);
    MovePlayer(40);
    Tick(SubjectManager::kLightPeriod - 2);
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, true, true, true}));
    Tick();
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, false, false, true}));
}

TEST_F(WindowTest, WithEverySubjectNearTheFarEndStaysAtTheFirstEntry) {
    LoadAt({1, 2, 3});
    EXPECT_EQ(Manager().OBHOD_distance_right, 0);
    EXPECT_EQ(Lit(3), (std::vector<bool>{true, false, false}));
}

TEST_F(WindowTest, OnlyEdibleOnesAreLitAndARingIsAskedForOnce) {
    json probes = json::array(
        {Probe("Z0", 0.2f, 2), Probe("Z1", 3.0f, 3), Probe("Z2", 0.05f, 4), Probe("Z3", 50.0f, 500)});
    Load(std::move(probes));
    EXPECT_EQ(Lit(4), (std::vector<bool>{true, false, false, false}));
    auto* m = Get<Groundwork::EffectManager>("Services");
    EXPECT_EQ(m->CanEat_Factory->pool()->NumActive(), 1);
    Tick(SubjectManager::kLightPeriod * 3);
    EXPECT_EQ(m->CanEat_Factory->pool()->NumActive(), 1);
    // Growing makes Z1 edible and lit at once; Z0, now too small, loses its ring.
    Player().sizePlayer = 6.0f;
    Tick();
    EXPECT_EQ(Lit(4), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(m->CanEat_Factory->pool()->NumActive(), 1);
}

TEST_F(WindowTest, DeletedSubjectsLoseTheirRingAndAreSkipped) {
    LoadAt({2, 4, 6, 100});
    ProbeSubject& eaten = ProbeAt("Z1");
    ASSERT_EQ(Lit(4), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(eaten.Del(true));
    EXPECT_TRUE(eaten.isDel);
    EXPECT_FALSE(eaten.isMeCanEat);
    EXPECT_FALSE(eaten.isLightCanEat);
    auto* m = Get<Groundwork::EffectManager>("Services");
    EXPECT_EQ(m->CanEat_Factory->pool()->NumActive(), 3);
    // Deleted ones are ignored by the colour operations too.
    eaten.Color_ON(0);
    EXPECT_FALSE(eaten.isMeCanEat);
    Player().sizePlayer = 0.7f;
    Tick();
    EXPECT_FALSE(eaten.isLightCanEat);
    // A destroyed subject is skipped as well.
    engine->world().Destroy(Find("Z2"));
    Frames(1);
    EXPECT_EQ(m->CanEat_Factory->pool()->NumActive(), 2) << "the ring went back to its pool";
    Player().sizePlayer = 0.8f;
    Tick();
    EXPECT_EQ(Lit(1), std::vector<bool>{true});
}

// A long run with growth, minus gates, eating and destruction: after every window check, each live
// subject is lit exactly when it is edible and its entry lies in the window, and each entry's
// flag in the window matches its subject. Changes between checks must all reach the next one.
TEST_F(WindowTest, AfterEveryCheckTheRingsMatchEdibilityInsideTheWindow) {
    std::mt19937 gen(99);
    std::uniform_real_distribution<float> u(0, 1);
    constexpr int kCount = 120;
    json probes = json::array();
    for (int i = 0; i < kCount; ++i)
        probes.push_back(Probe("Z" + std::to_string(i), 0.05f + 3.0f * u(gen) * u(gen), -5 + 200 * u(gen)));
    Load(std::move(probes));
    SubjectManager& m = Manager();
    ASSERT_EQ(m.countSubjectS, kCount);

    // Lit subjects, or -1 at the first mismatch.
    auto check = [&](int frame) {
        const int last = std::min(m.OBHOD_distance_right, m.countSubjectS - 1);
        int lit = 0;
        for (int k = 0; k < m.countSubjectS; ++k) {
            const Subject* s = m.subjectS_distance[static_cast<size_t>(k)].get();
            const bool inWindow = k >= m.OBHOD_distance_left && k <= last;
            const bool flagOk = !inWindow || m.subjectS_isEffect[static_cast<size_t>(k)] == (s && s->isMeCanEat);
            EXPECT_TRUE(flagOk) << "flag of entry " << k << " at frame " << frame;
            const bool litOk = !s || s->isDel || s->isLightCanEat == (inWindow && s->isMeCanEat);
            EXPECT_TRUE(litOk) << "ring of entry " << k << " at frame " << frame;
            if (!flagOk || !litOk) return -1;
            lit += s && s->isLightCanEat;
        }
        return lit;
    };

    float z = 0;
    int checks = 0, litSeen = 0, eaten = 0, destroyed = 0;
    for (int frame = 0; frame < 750; ++frame) {
        z += 0.3f;
        Player().transform().SetPosition({0, 0, z});
        const float before = Player().sizePlayer;
        if (frame % 25 == 24) Player().sizePlayer *= u(gen) < 0.2f ? 0.7f : 1.15f;
        const int pick = static_cast<int>(u(gen) * kCount);
        if (auto* victim = Find("Z" + std::to_string(pick)); victim && u(gen) < 0.02f) {
            if (u(gen) < 0.5f) {
                eaten += victim->GetComponent<ProbeSubject>()->Del(true);
            } else {
                engine->world().Destroy(victim);
                ++destroyed;
            }
        }
        Tick();
        if (Player().sizePlayer != before || m.i_light == 0) {
            ++checks;
            const int lit = check(frame);
            if (lit < 0) return;
            litSeen += lit;
        }
    }
    // The run must have exercised what it claims to.
    EXPECT_GT(checks, 50) << "checks forced by size changes and every 20th frame";
    EXPECT_GT(litSeen, 40);
    EXPECT_GT(eaten, 3);
    EXPECT_GT(destroyed, 3);
    EXPECT_GT(m.OBHOD_left, 5) << "some subjects turned too small";
}

TEST_F(WindowTest, WinOrLossSwitchesTheRingOff) {
    LoadAt({2});
    ProbeSubject& s = ProbeAt("Z0");
    ASSERT_TRUE(s.isLightCanEat);
    static_cast<IOnGameWin&>(s).Do(3);
    EXPECT_FALSE(s.isLightCanEat);
    s.Go_LightCanEat();
    ASSERT_TRUE(s.isLightCanEat);
    static_cast<IOnGameLost&>(s).Do(3);
    EXPECT_FALSE(s.isLightCanEat);
    s.Off_LightCanEat(); // a second switch-off returns nothing twice
    EXPECT_EQ(Get<Groundwork::EffectManager>("Services")->CanEat_Factory->pool()->NumActive(), 0);
}

} // namespace
} // namespace leveltest
