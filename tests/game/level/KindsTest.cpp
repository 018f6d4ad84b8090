// The subject kinds from their shipped templates: sizes and settings when created, every kind's Del
// result and destruction delay, the side test of balls and bottles, and the obstacles.
#include "LevelTestSupport.h"

#include "framework/core/Rand.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Effects.h"
#include "platform/render/MeshRenderer.h"

#include <cmath>

namespace leveltest {
namespace {

// Loads a single subject under the fixed name It, next to the shared debris, so that the helpers
// and tests can address every kind by the same path.
class KindsTest : public LevelTest {
protected:
    // The debris and one instance of the template at pos, named "It".
    void LoadKind(const std::string& tmpl, Vector3 pos = {0, 0, 3}) {
        // The debris comes along because some kinds break into it when deleted, and the tests look
        // for it under Breaks.
        Load(json::array({{{"template", "level/breaks"}},
                          {{"name", "It"}, {"template", tmpl}, {"pos", {pos.x, pos.y, pos.z}}}}));
    }
    // Asks for the base type, so the same call serves whichever subject class the template
    // carries.
    Subject& It() const { return *Get<Subject>("It"); }
    bool Alive() const { return Find("It") != nullptr; }
    bool Shown(const std::string& path) const {
        eng::GameObject* go = Find(path);
        return go != nullptr;
    }
    eng::GameObject* Debris(const std::string& name) const {
        for (eng::Transform* t : Find("Breaks")->transform().children())
            if (t->gameObject().name() == name) return &t->gameObject();
        return nullptr;
    }
    // Frames until the subject's object is gone, or -1 within maxSeconds.
    float SecondsUntilGone(float maxSeconds) {
        // Checks before it steps, so an object that is already gone gives 0. A limit of 5.5
        // seconds allows 330 frames, each counted as a sixtieth of a second. The -1 on a timeout
        // lies outside the tolerance of any expected delay, so the comparison then fails.
        for (int i = 0; i <= static_cast<int>(maxSeconds * 60); ++i) {
            if (!Alive()) return static_cast<float>(i) / 60.0f;
            Frames(1);
        }
        return -1;
    }
};

// Reads each kind straight after loading, before any frame is stepped by the test, so the values
// are those set during creation. Most sizes are a base number times 1.25, for example 0.6 * 1.25 =
// 0.75 for the cone; the car and the house give the final number.
TEST_F(KindsTest, SizesAndSettingsWhenCreated) {
    struct Case {
        const char* tmpl;
        float scaleSize;
        float pawerJump;
        float widthLight;
    } cases[] = {
        {"level/cone", 0.6f * 1.25f, 1, 1},      {"level/crate", 0.7f * 1.25f, 1, 1},
        {"level/car", 3.75f, 1, 1},              {"level/house", 7.5f, 1, 1.5f},
        {"level/bin", 0.9f * 1.25f, 1, 1},       {"level/ball", 0.4f * 1.25f, 0.5f, 1},
        {"level/bottle", 0.36f * 1.25f, 0.5f, 1}, {"level/cola", 0.2f * 1.25f, 0.5f, 1},
        {"level/hydrant", 0.7f * 1.25f, 1, 1},   {"level/paste", 0.32f * 1.25f, 0.5f, 1},
        {"level/tire_pile", 0.9f * 1.25f, 1, 1}, {"level/tomato", 0.16f * 1.25f, 0.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        engine->world().UnloadActiveScene();
        LoadKind(c.tmpl);
        EXPECT_FLOAT_EQ(It().scaleSize, c.scaleSize);
        EXPECT_EQ(It().koff_pawerJump, c.pawerJump);
        EXPECT_EQ(It().koff_width_LightCanEat, c.widthLight);
        EXPECT_NE(It()._renderer.get(), nullptr);
        // The previous scene was unloaded in this pass, so a count of 1 also shows that its
        // subject did not stay registered.
        EXPECT_EQ(Manager().countSubjectS, 1) << "registered when created";
    }
}

// The choice is random, so the test does not ask which paint was taken, only that it is the same
// material object as one of the four in the list.
TEST_F(KindsTest, CarsAndHousesTakeARandomPaintOfTheirList) {
    for (const char* tmpl : {"level/car", "level/house"}) {
        SCOPED_TRACE(tmpl);
        engine->world().UnloadActiveScene();
        LoadKind(tmpl);
        // The list belongs to the concrete class and not to Subject, so each template needs its
        // own typed lookup.
        const auto& list = tmpl == std::string("level/car") ? Get<SubjectCar>("It")->materialS
                                                             : Get<SubjectHouse>("It")->materialS;
        ASSERT_EQ(list.size(), 4u);
        const eng::MaterialPtr used = It()._renderer->sharedMaterial();
        bool fromList = false;
        for (const auto& m : list) fromList |= m.ptr() == used;
        EXPECT_TRUE(fromList);
    }
}

// Loads two copies and compares them with each other, since the angle itself is random and has no
// expected value.
TEST_F(KindsTest, RandomYawOfBottlesTyrePilesAndTheColaFizz) {
    // Each kind turns what it turns about the vertical only, by an angle that differs between copies.
    struct Case {
        const char* tmpl;
        const char* turned;
    } cases[] = {{"level/bottle", "It"}, {"level/tire_pile", "It"}, {"level/cola", "It/Fizz"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tmpl);
        engine->world().UnloadActiveScene();
        Load(json::array({{{"template", "level/breaks"}},
                          {{"name", "It"}, {"template", c.tmpl}},
                          {{"name", "Other"}, {"template", c.tmpl}, {"pos", {3, 0, 0}}}}));
        // Skips the two letters of It and keeps the rest of the path, so It/Fizz becomes
        // Other/Fizz and It becomes Other.
        const std::string other = std::string("Other") + (c.turned + 2);
        const eng::Quaternion a = Find(c.turned)->transform().localRotation();
        const eng::Quaternion b = Find(other)->transform().localRotation();
        // A turn about the vertical leaves the up vector where it was; any tilt would move it.
        EXPECT_NEAR((a * Vector3::up() - Vector3::up()).magnitude(), 0, 1e-4f);
        EXPECT_GT((a * Vector3::forward() - b * Vector3::forward()).magnitude(), 1e-3f);
    }
}

// One row of the deletion table: where the subject stands sideways, how Del is called, what it
// returns, and after how many seconds the object is gone.
struct DelCase {
    const char* name;
    const char* tmpl;
    float x;
    bool needBoom;
    bool result;
    float delay;
};

class KindDelTest : public KindsTest, public ::testing::WithParamInterface<DelCase> {};

// Del changes the state flags at once, while the object itself may live on for its delay. A second
// call in that time must return false, even for the kinds whose first call returned true.
TEST_P(KindDelTest, ResultAndDestructionDelay) {
    const DelCase& c = GetParam();
    LoadKind(c.tmpl, {c.x, 0, 3});
    Subject& s = It();
    EXPECT_EQ(s.Del(c.needBoom), c.result);
    EXPECT_TRUE(s.isDel);
    EXPECT_FALSE(s.isMeCanEat);
    EXPECT_FALSE(s.isLightCanEat);
    EXPECT_FALSE(s.Del(c.needBoom)) << "a second Del finds it deleted";
    // Waits half a second beyond the expected delay, so a late removal is measured and reported
    // instead of running into the timeout.
    const float gone = SecondsUntilGone(c.delay + 0.5f);
    // The tolerance is two and a half frames, as the removal can only be seen on a whole frame.
    EXPECT_NEAR(gone, c.delay, 2.5f / 60.0f);
}

// The blob's half-width is 1 here, so balls and bottles try both sides of that limit: x = 1 still
// counts as eaten, -1.01 does not. For them the side also sets the delay: an eaten ball goes at
// once and an eaten bottle after 2 seconds, but a missed one of either kind stays for 5.
INSTANTIATE_TEST_SUITE_P(
    Kinds, KindDelTest,
    ::testing::Values(DelCase{"Standart", "level/cone", 0, true, true, 0},
                      DelCase{"StandartRunOver", "level/cone", 0, false, true, 0},
                      DelCase{"Car", "level/car", 0, true, true, 0}, DelCase{"CarRunOver", "level/car", 0, false, true, 0},
                      DelCase{"House", "level/house", 0, false, true, 0}, DelCase{"Bin", "level/bin", 0, true, true, 5},
                      DelCase{"BallInside", "level/ball", 0.5f, true, true, 0},
                      DelCase{"BallAtTheEdge", "level/ball", 1, true, true, 0},
                      DelCase{"BallOutsideLeft", "level/ball", -1.01f, true, false, 5},
                      DelCase{"BallOutsideRight", "level/ball", 1.5f, true, false, 5},
                      DelCase{"BottleInside", "level/bottle", -0.9f, true, true, 2},
                      DelCase{"BottleOutside", "level/bottle", 2, true, false, 5},
                      DelCase{"Cola", "level/cola", 0, true, true, 1}, DelCase{"Hydrant", "level/hydrant", 1, true, true, 1},
                      DelCase{"Paste", "level/paste", 0, true, true, 1},
                      DelCase{"TirePile", "level/tire_pile", 0, true, true, 5},
                      DelCase{"Tomato", "level/tomato", 0, true, true, 1}),
    [](const ::testing::TestParamInfo<DelCase>& info) { return std::string(info.param.name); });

// Del removes the cone in both cases; only needBoom decides whether an effect is taken from the
// pool. The scene is new in each pass, so the active count starts without effects of the previous
// one.
TEST_F(KindsTest, StandartShowsMagicOnlyWhenEaten) {
    for (bool needBoom : {true, false}) {
        SCOPED_TRACE(needBoom);
        engine->world().UnloadActiveScene();
        LoadKind("level/cone");
        auto* effects = Get<Groundwork::EffectManager>("Services");
        It().Del(needBoom);
        EXPECT_EQ(effects->Magic_Factory->pool()->NumActive(), needBoom ? 1 : 0);
    }
}

// A car deleted without needBoom leaves no wreck, while a house shows its debris either way. Where
// debris appears, it must stand at the subject's place and wear its paint.
TEST_F(KindsTest, CarBreaksIntoItsWreckOnlyWhenEatenAndTheHouseAlways) {
    struct Case {
        const char* tmpl;
        const char* debris;
        bool needBoom;
        bool shown;
    } cases[] = {{"level/car", "Car", true, true},
                 {"level/car", "Car", false, false},
                 {"level/house", "House", true, true},
                 {"level/house", "House", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tmpl << " needBoom " << c.needBoom);
        engine->world().UnloadActiveScene();
        LoadKind(c.tmpl, {2, 0, 7});
        // Taken before Del, because a car or house is destroyed without delay and its renderer
        // cannot be asked afterwards. Holding the pointer keeps the material alive for the
        // comparison.
        const eng::MaterialPtr paint = It()._renderer->instanceMaterial();
        ASSERT_FALSE(Debris(c.debris)->activeSelf());
        It().Del(c.needBoom);
        eng::GameObject* debris = Debris(c.debris);
        EXPECT_EQ(debris->activeSelf(), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(debris->transform().position(), Vector3(2, 0, 7));
        // The debris wears the subject's own paint.
        auto* r = c.debris == std::string("Car") ? static_cast<eng::Renderer*>(Get<eng::SkinnedMeshRenderer>("Breaks/Car/Body"))
                                                 : Get<eng::Renderer>("Breaks/House/WallFront");
        EXPECT_EQ(r->sharedMaterial(), paint);
    }
}

// A bin starts as a kinematic trigger. On deletion it becomes a solid, moving body on the loose
// layer, and all three changes have to be made together for it to tumble as debris.
TEST_F(KindsTest, LooseBodiesLeaveTheTriggerAndGoToTheLooseLayer) {
    LoadKind("level/bin");
    auto* rb = Get<eng::Rigidbody>("It");
    auto* col = Get<eng::Collider>("It");
    ASSERT_TRUE(rb->isKinematic);
    ASSERT_TRUE(col->isTrigger);
    It().Del(true);
    EXPECT_FALSE(rb->isKinematic);
    EXPECT_FALSE(col->isTrigger);
    EXPECT_EQ(Find("It")->layer(), kLayerLoose);
    const float z0 = It().transform().position().z;
    Seconds(0.3f);
    // The blob is at the origin and the bin at z = 3, so a growing z means it moves away from the
    // blob.
    EXPECT_GT(It().transform().position().z, z0) << "pushed away from the blob";
}

// Unlike the bin, the pile stays a trigger itself; only its four tyres become solid, free bodies
// on the loose layer.
TEST_F(KindsTest, TyresScatterAndThePileKeepsItsTrigger) {
    LoadKind("level/tire_pile");
    It().Del(true);
    for (const char* t : {"It/Tyre0", "It/Tyre1", "It/Tyre2", "It/Tyre3"}) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(Get<eng::Rigidbody>(t)->isKinematic);
        EXPECT_FALSE(Get<eng::Collider>(t)->isTrigger);
        EXPECT_EQ(Find(t)->layer(), kLayerLoose);
    }
    EXPECT_TRUE(Get<eng::Collider>("It")->isTrigger);
}

// At 1.5 to either side the ball lies outside the blob's width, so Del returns false and the ball
// itself is knocked away, with no Ball debris in its place.
TEST_F(KindsTest, GrazedBallFliesOffToItsSideAndIsNotEaten) {
    for (float x : {-1.5f, 1.5f}) {
        SCOPED_TRACE(x);
        engine->world().UnloadActiveScene();
        LoadKind("level/ball", {x, 0, 3});
        auto* breaks = Debris("Ball");
        EXPECT_FALSE(It().Del(true));
        EXPECT_FALSE(breaks->activeSelf()) << "no debris for a grazed ball";
        EXPECT_FALSE(Get<eng::Rigidbody>("It")->isKinematic);
        Seconds(0.2f);
        const Vector3 p = It().transform().position();
        // Multiplying by x folds both sides into one check. For x = -1.5, a ball that moved to
        // -1.6 gives 2.4 against 2.25, while one that moved inward or across would give less.
        EXPECT_GT(p.x * x, x * x) << "further out on its own side";
        EXPECT_GT(p.z, 3.0f);
    }
}

// The limit is the body's ScaleX and is inclusive: at 1.5 a ball at x = 1.5 is eaten and one at
// 1.51 is not; at 0.5 the limit shrinks to match.
TEST_F(KindsTest, TheSideTestScalesWithTheBodyWidth) {
    struct Case {
        float scaleX;
        float x;
        bool eaten;
    } cases[] = {{1.5f, 1.5f, true}, {1.5f, 1.51f, false}, {0.5f, 0.5f, true}, {0.5f, 0.6f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ScaleX " << c.scaleX << " x " << c.x);
        engine->world().UnloadActiveScene();
        LoadKind("level/ball", {c.x, 0, 3});
        // Set after loading and before Del, which reads the width at the moment of the call.
        Morf().ScaleX = c.scaleX;
        EXPECT_EQ(It().Del(true), c.eaten);
    }
}

// The part of the offset along forward is removed and the length of the rest is the distance,
// without a sign. A point at (3, 0, 3) on a diagonal forward gives 0. In the last case the offset
// is (0, 2, 5); dropping the 5 along z leaves 2, so height counts as well.
TEST(SideTest, LateralDistanceIsMeasuredAcrossTheBlobsForward) {
    struct Case {
        Vector3 p, P, forward;
        float lateral;
    } cases[] = {{{1, 0, 5}, {0, 0, 0}, {0, 0, 1}, 1},
                 {{-2, 0, -3}, {0, 0, 0}, {0, 0, 1}, 2},
                 {{3, 0, 3}, {0, 0, 0}, {0.70710678f, 0, 0.70710678f}, 0},
                 {{1, 2, 5}, {1, 0, 0}, {0, 0, 1}, 2}};
    for (const Case& c : cases) EXPECT_NEAR(SideTest::LateralDistance(c.p, c.P, c.forward), c.lateral, 1e-5f);
    EXPECT_TRUE(SideTest::Inside(1.0f, 1.0f));
    EXPECT_FALSE(SideTest::Inside(1.0001f, 1.0f));
}

// Runs four kinds one after another, each in a fresh scene. Each wait is long enough for that
// kind's tweens to end, so the checks see the final shape and not a frame on the way.
TEST_F(KindsTest, AnimatedKindsPlayTheirEffectAndShapeTweens) {
    LoadKind("level/tomato");
    auto* tomato = Get<Subject_Tomato>("It");
    ASSERT_FALSE(tomato->smjtka->activeSelf());
    tomato->Del(true);
    EXPECT_TRUE(tomato->smjtka->activeSelf());
    EXPECT_TRUE(tomato->particleSystem_effect->isPlaying());
    Seconds(0.4f);
    EXPECT_NEAR(tomato->transform_mesh->localScale().z, 0.1f, 1e-4f);
    EXPECT_NEAR(tomato->transform_mesh->localPosition().y, 0, 1e-4f);

    engine->world().UnloadActiveScene();
    LoadKind("level/hydrant", {-1, 0, 3});
    auto* hydrant = Get<Subject_Hydrant>("It");
    hydrant->Del(true);
    Seconds(0.4f);
    const Vector3 fall = hydrant->meshFall->localEulerAngles();
    EXPECT_NEAR(fall.x, 90, 0.5f);
    // The fallen part shifts along the unit vector from the blob to the hydrant: for (-1, 0, 3)
    // the length is the root of 10, so x ends near -0.316.
    EXPECT_NEAR(hydrant->meshFall->localPosition().x, Vector3(-1, 0, 3).normalized().x, 1e-3f);

    engine->world().UnloadActiveScene();
    LoadKind("level/paste");
    auto* paste = Get<Subject_Pasta>("It");
    paste->Del(true);
    // The paste gets a longer wait than the other three before its cap and tube are checked.
    Seconds(0.7f);
    EXPECT_NEAR(paste->transform_Cap->localPosition().x, 2, 1e-3f);
    EXPECT_NEAR(paste->transform_Tube->localScale().z, 0.2f, 1e-4f);

    engine->world().UnloadActiveScene();
    LoadKind("level/cola");
    auto* cola = Get<Subject_Cola>("It");
    cola->Del(true);
    Seconds(0.4f);
    EXPECT_NEAR(cola->transform_mesh1->localScale().y, 0.1f, 1e-4f);
}

// ---- obstacles ----

TEST_F(KindsTest, ObstacleBreaksOnlyUnderABigEnoughBlob) {
    struct Case {
        float S;
        bool result;
        bool debris;
    } cases[] = {{3.99f, false, false}, {4, true, true}, {15.99f, true, true}, {16, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.S);
        engine->world().UnloadActiveScene();
        Load(json::array({{{"template", "level/breaks"}}, {{"name", "Lamp"}, {"template", "level/lamp"}, {"pos", {3, 0, 9}}}}));
        // The blob's size has to be set before Del, which decides by comparing it with the
        // obstacle's own size.
        Player().sizePlayer = c.S;
        auto* lamp = Get<ObjSubject_Std>("Lamp");
        ASSERT_EQ(lamp->scaleSize, 4);
        EXPECT_EQ(lamp->Del(), c.result);
        EXPECT_EQ(Debris("Lamp0")->activeSelf(), c.debris);
        // Gives the destruction one frame to take effect before the lookup by name.
        Frames(1);
        EXPECT_EQ(Find("Lamp") == nullptr, c.result) << "destroyed exactly when broken";
    }
}

} // namespace
} // namespace leveltest
