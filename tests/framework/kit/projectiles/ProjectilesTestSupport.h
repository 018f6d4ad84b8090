/*
 * Sets up a small game scene in which the projectile tests can shoot and watch. AssetsRoot writes
 * the templates to a temporary folder, the fixture's constructor builds an engine, a physics world
 * and a frame driver over it, and Load turns a KitOptions and optional target boxes into a scene,
 * then runs one step. Load has to come before the accessors, Shoot or the counters are used.
 * Frames and FramesUntil move time on, and the results are read from the pools, the captured
 * haptic requests and TellLog, which is shared by the whole process.
 */
#pragma once
// A headless engine with physics over test templates of every bullet kind, fire booms, fire stands
// and secondary bullets, and probe targets that record what they are told.
#include "framework/input/InputComponents.h"
#include "framework/kit/projectiles/Bullet2.h"
#include "framework/kit/projectiles/BulletKinds.h"
#include "framework/kit/projectiles/BulletManager.h"
#include "framework/kit/projectiles/FireBoom.h"
#include "framework/kit/projectiles/ProjectilesComponents.h"
#include "framework/kit/projectiles/TargetBullet.h"
#include "framework/states/StatesComponents.h"
#include "platform/app/Headless.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Effects.h"
#include "platform/services/Haptics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace projtest {

using namespace Groundwork;
using eng::Vector3;
using nlohmann::json;

// What a probe target was told, in order, across every probe.
struct Told {
    std::string target;
    Vector3 posBullet;
};
// A static inside an inline function is one object for the whole program, so the probes and the
// tests in different source files see the same log. It outlives a test, so the fixture clears it.
inline std::vector<Told>& TellLog() {
    static std::vector<Told> log;
    return log;
}

class ProbeTarget : public TargetBullet {
public:
    void BulletGoal(Vector3 posBullet, AbstractBullet* bullet) override {
        // Logged before the base reacts; the name is the object's own, so a hit on a child is
        // logged under the parent that carries the probe.
        TellLog().push_back({gameObject().name(), posBullet});
        TargetBullet::BulletGoal(posBullet, bullet);
    }
};

// Counts the physics steps of its state.
class StepCounter : public AbstractBehaviour, public IOnFixedUpdate {
public:
    // Filled by injection, which must have happened before OnEnable subscribes through it.
    ISceneState* state = nullptr;
    int steps = 0;
    void Inject(eng::Injector& in) override { in(state); }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe(state->OnFixedUpdate());
    }
    void Do() override { ++steps; }
};

