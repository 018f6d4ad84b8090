/*
 * Builds the scene that the kit tests share and gives them short ways to reach its managers and
 * count what is in play. The template files are written once per process, while each test gets its
 * own engine, physics world and data folder. A test calls Load first, with any objects of its own,
 * and then runs frames and reads the results. The accessors follow fixed paths under "Game", so
 * the names in the scene document and in the accessors have to change together.
 */
#pragma once
// A headless engine with physics and one game state holding the saved data store, fire booms,
// reward coins on a canvas, figures, cubes and whatever else a test adds, over test templates.
#include "framework/data/DataMainManager.h"
#include "framework/input/InputComponents.h"
#include "framework/kit/coins/CoinsComponents.h"
#include "framework/kit/coins/WinCoinManager.h"
#include "framework/kit/counters/CountersComponents.h"
#include "framework/kit/counters/FigurManager.h"
#include "framework/kit/cubes/Cube.h"
#include "framework/kit/cubes/CubeManager.h"
#include "framework/kit/cubes/CubesComponents.h"
#include "framework/kit/projectiles/FireBoom.h"
#include "framework/kit/projectiles/ProjectilesComponents.h"
#include "framework/states/StatesComponents.h"
#include "platform/app/Headless.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/Effects.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace kittest {

using namespace Groundwork;
using eng::Vector2;
using eng::Vector3;
using nlohmann::json;

// Counts the saves of the store by the fresh file each one writes.
class CountingFiles : public DataMainFiles {
public:
    int saves = 0;
    // Counts first and then really writes, so an attempt that throws is counted too and a
    // successful one can be read back from disk.
    void WriteSynced(const std::string& path, std::span<const std::uint8_t> bytes) override {
        ++saves;
        DataMainFiles::WriteSynced(path, bytes);
    }
};

// Writes the test templates once per process, under a folder removed at exit.
inline void WriteTemplate(const std::filesystem::path& dir, const std::string& rel, const json& doc) {
    std::filesystem::create_directories((dir / rel).parent_path());
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    std::ofstream(dir / rel) << doc.dump(2);
}

// The static is filled by the first call, which writes the templates. Later calls only return the
// path.
inline const std::filesystem::path& AssetsRoot() {
    static const std::filesystem::path root = [] {
        namespace fs = std::filesystem;
        const fs::path dir = fs::temp_directory_path() / ("gw-kitmodules-" + std::to_string(::getpid()));
        // Clears what an earlier process with the same id may have left.
        fs::remove_all(dir);
        const json box = {{"type", "BoxCollider"}, {"size", {1, 1, 1}}};
        // The scene names this template as "kit/cube", without the templates folder and the
        // extension. The same goes for the coin and the boom below.
        WriteTemplate(dir, "templates/kit/cube.json",
                      {{"name", "Cube"},
                       {"tag", "Cube"},
                       {"layer", 6},
                       {"components",
                        {{{"type", "Cube"},
                          {"PhysicMaterial_Ice", {{"dynamicFriction", 0.02}, {"staticFriction", 0.02}}},
                          {"PhysicMaterial_Std", {{"dynamicFriction", 0.6}, {"staticFriction", 0.6}}}},
                         {{"type", "Rigidbody"}, {"angularDrag", 0.5}},
                         box}},
                       {"children",
                        {{{"name", "Body"},
                          {"components",
                           {{{"type", "MeshFilter"}, {"mesh", {{"primitive", "Box"}}}},
                            {{"type", "MeshRenderer"}, {"materials", {{{"color", "#FFFFFF"}}}}}}}},
                         {{"name", "Trail"}, {"components", {{{"type", "TrailRenderer"}}}}}}}});
        WriteTemplate(dir, "templates/kit/coin.json",
                      {{"name", "Coin"},
                       {"components",
                        {{{"type", "RectTransform"},
                          {"anchorMin", {0, 0}},
                          {"anchorMax", {0, 0}},
                          {"sizeDelta", {40, 40}}},
                         {{"type", "WinCoin"}}}}});
        WriteTemplate(dir, "templates/kit/fire_boom.json",
                      {{"name", "FireBoom"}, {"components", {{{"type", "FireBoom"}}, {{"type", "ParticleSystem"}}}}});
        // atexit takes a plain function pointer, so the lambda cannot capture dir and builds the
        // same path again from the process id.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("gw-kitmodules-" + std::to_string(::getpid())), ec);
        });
        return dir;
    }();
    return root;
}

