/*
 * Starts an engine with no window for each test and loads a scene that is built as JSON in memory.
 * Load puts the services and the player before the caller's objects, hands them over as one
 * document and runs a frame. After that the accessors look components up by path on each call, so
 * they follow the scene when a test unloads it and loads another; they need a loaded scene, since
 * they dereference what they find. Time moves only when a test calls Tick, Frames or Seconds, or
 * drives the physics world itself.
 */
#pragma once
// A headless level without the flow: a game manager that only holds the status and the player, a
// player whose size and pose the tests set, and probe subjects of a given size. Scenes use the
// shipped templates.
#include "framework/pools/EffectKinds.h"
#include "framework/pools/EffectManager.h"
#include "framework/pools/PoolsComponents.h"
#include "framework/states/StatesComponents.h"
#include "game/flow/GameManager.h"
#include "game/level/BreakKinds.h"
#include "game/level/ChalkManager.h"
#include "game/level/LevelComponents.h"
#include "game/level/ObjSubject.h"
#include "game/level/SubjectKinds.h"
#include "game/level/SubjectManager.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "game/player/PL_MeshMorf.h"
#include "platform/anim/AnimComponents.h"
#include "platform/app/Headless.h"
#include "platform/math/Random.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Renderer.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace leveltest {

using namespace Runner;
using eng::Vector3;
using nlohmann::json;

// The step Tick hands to the subject service; Seconds uses the same 60 frames to a second.
constexpr float kFrame = 1.0f / 60.0f;

// Holds the status and finds the player; no touches, states, saves or analytics.
class FlowStub : public GameManager {
public:
    // The base's injection is not called, so nothing it would ask for has to be in the scene.
    void Inject(eng::Injector&) override {}
    // Searches the whole world, so the scene JSON needs no reference from the services to the
    // player.
    void Awake() override { pl_Main = scene().world().FindObjectOfType<PL_Main>(); }
    void OnEnable() override {}
    void Start() override {
        // The enum and the flag say the same thing and are set together, so code that reads either
        // one sees a running game.
        statusGame = StatusGame::Game;
        isStatusGame_Game = true;
    }
};

// The player root with no frame work of its own.
class PlayerStub : public PL_Main {
public:
    void Inject(eng::Injector&) override {}
    void OnEnable() override {}
    // Adds nothing to the list, so a player with only its mesh references filled in brings no
    // complaints of its own.
    void CheckScene(const eng::Scene&, std::vector<std::string>&) const override {}
};

// The body width factor as the test sets it.
class MorfStub : public PL_MeshMorf {
public:
    void Inject(eng::Injector&) override {}
    // With Awake, OnEnable and Start empty, no startup code of the base runs over the values a
    // test writes.
    void Awake() override {}
    void OnEnable() override {}
    void Start() override {}
    void CheckScene(const eng::Scene&, std::vector<std::string>&) const override {}
};

// A subject of the size the scene gives it; eaten at once.
class ProbeSubject : public Subject {
public:
    SubjectManager* subjectManager = nullptr;
    float size = 0.2f;
    // Counts every call of Del, also a repeated one, so a test can tell one meal from two.
    int dels = 0;

    void Fields(eng::FieldVisitor& f) override {
        Subject::Fields(f);
        // The key that Probe() writes; without it in the scene the default above stands.
        f("size", size);
    }
    void Inject(eng::Injector& in) override {
        Subject::Inject(in);
        in(subjectManager);
    }
    void Awake() override {
        CreatSubject(*subjectManager);
        // Written after CreatSubject, so the scene's size is the one that stands whatever that
        // call sets.
        scaleSize = size;
    }
    bool Del(bool) override {
        ++dels;
        // Leaves the manager's list but does not destroy the object, so a test can still read dels
        // afterwards.
        subjectManager->Remove_Subject(this);
        isMeCanEat = false;
        return true;
    }
};

inline const std::filesystem::path& DataDir() {
    // Built on the first call only; the process id in the name keeps test programs that run side
    // by side apart.
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("gw-level-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        // Builds the path again instead of using dir: the handler is registered before dir is
        // finished, so at exit dir is already destroyed when it runs.
        std::atexit([] {
            // With an error code remove_all reports a failure here instead of throwing during
            // exit.
            std::error_code ec;
            std::filesystem::remove_all(std::filesystem::temp_directory_path() /
                                            ("gw-level-" + std::to_string(::getpid())),
                                        ec);
        });
        return d;
    }();
    return dir;
}