// Built on the first call and kept for the process, so the templates are written once. The process
// id in the name keeps test programs running side by side apart.
inline const std::filesystem::path& AssetsRoot() {
    static const std::filesystem::path root = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("gw-projectiles-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        auto write = [&](const std::string& rel, const json& doc) {
            fs::create_directories((dir / rel).parent_path());
            std::ofstream(dir / rel) << doc.dump(2);
        };
        const json body = {{"type", "Rigidbody"}, {"useGravity", false}};
        const json ball = {{"type", "SphereCollider"}, {"radius", 0.1}};
        auto renderer = [](const std::vector<std::string>& colours) {
            json mats = json::array();
            for (const auto& c : colours) mats.push_back({{"color", c}});
            return json{{"type", "MeshRenderer"}, {"materials", mats}};
        };
        // Bullets lie on the layer queries skip, so a blast does not find the grenade itself.
        write("templates/kit/granatomet.json",
              {{"name", "Grenade"},
               {"layer", 2},
               {"components", {{{"type", "Bullet_granatomet"}}, body, ball}}});
        // Three materials over two renderers, so counting per renderer and per material give
        // different results.
        write("templates/kit/more_mat.json",
              {{"name", "MoreMat"},
               {"layer", 2},
               {"components", {{{"type", "Bullet_moreMat"}}, body, ball}},
               {"children",
                {{{"name", "A"}, {"components", {renderer({"#FF0000"})}}},
                 {{"name", "B"}, {"components", {renderer({"#00FF00", "#0000FF"})}}}}}});
        // _rendererS names Body alone; Unlisted is there to show that a renderer left out of the
        // list keeps its colour.
        write(
            "templates/kit/iskra.json",
            {{"name", "Iskra"},
             {"layer", 2},
             {"components", {{{"type", "Bullet_moreMat_iskra"}, {"_rendererS", {"Body"}}}, body, ball}},
             {"children",
              {{{"name", "Body"}, {"components", {renderer({"#FF8800"})}}},
               {{"name", "Unlisted"}, {"components", {renderer({"#123456"})}}},
               {{"name", "Sparks"},
                {"components", {{{"type", "ParticleSystem"}, {"playOnAwake", true}, {"looping", true}}}}}}}});
        write("templates/kit/one_mat.json",
              {{"name", "OneMat"},
               {"layer", 2},
               {"components", {{{"type", "Bullet_oneMat"}}, body, ball, renderer({"#AA00AA"})}}});
        // The trigger box is 0.6 long, so Tip at 0.3 lies on its front end. The mesh is a child of
        // its own and can be shifted without moving the body.
        write("templates/kit/strela.json",
              {{"name", "Arrow"},
               {"layer", 2},
               {"components",
                {{{"type", "Bullet_strela"},
                  {"pointFire", "Tip"},
                  {"_renderer", "Mesh"},
                  {"GameObject_meshStrela", "Mesh"}},
                 body,
                 {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {0.1, 0.1, 0.6}}}}},
               {"children",
                {{{"name", "Mesh"}, {"components", {renderer({"#884400", "#448800"})}}},
                 {{"name", "Tip"}, {"pos", {0, 0, 0.3}}}}}});
        // Looping, so the effect does not run out by itself and a stopped one means that something
        // stopped it.
        const json fire = {{"type", "ParticleSystem"}, {"playOnAwake", true}, {"looping", true}};
        write("templates/kit/fire_boom.json",
              {{"name", "FireBoom"}, {"components", {{{"type", "FireBoom"}}, fire}}});
        write("templates/kit/fire_stand.json",
              {{"name", "FireStand"}, {"components", {{{"type", "FireStand"}}, fire}}});
        // No body and no collider: hits on these bullets come from direct calls in the tests.
        write("templates/kit/bullet2.json",
              {{"name", "Bullet2"}, {"components", {{{"type", "Bullet2_std"}}}}});
        // atexit takes a plain function, so the lambda captures nothing and builds the path again.
        // The error_code overload is used because an exception leaving an exit handler would end
        // the program abruptly.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("gw-projectiles-" + std::to_string(::getpid())), ec);
        });
        return dir;
    }();
    return root;
}

struct KitOptions {
    std::string bullet = "kit/granatomet";
    float speed = 20;
    // Zero offset and zero sinking keep the aim point still, which gives a straight flight.
    float offsetUp = 0;
    float speedDown = 0;
    int boomPool = 5;
    int standPool = 80;
    int bulletPool = 3;
    int bullet2Pool = 2;
};

// A target box (static unless it has a body) answering `answer`, or with no target behaviour when
// answer is empty.
inline json TargetObject(const std::string& name, Vector3 pos, Vector3 size, const json& answer,
                         bool fly = false) {
    json components = json::array();
    components.push_back({{"type", "BoxCollider"}, {"size", {size.x, size.y, size.z}}});
    // fly wins over the probe: such a target has a body and can be pushed, but adds nothing to
    // TellLog.
    if (fly) {
        components.push_back({{"type", "Rigidbody"}, {"isKinematic", true}});
        components.push_back({{"type", "TargetBullet_fly"}, {"whereTargetBullet", answer}});
    } else if (!answer.is_null()) {
        components.push_back({{"type", "ProbeTarget"}, {"whereTargetBullet", answer}});
    }
    return {{"name", name}, {"pos", {pos.x, pos.y, pos.z}}, {"components", components}};
}

class ProjectilesTest : public ::testing::Test {
protected:
    ProjectilesTest() {
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        eng::RegisterPhysicsComponents(r);
        RegisterStatesComponents(r);
        RegisterInputComponents(r);
        RegisterProjectilesComponents(r);
        r.Register<ProbeTarget>("ProbeTarget");
        r.Register<StepCounter>("StepCounter");
        // The log and the physics settings are global, so a test would otherwise start with what
        // the one before left.
        TellLog().clear();
        eng::Physics::ResetSettings();
        eng::EngineOptions o;
        o.assetsDir = AssetsRoot();
        o.dataDir = AssetsRoot() / "data";
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
    }
    // Driver and physics were built on the engine and go before it. Resetting by hand, not by
    // member order, lets the settings be restored after the engine is gone.
    ~ProjectilesTest() override {
        driver.reset();
        physics.reset();
        engine.reset();
        eng::Physics::ResetSettings();
    }