// A figure of `level` at pos, on the field layer.
inline json FigurObject(const std::string& name, Vector3 pos, int level) {
    // The _renderer path assumes that the object sits directly under "Game", which is where Load
    // puts its extra objects. The name must be unique there for the path to find this figure.
    return {{"name", name},
            {"tag", "Figur"},
            {"layer", 6},
            {"pos", {pos.x, pos.y, pos.z}},
            {"components",
             {{{"type", "Figur"}, {"levelFigur", level}, {"_renderer", "Game/" + name}, {"nomerMaterial", 0}},
              {{"type", "BoxCollider"}, {"size", {1, 2, 1}}},
              {{"type", "MeshFilter"}, {"mesh", {{"primitive", "Box"}}}},
              {{"type", "MeshRenderer"}, {"materials", {{{"color", "#888888"}}}}}}}};
}

// What a test may vary in the shared scene: how many entries the cube level table gets, and the
// pool size of the cube factory.
struct SceneOptions {
    int levels = 5;
    int cubePool = 4;
};

class KitModulesTest : public ::testing::Test {
protected:
    // Component types must be registered before Load, since the scene document refers to them by
    // name.
    KitModulesTest() {
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        eng::RegisterPhysicsComponents(r);
        eng::RegisterUiComponents(r);
        RegisterStatesComponents(r);
        RegisterInputComponents(r);
        RegisterDataComponents(r);
        RegisterProjectilesComponents(r);
        RegisterCoinsComponents(r);
        RegisterCountersComponents(r);
        RegisterCubesComponents(r);
        // Physics settings are shared by the whole process, so they are reset before the world is
        // built and again after the test.
        eng::Physics::ResetSettings();
        eng::EngineOptions o;
        o.assetsDir = AssetsRoot();
        // The test framework makes a new fixture object for each test, so each one gets a fresh
        // data folder and starts without saved values.
        dataDir = AssetsRoot() / ("data-" + std::to_string(++Runs()));
        std::filesystem::create_directories(dataDir);
        o.dataDir = dataDir;
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
        // The physics world and the driver both take a reference to the engine, so it has to exist
        // first.
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
    }
    ~KitModulesTest() override {
        // Taken down in reverse order, so nothing is left holding a reference to an engine that is
        // gone.
        driver.reset();
        physics.reset();
        engine.reset();
        eng::Physics::ResetSettings();
    }
    // A static inside the function, because a member would start at 0 again with each new fixture
    // object.
    static int& Runs() {
        static int n = 0;
        return n;
    }