// The services of a level and the player at the origin facing +z, half as wide as PointLeft is far.
inline json LevelServices(int ringPool = 4) {
    // The order is relied on: the services are element 0 and the player element 1, with PlayerStub
    // as its first component, and a test may edit them by index before loading. ringPool sizes
    // only the CanEat pool.
    return json::array(
        {{{"name", "Services"},
          {"components",
           {{{"type", "SceneState"}},
            {{"type", "FlowStub"}},
            {{"type", "SubjectManager"}},
            {{"type", "EffectFactory"},
             {"effectSablonS",
              {{{"typeEffect", "CanEat"}, {"prefabEffect", "pools/effect_can_eat"}, {"poolSize", ringPool}},
               {{"typeEffect", "Magic"}, {"prefabEffect", "pools/effect_magic"}, {"poolSize", 2}},
               {{"typeEffect", "KaPow"}, {"prefabEffect", "pools/effect_kapow"}, {"poolSize", 2}}}}},
            {{"type", "EffectManager"}}}}},
         {{"name", "Player"},
          {"components", {{{"type", "PlayerStub"}, {"pl_Mesh", "Player/Mesh"}, {"pl_MeshMorf", "Player/Mesh"}}}},
          {"children",
           {{{"name", "Mesh"},
             {"components", {{{"type", "PL_Mesh"},
                              {"PointLeft", "Player/Mesh/Left"},
                              {"PointForward", "Player/Mesh/Front"},
                              {"PointTopInfo", "Player/Mesh/Top"}},
                             {{"type", "MorfStub"}}}},
             {"children",
              {{{"name", "Left"}, {"pos", {-1, 0, 0}}},
               {{"name", "Front"}, {"pos", {0, 0, 1}}},
               {{"name", "Top"}, {"pos", {0, 1, 0}}}}}}}}}});
}

inline json Probe(const std::string& name, float size, float z, float x = 0) {
    // The size goes into the component's field and not into the transform, so the box mesh has the
    // same dimensions for every probe. A positive z is in front of the player.
    return {{"name", name},
            {"tag", "Subject"},
            {"layer", 6},
            {"pos", {x, 0, z}},
            {"components",
             {{{"type", "ProbeSubject"}, {"size", size}},
              {{"type", "MeshFilter"}, {"mesh", {{"primitive", "Box"}}}},
              {{"type", "MeshRenderer"}}}}};
}

class LevelTest : public ::testing::Test {
protected:
    LevelTest() {
        // Scene JSON names components by these strings, so they must be known before the first
        // Load. The registry is global and the fixture is built anew for each test, so the same
        // names are registered again each time.
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        eng::RegisterUiComponents(r);
        eng::RegisterPhysicsComponents(r);
        eng::RegisterAnimComponents(r);
        Groundwork::RegisterStatesComponents(r);
        Groundwork::RegisterPoolsComponents(r);
        RegisterLevelComponents(r);
        r.Register<FlowStub>("FlowStub");
        r.Register<PlayerStub>("PlayerStub");
        r.Register<MorfStub>("MorfStub");
        r.Register<PL_Mesh>("PL_Mesh");
        r.Register<ProbeSubject>("ProbeSubject");
        eng::EngineOptions o;
        o.assetsDir = GW_ASSETS_DIR;
        o.dataDir = DataDir();
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        // Seeded for each test, so the draws do not depend on which tests ran before.
        eng::Random::Shared().Seed(7);
    }
    ~LevelTest() override {
        // The objects go first, while the physics world their bodies and colliders belong to still
        // exists; the physics world follows, while the engine it was built on is still there.
        engine->world().DestroyEverything();
        physics.reset();
    }

    // Loads the services, the player and extra objects, and runs one frame so every start ran.
    void Load(json extra, int ringPool = 4) {
        json objects = LevelServices(ringPool);
        for (auto& o : extra) objects.push_back(std::move(o));
        std::string error;
        // A failed load prints the loader's error and skips the frame below.
        ASSERT_TRUE(engine->LoadSceneDocument(json{{"objects", std::move(objects)}}, "scenes/level_test.json",
                                              "level_test", &error))
            << error;
        Frames(1);
    }

    eng::GameObject* Find(const std::string& path) const { return engine->world().Find(path); }
    template <class T>
    T* Get(const std::string& path) const {
        eng::GameObject* go = Find(path);
        // Null both for a missing object and for an object without the component.
        return go ? go->GetComponent<T>() : nullptr;
    }
    SubjectManager& Manager() const { return *Get<SubjectManager>("Services"); }
    // Asks for the base type and gets the stub, as Player() and Morf() do.
    GameManager& Flow() const { return *Get<GameManager>("Services"); }
    PL_Main& Player() const { return *Get<PL_Main>("Player"); }
    PL_MeshMorf& Morf() const { return *Get<PL_MeshMorf>("Player/Mesh"); }
    ProbeSubject& ProbeAt(const std::string& name) const { return *Get<ProbeSubject>(name); }

    // One frame of the subject service, then the engine's frame (tweens, destruction).
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i) {
            // The service runs before the engine's frame, so tweens it starts and objects it
            // destroys are handled in the same turn.
            Manager().Do(kFrame);
            driver->Step();
        }
    }
    void Frames(int n) { driver->RunFrames(n); }
    // Adding a half before the cut rounds to the nearest frame: 1.9 s gives 114 even if the
    // product falls just short. These are real frames, so at time scale 0.5 they cover half as
    // much game time.
    void Seconds(float s) { Frames(static_cast<int>(s * 60.0f + 0.5f)); }
    void SetTimeScale(float s) { engine->world().time().timeScale = s; }

    // Declared first and so destroyed last, because the driver and the physics world are both
    // built on it.
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::HeadlessDriver> driver;
    std::unique_ptr<eng::PhysicsWorld> physics;
};

} // namespace leveltest