    // The game state with every projectile service, and `extra` objects inside it.
    void Load(const KitOptions& k, json extra = json::array()) {
        json children = {
            {{"name", "Vibro"}, {"components", {{{"type", "VibroManager"}}}}},
            {{"name", "Steps"}, {"components", {{{"type", "StepCounter"}}}}},
            {{"name", "Booms"},
             {"components",
              {{{"type", "FireBoomFactory"}, {"poolSize", k.boomPool}, {"PrefabFireBoom", "kit/fire_boom"}},
               {{"type", "FireBoomManager"}}}}},
            {{"name", "Stands"},
             {"components",
              {{{"type", "FireStandFactory"},
                {"poolSize", k.standPool},
                {"PrefabFireStand", "kit/fire_stand"}},
               {{"type", "FireStandManager"}}}}},
            {{"name", "Bullets"},
             {"components",
              {{{"type", "BulletFactory"}, {"poolSize", k.bulletPool}, {"PrefabBullet", k.bullet}},
               {{"type", "BulletManager"},
                {"speed_bullet", k.speed},
                {"offset_up", k.offsetUp},
                {"speed_down", k.speedDown}}}}},
            {{"name", "Bullets2"},
             {"components",
              {{{"type", "Bullet2Factory"}, {"poolSize", k.bullet2Pool}, {"PrefabBullet2", "kit/bullet2"}},
               {{"type", "Bullet2Manager"}}}}},
        };
        // Extra objects become children of Game, so tests find them under the path Game/ plus
        // their name.
        for (auto& e : extra) children.push_back(e);
        json doc = {{"objects",
                     {{{"name", "States"},
                       {"components", {{{"type", "SceneStateManager"}, {"InitialStates", {"Game"}}}}}},
                      {{"name", "Game"},
                       {"context", true},
                       {"components", {{{"type", "SceneState"}, {"updateParentState", true}}}},
                       {"children", children}}}}};
        std::string error;
        // A fatal assertion returns from a function without a value, so Load is void and the test
        // body goes on after a failure here.
        ASSERT_TRUE(engine->LoadSceneDocument(doc, "scenes/projectiles.json", "projectiles", &error))
            << error;
        driver->Step(); // starts everything and pushes the state
    }

    template <class T>
    T* Get(const std::string& path) const {
        eng::GameObject* go = engine->world().Find(path);
        // Null for a missing object or component; the accessors below dereference the result, so
        // they need a loaded scene.
        return go ? go->GetComponent<T>() : nullptr;
    }
    BulletManager& Bullets() const { return *Get<BulletManager>("Game/Bullets"); }
    Bullet2Manager& Bullets2() const { return *Get<Bullet2Manager>("Game/Bullets2"); }
    FireBoomManager& Booms() const { return *Get<FireBoomManager>("Game/Booms"); }
    FireStandManager& Stands() const { return *Get<FireStandManager>("Game/Stands"); }
    int StepCount() const { return Get<StepCounter>("Game/Steps")->steps; }

    // Bullets out of their pool now.
    template <class T = AbstractBullet>
    std::vector<T*> Out() const {
        std::vector<T*> out;
        for (T* b : engine->world().FindObjectsOfType<T>())
            if (b->isOut()) out.push_back(b);
        return out;
    }
    // Shoots once and returns the bullet that went out.
    AbstractBullet* Shoot(Vector3 from, Vector3 to, eng::Transform* parent = nullptr) {
        const auto before = Out();
        Bullets().Shot(from, to, parent);
        // The new bullet is the one out now that was not out before; a reused instance counts as
        // new, as it was in the pool at the first look. Null means that none went out.
        for (AbstractBullet* b : Out())
            if (std::find(before.begin(), before.end(), b) == before.end()) return b;
        return nullptr;
    }
    int BoomsOut() const { return Booms().fireBoomFactory->pool()->NumActive(); }
    // Vibrations the fire booms asked for (the vibration service adds a wake-up of its own).
    int SoftImpacts() const {
        int n = 0;
        for (const auto& r : haptics.requests()) n += r.type == eng::HapticTypes::SoftImpact;
        return n;
    }

    void Frames(int n) { driver->RunFrames(n); }
    // Frames run until done() holds; -1 when it did not within maxFrames.
    int FramesUntil(const std::function<bool()>& done, int maxFrames) {
        // Steps first and tests afterwards, so a condition that already holds still costs one
        // frame and returns 1. A success is thus above 0.
        for (int i = 1; i <= maxFrames; ++i) {
            driver->Step();
            if (done()) return i;
        }
        return -1;
    }

    // Declared first and so destroyed last: it outlives the engine whose requests it captures.
    eng::HapticsCapture haptics;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::HeadlessDriver> driver;
};

} // namespace projtest
