// Materials, project settings, scene files and bad input.
#include "PhysicsTestSupport.h"

#include "platform/io/ComponentRegistry.h"
#include "platform/scene/Layers.h"

#include <cmath>
#include <nlohmann/json.hpp>

using namespace eng;
using namespace physicstest;

namespace {

// Adds nothing to PhysicsFixture except a suite name; the assets folder, engine and physics world
// used below are inherited, and the two parameterised fixtures derive from this class to get the
// same setup.
class SettingsTest : public PhysicsFixture {};

// Materials --------------------------------------------------------------------------------------

TEST(PhysicMaterialCombine, HigherPriorityModeWins) {
    using M = PhysicMaterialCombine;
    struct Case {
        float a;
        M ma;
        float b;
        M mb;
        float expected;
    };
    // The rows pin the rank Average, Minimum, Multiply, Maximum, from lowest to highest. With 0.2
    // and 0.6, Average on both sides gives 0.4, Minimum against Average gives 0.2, Multiply beats
    // Minimum with 0.12, and Maximum beats Multiply with 0.6.
    const Case cases[] = {{0.2f, M::Average, 0.6f, M::Average, 0.4f},  {0.2f, M::Minimum, 0.6f, M::Average, 0.2f},
                          {0.2f, M::Average, 0.6f, M::Multiply, 0.12f}, {0.2f, M::Minimum, 0.6f, M::Multiply, 0.12f},
                          {0.2f, M::Maximum, 0.6f, M::Multiply, 0.6f},  {0.9f, M::Multiply, 0.1f, M::Maximum, 0.9f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(CombineMaterialValue(c.a, c.ma, c.b, c.mb), c.expected, 1e-6f);
        // Swapping value and mode together must not change the result, or a contact would depend
        // on which collider is named first.
        EXPECT_NEAR(CombineMaterialValue(c.b, c.mb, c.a, c.ma), c.expected, 1e-6f) << "either order";
    }
}

TEST_F(SettingsTest, BouncinessAndFrictionComeFromTheMaterials) {
    Ground();
    // The material is filled in between Make() and Go(), so the ball already has its final
    // bounciness when it goes live.
    auto ball = [&](const std::string& name, float x, float bounce, PhysicMaterialCombine mode) {
        GameObject* go = Make(name, {x, 3, 0});
        auto* c = go->AddComponent<SphereCollider>();
        c->material.bounciness = bounce;
        c->material.bounceCombine = mode;
        go->AddComponent<Rigidbody>();
        return Go(go)->GetComponent<Rigidbody>();
    };
    // Both balls have bounciness 1 and differ only in mode. Maximum outranks the other modes, so
    // the lively contact keeps at least 1, while Average ranks lowest and lets the ground's own
    // mode and value pull the result down.
    Rigidbody* dead = ball("Dead", -3, 1, PhysicMaterialCombine::Average);
    Rigidbody* lively = ball("Lively", 3, 1, PhysicMaterialCombine::Maximum);
    float deadTop = 0, livelyTop = 0;
    for (int i = 0; i < 100; ++i) {
        Steps(1);
        // The first steps are skipped because the balls start at y 3, which would win the maximum.
        // At 9.81 and 0.02 s a step, a fall from 3 takes under 0.8 s, about 39 steps, so by step
        // 52 both have landed and only the rebound is measured.
        if (i > 50) {
            deadTop = std::max(deadTop, dead->transform().position().y);
            livelyTop = std::max(livelyTop, lively->transform().position().y);
        }
    }
    EXPECT_GT(livelyTop, 1.5f) << "bounces back towards its height";
    EXPECT_LT(deadTop, livelyTop);

    // Places a box on the ground at x 8; the different z values keep the boxes clear of each other
    // and of the balls at z 0.
    auto slider = [&](const std::string& name, float z, float friction, PhysicMaterialCombine mode) {
        Rigidbody* rb = DynamicBox(name, {8, 0.5f, z});
        auto* c = rb->GetComponent<BoxCollider>();
        c->material.dynamicFriction = friction;
        c->material.frictionCombine = mode;
        return rb;
    };
    // Maximum stops the ground from lowering the rough box's 0.8. For the ice, friction 0 under
    // Minimum stays 0 unless the ground itself asks for Maximum.
    Rigidbody* rough = slider("Rough", -5, 0.8f, PhysicMaterialCombine::Maximum);
    Rigidbody* ice = slider("Ice", 5, 0, PhysicMaterialCombine::Minimum);
    // Lets the boxes settle into contact with the ground before they are pushed.
    Steps(5);
    rough->SetVelocity({-5, 0, 0});
    ice->SetVelocity({-5, 0, 0});
    // 60 steps are 1.2 s. Friction of 0.8 slows the rough box by about 7.8 per second, so its
    // speed of 5 is gone after roughly 0.64 s, well within the run.
    Steps(60);
    EXPECT_LT(std::fabs(rough->velocity().x), 0.05f);
    EXPECT_NEAR(ice->velocity().x, -5, 0.05f);
}

// Settings file ----------------------------------------------------------------------------------

TEST_F(SettingsTest, SettingsFileSetsGravityLayerNamesAndTheMatrix) {
    // Layer numbers are written as strings here because JSON object keys have to be strings; the
    // ignore pairs are plain numbers.
    const auto file = assets.Write("physics.json", R"({"gravity": [0, -20, 0], "layers": {"10": "Loose", "6": "Subject"},
        "ignore": [[10, 6]], "queriesHitTriggers": false})");
    std::string error;
    ASSERT_TRUE(Physics::LoadSettings(file, &error)) << error;
    EXPECT_TRUE(Physics::gravity() == Vector3(0, -20, 0));
    // The file gives the name to layer 10, so this also ties the constant kLooseBodiesLayer to 10,
    // the index that project files use.
    EXPECT_EQ(Layers::NameToLayer("Loose"), Physics::kLooseBodiesLayer);
    // The file lists the pair as 10, 6 and the query asks for 6, 10: the matrix has to be
    // symmetric.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(6, 10));
    // Only the listed pair is switched off; layer 6 still collides with itself.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(6, 6));
    // Reads the same matrix as a bit mask: in layer 10's row, the bit of layer 6 must be clear.
    EXPECT_EQ(Physics::GetLayerCollisionMask(10) & static_cast<int>(Layers::Mask(6)), 0);
    EXPECT_FALSE(Physics::queriesHitTriggers());
    Rigidbody* rb = DynamicBox("Box", {0, 10, 0});
    rb->useGravity = true;
    Steps(1);
    // One step of 0.02 s under gravity -20 gives a speed of -0.4, which shows that the loaded
    // value reaches the simulation and not just the getter.
    EXPECT_NEAR(rb->velocity().y, -20 * 0.02f, 1e-4f);
}

TEST_F(SettingsTest, EngineWorldReadsTheProjectSettingsFile) {
    // The fixture's world goes before the engine it was built on. The new pair is then built in
    // the opposite order, after the file has been written, because nothing here calls LoadSettings
    // itself.
    physics.reset();
    engine.reset();
    assets.Write("physics.json", R"({"gravity": [0, -1, 0]})");
    EngineOptions o;
    o.assetsDir = assets.root();
    o.dataDir = assets.root() / "data";
    engine = std::make_unique<Engine>(o);
    physics = std::make_unique<PhysicsWorld>(*engine);
    EXPECT_TRUE(Physics::gravity() == Vector3(0, -1, 0));
}

// The first string of the pair is the text of the settings file, the second a fragment that the
// error has to contain.
class BadSettingsTest : public SettingsTest, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(BadSettingsTest, IsRefusedNamingTheFileAndChangesNothing) {
    // Set before the load, so that a refused file which resets the matrix to its defaults is
    // caught as well as one that is partly applied.
    Physics::IgnoreLayerCollision(3, 4);
    const auto file = assets.Write("physics.json", GetParam().first);
    std::string error;
    EXPECT_FALSE(Physics::LoadSettings(file, &error));
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().second), std::string::npos) << error;
    EXPECT_TRUE(Physics::gravity() == Vector3(0, -9.81f, 0));
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(3, 4));
    // The pair 1, 1 is a valid entry standing before the bad one in the layer range case. If
    // entries were applied while being read, this pair would already be ignored when 40 is
    // refused.
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(1, 1));
}

