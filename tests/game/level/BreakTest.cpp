// Debris: the manager's type table and lamp ring, the plain and ball debris, the house's hide timer,
// the lamp's bend table and the car wreck's crushed bones and flying wheels.
#include "LevelTestSupport.h"

#include "platform/physics/Rigidbody.h"
#include "platform/render/Effects.h"
#include "platform/render/MeshRenderer.h"

#include <cmath>

namespace leveltest {
namespace {

using TypeBreak = BreakManager::TypeBreak;

// Debris that records what it was asked to do.
class ProbeBreak : public BreakOne {
public:
    int calls = 0;
    eng::GameObject* source = nullptr;
    eng::MaterialPtr material;
    // Each call overwrites source and material while calls keeps adding up, so a test compares the
    // count before and after and reads the arguments of the latest call only.
    void Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr m) override {
        ++calls;
        source = gameObject_Oreg;
        material = std::move(m);
    }
};

// Fixture for debris tests. LoadShipped or a hand-made Load builds the scene first; Breaks, Debris
// and Source then work on that scene and hold nothing between calls.
class BreakTest : public LevelTest {
protected:
    // Scenes here are JSON, so a component is built from its type string. The name has to be
    // registered before a Load that mentions ProbeBreak.
    BreakTest() { eng::ComponentRegistry::Global().Register<ProbeBreak>("ProbeBreak"); }
    // Puts the breaks template first and any extra objects after it, then loads them all as one
    // scene.
    void LoadShipped(json extra = json::array()) {
        json objects = json::array({{{"template", "level/breaks"}}});
        for (auto& o : extra) objects.push_back(o);
        Load(std::move(objects));
    }
    BreakManager& Breaks() const { return *Get<BreakManager>("Breaks"); }
    // Looks only at the direct children of Breaks and returns the first with that name, or null.
    // It walks the transforms, so debris that is still switched off is found too. A scene with
    // Breaks must be loaded first.
    eng::GameObject* Debris(const std::string& name) const {
        for (eng::Transform* t : Find("Breaks")->transform().children())
            if (t->gameObject().name() == name) return &t->gameObject();
        return nullptr;
    }
    // A plain source object at pos, turned by yaw.
    eng::GameObject* Source(const std::string& name, Vector3 pos, float yaw = 0) {
        eng::GameObject* go = engine->world().activeScene().CreateGameObject(name);
        go->transform().SetPosition(pos);
        go->transform().SetRotation(eng::Quaternion::Euler(0, yaw, 0));
        // The pose is set before the lifecycle starts, so the object is already in place when its
        // start-up runs.
        engine->world().StartLifecycle({go});
        return go;
    }
};

// Builds a manager whose every slot points at a separate probe, so a wrong entry in the type table
// shows up as a call on the wrong child. Ball and bottle debris must get a null material even
// though paint is passed in.
TEST_F(BreakTest, EachTypePicksItsDebrisAndOnlyBallsAndBottlesLoseTheMaterial) {
    json fields = {{"type", "BreakManager"}};
    for (const char* f : {"break_ball_1", "break_bottle_1", "break_car_1", "break_car_2", "break_car_3", "break_car_4",
                          "break_car_5", "break_house_1", "break_house_2", "break_house_3", "break_house_4",
                          "break_obj_TraficLight"})
        fields[f] = std::string("B/") + f;
    // The lamp slot is a list, unlike the other break_ fields, so it gets an array here and its
    // probe is added by hand below under the name lamp.
    fields["break_obj_Lamp"] = {"B/lamp"};
    json children = json::array();
    // One probe child per single slot, named after its field so that the path B/ plus the field
    // name resolves. The prefix test leaves out the type entry.
    for (auto& [k, v] : fields.items())
        if (k.rfind("break_", 0) == 0 && k != "break_obj_Lamp")
            children.push_back({{"name", k}, {"components", {{{"type", "ProbeBreak"}}}}});
    children.push_back({{"name", "lamp"}, {"components", {{{"type", "ProbeBreak"}}}}});
    Load(json::array({{{"name", "B"}, {"components", {fields}}, {"children", children}}}));
    auto& m = *Get<BreakManager>("B");
    eng::GameObject* src = Source("Src", {1, 0, 2});
    auto paint = std::make_shared<eng::Material>();
    struct Case {
        TypeBreak type;
        const char* debris;
        bool keepsMaterial;
    } cases[] = {{TypeBreak::ball_1, "break_ball_1", false},   {TypeBreak::bottle_1, "break_bottle_1", false},
                 {TypeBreak::car_1, "break_car_1", true},      {TypeBreak::car_5, "break_car_5", true},
                 {TypeBreak::house_1, "break_house_1", true},  {TypeBreak::house_4, "break_house_4", true},
                 {TypeBreak::obj_Lamp, "lamp", true},          {TypeBreak::obj_TraficLight, "break_obj_TraficLight", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.debris);
        auto* probe = Get<ProbeBreak>(std::string("B/") + c.debris);
        // The count is compared with its earlier value, so the check asks for exactly one new call
        // and not for a total.
        const int before = probe->calls;
        m.Creat_break(c.type, src, paint);
        EXPECT_EQ(probe->calls, before + 1);
        EXPECT_EQ(probe->source, src);
        // Paint is never null here, so a null in the probe means the manager dropped it for this
        // type.
        EXPECT_EQ(probe->material, c.keepsMaterial ? paint : nullptr);
    }
    int total = 0;
    // Summed over all the children, so a stray call to any probe would show, not just one to an
    // expected slot.
    for (eng::Transform* t : Find("B")->transform().children()) total += t->gameObject().GetComponent<ProbeBreak>()->calls;
    m.Creat_break(static_cast<TypeBreak>(999), src, paint);
    m.Creat_break(static_cast<TypeBreak>(0), src, paint);
    int after = 0;
    for (eng::Transform* t : Find("B")->transform().children()) after += t->gameObject().GetComponent<ProbeBreak>()->calls;
    EXPECT_EQ(after, total) << "values outside the table break nothing";
}

// With two lamps the index starts at 0, is used, then moves on and wraps: the breaks use L0, L1
// and L0 again, leaving the index at 1, 0 and 1. The third break therefore moves the lamp that
// fell first.
TEST_F(BreakTest, LampsCycleThroughTheRingAndTheOldestIsReused) {
    Load(json::array({{{"name", "B"},
                       {"components", {{{"type", "BreakManager"}, {"break_obj_Lamp", {"B/L0", "B/L1"}}}}},
                       {"children", {{{"name", "L0"}, {"template", "level/break_lamp"}},
                                     {{"name", "L1"}, {"template", "level/break_lamp"}}}}}}));
    auto& m = *Get<BreakManager>("B");
    eng::Transform& l0 = *Find("B")->transform().children()[0];
    eng::Transform& l1 = *Find("B")->transform().children()[1];
    const Vector3 at[] = {{1, 0, 10}, {-1, 0, 20}, {2, 0, 30}};
    // The index after each break, which names the lamp the next break will take, not the one just
    // used.
    const int next[] = {1, 0, 1};
    const eng::Transform* used[] = {&l0, &l1, &l0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        m.Creat_break(TypeBreak::obj_Lamp, Source("Src" + std::to_string(i), at[i]), nullptr);
        EXPECT_EQ(m.n_break_obj_Lamp, next[i]);
        EXPECT_EQ(used[i]->position(), at[i]);
        EXPECT_TRUE(used[i]->gameObject().activeSelf());
    }
    // L1 was used by the second break only, so the third must leave it at z = 20.
    EXPECT_EQ(l1.position(), at[1]) << "the second lamp still lies where it fell";
}

// With no lamps in the list, a lamp break must neither pick an element nor move the index on; it
// stays at 0.
TEST_F(BreakTest, AnEmptyLampRingBreaksNothing) {
    Load(json::array({{{"name", "B"}, {"components", {{{"type", "BreakManager"}}}}}}));
    auto& m = *Get<BreakManager>("B");
    m.Creat_break(TypeBreak::obj_Lamp, Source("Src", {}), nullptr);
    EXPECT_EQ(m.n_break_obj_Lamp, 0);
}

// Each row includes its lower bound: 4.99 still bends about right by -90, while 5 already bends
// about forward. The axis alternates from row to row and the sign flips at 95. The last row runs
// from 185 up to 359.9, and 0 belongs to the first row.
TEST(LampBend, YawTableRowsStartAtTheirLowerBound) {
    const Vector3 right = Vector3::right(), forward = Vector3::forward();
    struct Case {
        float yaw;
        Vector3 axis;
        float topAngle;
    } cases[] = {{0, right, -90},      {4.99f, right, -90},   {5, forward, -90},  {94.99f, forward, -90},
                 {95, right, 90},      {184.99f, right, 90}, {185, forward, 90}, {359.9f, forward, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        const Break_objLamp::Bend b = Break_objLamp::BendFor(c.yaw);
        const eng::Quaternion top = eng::Quaternion::AngleAxis(c.topAngle, c.axis);
        // The bottom half turns about the same axis by the opposite angle, so one signed number
        // per row describes both halves.
        const eng::Quaternion bottom = eng::Quaternion::AngleAxis(-c.topAngle, c.axis);
        EXPECT_NEAR(eng::Quaternion::Angle(b.top, top), 0, 1e-3f);
        EXPECT_NEAR(eng::Quaternion::Angle(b.bottom, bottom), 0, 1e-3f);
    }
}

// Takes one yaw from each row of the bend table. Three of them sit exactly on a lower bound, so a
// shifted comparison would choose another bend and fail.
TEST_F(BreakTest, LampBendsByTheSourcesYawOverSevenTenths) {
    for (float yaw : {5.0f, 95.0f, 185.0f, 300.0f}) {
        SCOPED_TRACE(yaw);
        // The engine outlives each pass of the loop, so the old scene is dropped first. The fresh
        // one starts its lamp ring at the beginning, which is why Lamp0 is the lamp used every
        // time.
        engine->world().UnloadActiveScene();
        LoadShipped();
        Breaks().Creat_break(TypeBreak::obj_Lamp, Source("Src", {0, 0, 4}, yaw), nullptr);
        auto* lamp = Debris("Lamp0")->GetComponent<Break_objLamp>();
        const Break_objLamp::Bend want = Break_objLamp::BendFor(yaw);
        // Half of the 0.7 seconds, when the top must still be clearly short of its target.
        Seconds(0.35f);
        EXPECT_GT(eng::Quaternion::Angle(lamp->transform_top->localRotation(), want.top), 1.0f) << "still bending";
        // Brings the total to 0.75 seconds, just past the end of the bend.
        Seconds(0.4f);
        EXPECT_NEAR(eng::Quaternion::Angle(lamp->transform_top->localRotation(), want.top), 0, 0.1f);
        EXPECT_NEAR(eng::Quaternion::Angle(lamp->transform_bottom->localRotation(), want.bottom), 0, 0.1f);
        // The lamp's root copies the source's yaw. The bend is applied to the local rotations of
        // the two halves, so it must not disturb the root.
        EXPECT_NEAR(eng::Quaternion::Angle(lamp->transform().rotation(), eng::Quaternion::Euler(0, yaw, 0)), 0, 0.1f);
    }
}

// Breaks a bottle and then a ball from the same source, turned by 40 degrees. The bottle copies
// that rotation, so the angle between them is 0; the ball takes only the position, so the full 40
// degrees remain.
TEST_F(BreakTest, PlainDebrisTakesThePlaceAndTheBallKeepsItsOwnRotation) {
    LoadShipped();
    eng::GameObject* src = Source("Src", {2, 0, 6}, 40);
    for (TypeBreak t : {TypeBreak::bottle_1, TypeBreak::ball_1}) {
        SCOPED_TRACE(static_cast<int>(t));
        const bool ball = t == TypeBreak::ball_1;
        eng::GameObject* debris = Debris(ball ? "Ball" : "Bottle");
        // Debris waits switched off, and this check makes sure the later activeSelf result comes
        // from the break itself.
        ASSERT_FALSE(debris->activeSelf());
        Breaks().Creat_break(t, src, nullptr);
        EXPECT_TRUE(debris->activeSelf());
        EXPECT_EQ(debris->transform().position(), Vector3(2, 0, 6));
        const float turned = eng::Quaternion::Angle(debris->transform().rotation(), src->transform().rotation());
        EXPECT_NEAR(turned, ball ? 40.0f : 0.0f, 0.01f);
        for (eng::Rigidbody* rb : debris->GetComponentsInChildren<eng::Rigidbody>()) {
            // Pieces must be free to fall, yet still be at their local origin, since no frame has
            // run since the break.
            EXPECT_FALSE(rb->isKinematic);
            EXPECT_EQ(rb->transform().localPosition(), Vector3::zero());
        }
    }
    // Pieces fall, and a second break puts them back at their slots.
    eng::GameObject* bottle = Debris("Bottle");
    Seconds(0.5f);
    auto* shard = bottle->GetComponentInChildren<eng::Rigidbody>();
    EXPECT_NE(shard->transform().localPosition(), Vector3::zero());
    // The bottle is still active and its pieces are falling. A second break has to reset both
    // place and speed, or the shards would start the new fall with the old motion.
    Breaks().Creat_break(TypeBreak::bottle_1, Source("Src2", {0, 0, 9}), nullptr);
    EXPECT_EQ(shard->transform().localPosition(), Vector3::zero());
    EXPECT_EQ(shard->velocity(), Vector3::zero());
}

// The second break comes at 1.0 s and restarts the two-second timer. At 2.5 s the house is still
// there, although a timer from the first break would have ended at 2.0 s. Another 0.55 s makes
// 2.05 s since the second break, and the house is gone.
TEST_F(BreakTest, HouseHidesTwoSecondsOfRealTimeAfterTheLatestBreak) {
    LoadShipped();
    auto paint = std::make_shared<eng::Material>();
    eng::GameObject* house = Debris("House");
    auto* wall = house->transform().Find("WallFront");
    // Taken before any break, as the reference for the wall's slot in the intact house.
    const Vector3 built = wall->localPosition();
    Breaks().Creat_break(TypeBreak::house_1, Source("A", {0, 0, 10}), paint);
    EXPECT_TRUE(house->activeSelf());
    EXPECT_EQ(wall->gameObject().layer(), kLayerLoose);
    EXPECT_EQ(wall->gameObject().GetComponent<eng::Renderer>()->sharedMaterial(), paint);
    Seconds(1.0f);
    EXPECT_NE(wall->localPosition(), built) << "the pieces fall";
    // A different house type, but the shipped scene answers it with the same House object, so this
    // restarts the debris already lying there and moves it.
    Breaks().Creat_break(TypeBreak::house_2, Source("B", {3, 0, 30}), paint);
    EXPECT_EQ(wall->localPosition(), built);
    EXPECT_EQ(house->transform().position(), Vector3(3, 0, 30));
    Seconds(1.5f); // 2.5 s after the first break, 1.5 s after the second
    EXPECT_TRUE(house->activeSelf());
    // With the time scale at 0, a timer on scaled time would stop at 1.5 s and the house would
    // never hide.
    SetTimeScale(0); // real time goes on
    Seconds(0.55f);
    EXPECT_FALSE(house->activeSelf());
}

// A null material means leave the pieces as they are. It must not be assigned, or the wall would
// lose the material it was built with.
TEST_F(BreakTest, HouseWithoutAMaterialKeepsItsPaint) {
    LoadShipped();
    eng::GameObject* house = Debris("House");
    auto* r = house->transform().Find("WallFront")->gameObject().GetComponent<eng::Renderer>();
    const eng::MaterialPtr built = r->sharedMaterial();
    Breaks().Creat_break(TypeBreak::house_1, Source("A", {0, 0, 10}), nullptr);
    EXPECT_EQ(r->sharedMaterial(), built);
}

// The result lists indices from nearest to farthest, and ties go to the lower index. For distances
// 2, 1, 2, 1, 2 the two ones give 1 and 3, then the first of the twos gives 0. Places that cannot
// be filled hold -1, so two distances give 1, 0, -1.
TEST(CarWreck, NearestThreeKeepsTheEarlierOfEqualDistances) {
    struct Case {
        std::vector<float> dist;
        std::array<int, 3> want;
    } cases[] = {{{5, 4, 3, 2, 1}, {4, 3, 2}},
                 {{1, 2, 3, 4, 5}, {0, 1, 2}},
                 {{2, 1, 2, 1, 2}, {1, 3, 0}},
                 {{7, 7, 7, 7}, {0, 1, 2}},
                 {{3, 1}, {1, 0, -1}},
                 {{}, {-1, -1, -1}}};
    for (const Case& c : cases) EXPECT_EQ(Break_car_1::NearestThree(c.dist), c.want);
}

// Loads the shipped debris and looks up its car wreck before each test. Its paint is a material of
// its own, so finding it on the body proves that the break handed it over.
class WreckTest : public BreakTest {
protected:
    void SetUp() override {
        LoadShipped();
        wreck = Debris("Car")->GetComponent<Break_car_1>();
        paint = std::make_shared<eng::Material>();
        paint->SetColor(eng::Color(0.2f, 0.4f, 1, 1));
    }
    Break_car_1* wreck = nullptr;
    eng::MaterialPtr paint;
};

// The nearest bone is squeezed to 0.3 of its height, the next two to 0.6, and the others stay at
// 1. The car drives away from the blob, so its back, bones 0 to 2, takes the damage.
TEST_F(WreckTest, TheThreeBonesNearestTheBlobsFrontAreCrushed) {
    ASSERT_GE(wreck->KostiS.size(), 3u);
    // The blob at the origin, its front at z = 1; the car ahead at z = 5 facing +z: the back bones
    // are nearest.
    Breaks().Creat_break(TypeBreak::car_1, Source("Car", {0, 0, 5}), paint);
    // The loops below index want and the cached rotations up to 4, so the count has to be exactly
    // five before they run.
    ASSERT_EQ(wreck->KostiS.size(), 5u);
    const float want[] = {0.3f, 0.6f, 0.6f, 1, 1};
    for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(wreck->KostiS[i]->localScale().y, want[i]) << "bone " << i;
    EXPECT_EQ(wreck->MainMesh->sharedMaterial(), paint);
    EXPECT_TRUE(wreck->gameObject().activeSelf());
    // Without this check, an empty list would let the loop over the effects pass without testing
    // anything.
    ASSERT_FALSE(wreck->particleSystem_effect.empty());
    for (const auto& ps : wreck->particleSystem_effect) EXPECT_TRUE(ps->isPlaying());
    // Every bone is tilted off its built rotation by at most 10 degrees a side.
    for (size_t i = 0; i < 5; ++i) {
        // Angle gives the combined turn away from the built rotation. Tilts on several axes add up
        // to more than any single one, which is why the bound is above 10.
        const float tilt = eng::Quaternion::Angle(wreck->KostiS[i]->localRotation(), wreck->cashKostiS_rot[i]);
        EXPECT_LE(tilt, 17.5f);
    }
}

// Follows one break for a second. The main bone starts at the source's place, z = 5, and ends 3
// further on and 0.5 lower, at (0, -0.5, 8).
TEST_F(WreckTest, BodySlidesAwayAndSinksTheWheelsFlyOffAndTheWreckTurns) {
    Breaks().Creat_break(TypeBreak::car_1, Source("Car", {0, 0, 5}), paint);
    std::vector<Vector3> start;
    // Read straight after the break, which has put the wheels back in their slots, and before any
    // frame has moved them.
    for (const auto& w : wreck->shiniS) start.push_back(w->position());
    Seconds(1.0f);
    EXPECT_NEAR(Vector3::Distance(wreck->MainKost->position(), Vector3(0, -0.5f, 8)), 0, 1e-3f);
    for (size_t i = 0; i < start.size(); ++i) {
        SCOPED_TRACE(i);
        // The wreck turns under them in their first frames, so the flight is 8 within a little.
        EXPECT_NEAR(Vector3::Distance(wreck->shiniS[i]->position(), start[i]), 8, 0.1f);
        // Away from both the blob and the wreck's centre.
        EXPECT_GT(wreck->shiniS[i]->position().z, start[i].z);
    }
    // The blob's front is not to the right of the wreck: it turns by +30 degrees.
    EXPECT_NEAR(wreck->transform().eulerAngles().y, 30, 0.1f);
}

// Mirrors the turn checked in the test above: with the blob at x = 3 the wreck turns by -30
// degrees, which eulerAngles reports as 330.
TEST_F(WreckTest, TurnsTheOtherWayWhenTheBlobIsToTheRight) {
    // The blob has to be moved before the break, because the wreck chooses its side from where the
    // blob stands then.
    Player().transform().SetPosition({3, 0, 0});
    Breaks().Creat_break(TypeBreak::car_1, Source("Car", {0, 0, 5}), paint);
    Seconds(0.6f);
    EXPECT_NEAR(wreck->transform().eulerAngles().y, 330, 0.1f);
}

// Reuses a wreck whose tweens have already run. No frame passes between the second break and the
// checks, so wheels, main bone and bone scales must all be reset within the call.
TEST_F(WreckTest, ASecondCarMovesTheWreckAndRestartsIt) {
    Breaks().Creat_break(TypeBreak::car_1, Source("Car", {0, 0, 5}), paint);
    Seconds(1.0f);
    Breaks().Creat_break(TypeBreak::car_1, Source("Car2", {0, 0, 40}, 180), paint);
    EXPECT_EQ(wreck->transform().position(), Vector3(0, 0, 40));
    for (size_t i = 0; i < wreck->shiniS.size(); ++i)
        EXPECT_EQ(wreck->shiniS[i]->localPosition(), wreck->cashShiniS_pos[i]) << "wheel " << i;
    EXPECT_EQ(wreck->MainKost->localPosition(), Vector3::zero());
    // Facing the blob now, the front bones are the nearest.
    const float want[] = {1, 1, 0.6f, 0.6f, 0.3f};
    // Bone 0 was squeezed to 0.3 by the first car and has to be back at 1. Had the old scales been
    // kept, the wreck would be crushed at both ends.
    for (size_t i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(wreck->KostiS[i]->localScale().y, want[i]) << "bone " << i;
}

// Checks that the bone scales reach the drawn mesh: the skinned bounds are 4 long as built and
// must be more than 0.1 shorter after the crush.
TEST_F(WreckTest, TheSkinFollowsTheCrushedBones) {
    auto* body = wreck->MainMesh.get();
    // The skin is computed on request here, so it has to be updated before each reading of the
    // bounds; otherwise the second reading could repeat the first.
    body->UpdateSkin();
    const float whole = body->skinnedMesh()->bounds().size().z;
    EXPECT_NEAR(whole, 4.0f, 1e-3f) << "bound as built";
    Breaks().Creat_break(TypeBreak::car_1, Source("Car", {0, 0, 5}), paint);
    Frames(1);
    body->UpdateSkin();
    const float crushed = body->skinnedMesh()->bounds().size().z;
    EXPECT_LT(crushed, whole - 0.1f) << "the body is shorter than the car it was";
}

} // namespace
} // namespace leveltest