    // The services every kit test scene shares, then `extra` inside the game state.
    void Load(const SceneOptions& k, json extra = json::array()) {
        json levels = json::array();
        const char* colours[] = {"#FFFFFF", "#FF0000", "#00FF00", "#0000FF", "#FFFF00", "#FF00FF", "#00FFFF"};
        // Builds one table entry per level. After seven colours the list starts over, so the
        // eighth entry is white again.
        for (int i = 0; i < k.levels; ++i) levels.push_back({{"color", colours[i % 7]}});
        json children = {
            {{"name", "Data"}, {"components", {{{"type", "DataMainManager"}}}}},
            {{"name", "Vibro"}, {"components", {{{"type", "VibroManager"}}}}},
            {{"name", "Booms"},
             {"components",
              {{{"type", "FireBoomFactory"}, {"poolSize", 5}, {"PrefabFireBoom", "kit/fire_boom"}},
               {{"type", "FireBoomManager"}}}}},
            {{"name", "Figurs"}, {"components", {{{"type", "FigurManager"}}}}},
            {{"name", "Canvas"},
             {"components", {{{"type", "RectTransform"}}, {{"type", "Canvas"}, {"renderMode", "ScreenSpaceOverlay"}}}},
             {"children",
              {{{"name", "Counter"},
                {"components",
                 {{{"type", "RectTransform"},
                   {"anchorMin", {1, 1}},
                   {"anchorMax", {1, 1}},
                   {"anchoredPosition", {-100, -100}}}}}},
               {{"name", "Coins"},
                {"components",
                 {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}, {"sizeDelta", {0, 0}}},
                  {{"type", "WinCoinFactory"}, {"PrefabWinCoin", "kit/coin"}},
                  {{"type", "WinCoinManager"}, {"canvas", "Game/Canvas"}, {"target_4", "Game/Canvas/Counter"}}}}}}}},
            {{"name", "Cubes"},
             {"components",
              {{{"type", "CubeFactory"}, {"poolSize", k.cubePool}, {"PrefabCube", "kit/cube"}},
               {{"type", "CubeManager"}, {"_cubeConfig", {{"LevelMaterialS", levels}}}}}}},
        };
        // A test's own objects come after the shared services in the list, as children of "Game"
        // beside them.
        for (auto& e : extra) children.push_back(e);
        // "States" names "Game" as its initial state, and "Game" has its own context, so the
        // services and a test's extra objects are set up together within it.
        json doc = {{"objects",
                     {{{"name", "Main Camera"},
                       {"tag", "MainCamera"},
                       {"pos", {0, 20, -10}},
                       {"rot", {60, 0, 0}},
                       {"components", {{{"type", "Camera"}}}}},
                      {{"name", "States"},
                       {"components", {{{"type", "SceneStateManager"}, {"InitialStates", {"Game"}}}}}},
                      {{"name", "Game"},
                       {"context", true},
                       {"components", {{{"type", "SceneState"}, {"updateParentState", true}}}},
                       {"children", children}}}}};
        std::string error;
        // A failed assertion leaves only Load, before Data() is used. The calling test itself goes
        // on unless it checks for that.
        ASSERT_TRUE(engine->LoadSceneDocument(doc, "scenes/kit.json", "kit", &error)) << error;
        // Put in place only after the scene has loaded, so files.saves counts what is written from
        // here on.
        Data().SetFiles(&files);
        // Runs the first frame, so start hooks have been called before the test touches a manager.
        driver->Step();
    }

    template <class T>
    T* Get(const std::string& path) const {
        eng::GameObject* go = engine->world().Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // This accessor and those below dereference the result of Get without a check, so they may
    // only be used after a successful Load.
    CubeManager& Cubes() const { return *Get<CubeManager>("Game/Cubes"); }
    FigurManager& Figurs() const { return *Get<FigurManager>("Game/Figurs"); }
    WinCoinManager& Coins() const { return *Get<WinCoinManager>("Game/Canvas/Coins"); }
    DataMainManager& Data() const { return *Get<DataMainManager>("Game/Data"); }
    // Counts the booms in use through the factory's pool, which the scene sets up with a size of
    // 5.
    int BoomsOut() const { return Get<FireBoomManager>("Game/Booms")->fireBoomFactory->pool()->NumActive(); }
    // Reads the value held by the store, not the file. std::get throws if countCoin is held as
    // anything but an int32_t.
    int SavedCoins() const { return std::get<int32_t>(*Data().GetDataMain(DataMainPeremen::countCoin)); }
    std::vector<WinCoin*> CoinsOut() const {
        std::vector<WinCoin*> out;
        // The search finds coins whether they are in play or not, and isOut keeps the ones that
        // are.
        for (WinCoin* c : engine->world().FindObjectsOfType<WinCoin>(true))
            if (c->isOut()) out.push_back(c);
        return out;
    }

    // A registered cube of `level` at pos, at rest and in play.
    AbstractCube* CubeAt(int level, Vector3 pos) {
        // Creat may give no cube. The null is passed on to the caller, so a test can check for it.
        AbstractCube* c = Cubes().Creat(level);
        if (c) c->transform().SetPosition(pos);
        return c;
    }

    void Frames(int n) { driver->RunFrames(n); }

    // Declared before the engine, because the store keeps using this object by address until the
    // engine is destroyed. It is new for each test, so saves starts at 0.
    CountingFiles files;
    std::filesystem::path dataDir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::HeadlessDriver> driver;
};

} // namespace kittest