// The cases go from broken syntax to wrong shape to wrong content. The layer range case also
// carries a valid gravity of -1, so the whole file must be checked before anything is applied. A
// misspelt key is an error, not something to skip.
INSTANTIATE_TEST_SUITE_P(
    Files, BadSettingsTest,
    ::testing::Values(std::pair{"{ not json", "not valid JSON"}, std::pair{"[1, 2]", "must hold an object"},
                      std::pair{R"({"gravity": [0, -1]})", "three numbers"},
                      std::pair{R"({"gravity": [0, -1, 0], "ignore": [[1, 1], [2, 40]]})", "outside 0 to 31"},
                      std::pair{R"({"layers": {"x": "Named"}})", "not a number"},
                      std::pair{R"({"gravty": [0, -1, 0]})", "unknown setting"}));

// Scene files ------------------------------------------------------------------------------------

TEST_F(SettingsTest, ComponentsLoadFromSceneFilesAndJoinTheWorld) {
    // The scene below names its components by type string, so the types have to be registered
    // before it is loaded.
    RegisterPhysicsComponents(ComponentRegistry::Global());
    std::string error;
    ASSERT_TRUE(engine->LoadSceneDocument(nlohmann::json::parse(R"({"objects": [
        {"name": "Crate", "pos": [0, 1, 0], "layer": 10, "components": [
            {"type": "Rigidbody", "mass": 3, "isKinematic": true, "drag": 0.5, "constraints": 112},
            {"type": "BoxCollider", "size": [2, 1, 2], "center": [0, 0.5, 0], "isTrigger": true,
             "material": {"bounciness": 0.5, "bounceCombine": "Maximum", "dynamicFriction": 0.1}}]},
        {"name": "Pill", "pos": [10, 0, 0], "components": [{"type": "CapsuleCollider", "radius": 0.25, "height": 3, "direction": 2}]},
        {"name": "Ball", "pos": [20, 0, 0], "components": [{"type": "SphereCollider", "radius": 2}]},
        {"name": "Hull", "pos": [30, 0, 0], "components": [{"type": "MeshCollider", "convex": true}]}]})"),
                                          "scenes/physics.json", "physics", &error))
        << error;
    GameObject* crate = engine->world().Find("Crate");
    ASSERT_NE(crate, nullptr);
    auto* rb = crate->GetComponent<Rigidbody>();
    auto* box = crate->GetComponent<BoxCollider>();
    EXPECT_FLOAT_EQ(rb->mass, 3);
    EXPECT_TRUE(rb->isKinematic);
    // 112 is 16 + 32 + 64, the three bits that together must equal kFreezeRotation. Scene files
    // store the plain number, so changing the flag values would change what existing scenes mean.
    EXPECT_EQ(rb->constraints, kFreezeRotation);
    EXPECT_TRUE(box->isTrigger);
    EXPECT_TRUE(box->size == Vector3(2, 1, 2));
    EXPECT_EQ(box->material.bounceCombine, PhysicMaterialCombine::Maximum);
    EXPECT_FLOAT_EQ(box->material.bounciness, 0.5f);
    EXPECT_EQ(engine->world().Find("Pill")->GetComponent<CapsuleCollider>()->direction, 2);
    // Direction 2 is the z axis. The bounds measure 3 along it, so height is the full length of
    // the capsule with its round ends, not 3 plus two radii.
    EXPECT_NEAR(engine->world().Find("Pill")->GetComponent<CapsuleCollider>()->bounds().size().z, 3, 1e-5f);
    RaycastHit hit;
    // The collider is a trigger, so the query asks for triggers explicitly instead of relying on
    // the global setting.
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit, 100, Physics::AllLayers, QueryTriggerInteraction::Collide));
    EXPECT_EQ(hit.collider.get(), box);
    // The crate stands at y 1 and the box centre is 0.5 higher with a height of 1, so it spans 1
    // to 2 and the ray from above meets it at 2.
    EXPECT_NEAR(hit.point.y, 2, 1e-3f);
    EXPECT_EQ(hit.rigidbody(), rb);
}

TEST_F(SettingsTest, AWorldCreatedLaterCollectsEnabledComponents) {
    // Without a physics world the box cannot register as it is created; the world built afterwards
    // has to find it in the scene.
    physics.reset();
    StaticBox("Early", {0, 0, 0}, {1, 1, 1});
    EXPECT_FALSE(Physics::Raycast({0, 10, 0}, Vector3::down())) << "no world, no hits";
    physics = std::make_unique<PhysicsWorld>(*engine);
    EXPECT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down()));
    // Exactly one, so the late collection does not register the same collider twice.
    EXPECT_EQ(physics->stats().colliders, 1);
}

// Bad input --------------------------------------------------------------------------------------

struct BadCase {
    // Also becomes the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    std::function<void(GameObject&)> spoil; // applied to a live object with a collider
    // GoogleTest prints parameters through this; without it a failure would show the raw bytes of
    // the struct.
    friend std::ostream& operator<<(std::ostream& os, const BadCase& c) { return os << c.name; }
};

class BadShapeTest : public SettingsTest, public ::testing::WithParamInterface<BadCase> {};

// The collider is spoiled on a live object, in the middle of play. The world has to notice, switch
// that collider off, report it once and keep simulating the rest.
TEST_P(BadShapeTest, DisablesTheColliderWithOneLineAndTheWorldGoesOn) {
    Ground();
    Rigidbody* witness = DynamicBox("Witness", {3, 2, 0});
    // The parent gives the broken object the path Props/Broken, so the log line must name the full
    // path and not just the object.
    GameObject* parent = Go(Make("Props"));
    GameObject* bad = Make("Broken", {0, 2, 0}, &parent->transform());
    bad->AddComponent<Rigidbody>();
    Go(bad);
    // Capturing starts after the setup, so only what the spoiling and the steps log is counted.
    LogCapture log;
    GetParam().spoil(*bad);
    // A hundred steps with a single line allowed: a collider that stayed enabled and was reported
    // at each step would fail the count.
    Steps(100);
    Collider* c = bad->GetComponent<Collider>();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->enabled());
    int lines = 0;
    // Each comparison adds 0 or 1. Lines that do not name the object are ignored here.
    for (const auto& l : log.lines()) lines += l.text.find("Props/Broken") != std::string::npos;
    // The guard is needed because the check also fails when nothing was logged, and then there is
    // no first line to show.
    EXPECT_EQ(lines, 1) << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_NEAR(witness->transform().position().y, 0.5f, 0.02f);
    RaycastHit hit;
    EXPECT_TRUE(Physics::Raycast({3, 10, 0}, Vector3::down(), hit));
    // The ground and the witness; the disabled collider must have left the world.
    EXPECT_EQ(physics->stats().colliders, 2);
}

// Each case adds a valid collider first and spoils it or its transform afterwards, so checking
// only at the moment of adding would not be enough.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BadShapeTest,
    ::testing::Values(BadCase{"ZeroScale",
                              [](GameObject& g) {
                                  g.AddComponent<BoxCollider>();
                                  g.transform().SetLocalScale({1, 0, 1});
                              }},
                      BadCase{"NaNScale",
                              [](GameObject& g) {
                                  g.AddComponent<SphereCollider>();
                                  g.transform().SetLocalScale({std::nanf(""), 1, 1});
                              }},
                      BadCase{"NaNPosition",
                              [](GameObject& g) {
                                  g.AddComponent<BoxCollider>();
                                  g.transform().SetPosition({std::nanf(""), 0, 0});
                              }},
                      BadCase{"NegativeSize", [](GameObject& g) { g.AddComponent<BoxCollider>()->size = {1, -1, 1}; }},
                      BadCase{"ZeroRadiusCapsule", [](GameObject& g) { g.AddComponent<CapsuleCollider>()->radius = 0; }},
                      BadCase{"EmptyMesh", [](GameObject& g) { g.AddComponent<MeshCollider>()->SetConvexPoints({}); }},
                      BadCase{"FlatMesh",
                              [](GameObject& g) {
                                  // All five points have y 0, so there are enough of them but they
                                  // enclose no volume.
                                  g.AddComponent<MeshCollider>()->SetConvexPoints(
                                      {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {0.5f, 0, 0.5f}});
                              }},
                      BadCase{"NaNInMesh",
                              [](GameObject& g) {
                                  // Only the very last coordinate is NaN, so every point has to be
                                  // checked, not just the first ones.
                                  g.AddComponent<MeshCollider>()->SetConvexPoints(
                                      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, std::nanf("")}});
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, NonFiniteForcesAreRefusedAndTheBodyCarriesOn) {
    Ground();
    Rigidbody* rb = DynamicBox("Box", {0, 2, 0});
    LogCapture log;
    rb->AddForce({std::nanf(""), 0, 0});
    rb->AddTorque({0, INFINITY, 0}, ForceMode::Impulse);
    rb->SetVelocity({0, std::nanf(""), 0});
    rb->MovePosition({0, INFINITY, 0});
    Steps(100);
    // One line for each of the four refused calls, and none added by the hundred steps that
    // follow.
    EXPECT_EQ(log.lines().size(), 4u);
    // A NaN that got into the body would stay in its position, and a comparison with NaN fails
    // here.
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(rb->transform().position().x, 0, 1e-3f);
}

} // namespace
