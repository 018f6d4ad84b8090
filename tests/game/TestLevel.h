#pragma once
// The game's test level (assets/scenes/test_level.json) run headless, with physics and the null
// renderer, a fresh persistent-data folder, and pointer input scripted through the touch manager.
// A test may edit the level's document before it loads (move the finish, add enemies).
#include "apps/runner/Modules.h"
#include "framework/data/DataMainManager.h"
#include "game/flow/GameManager.h"
#include "game/player/PL_Control.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "game/player/PL_Move.h"
#include "game/player/PL_X.h"
#include "platform/app/Headless.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace gametest {

using nlohmann::json;

class TempDir {
public:
    TempDir() {
        static int n = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("gw-game-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The level's document as shipped.
inline json TestLevelDoc() {
    std::ifstream in(std::filesystem::path(GW_ASSETS_DIR) / "scenes/test_level.json");
    return json::parse(in);
}

// The object called name anywhere in the document (objects and children), or null.
inline json* FindObject(json& list, const std::string& name) {
    for (auto& o : list) {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (json* c = FindObject(o["children"], name)) return c;
    }
    return nullptr;
}

// The level's "Game" context, where the level's things live.
inline json& GameChildren(json& doc) { return (*FindObject(doc["objects"], "Game"))["children"]; }

// A plain enemy: a tagged trigger box in the blob's path.
inline json Enemy(const std::string& name, float x, float z) {
    return json{{"name", name},
                {"tag", "Enemy"},
                {"pos", {x, 0, z}},
                {"components", json::array({json{{"type", "BoxCollider"},
                                                 {"isTrigger", true},
                                                 {"center", {0, 0.5, 0}},
                                                 {"size", {0.4, 1, 0.2}}}})}};
}

// Save-file writes, counted at the file that every save writes first.
class CountingFiles : public Groundwork::DataMainFiles {
public:
    void WriteSynced(const std::string& path, std::span<const std::uint8_t> bytes) override {
        if (path.ends_with("/DataMain_new.bin")) ++saves;
        Default().WriteSynced(path, bytes);
    }
    int saves = 0;
};

struct LevelOptions {
    float frameTime = 1.0f / 60.0f;
    // 1300 pixels: a drag of 50 pixels is a pending offset of exactly 1.3 * 50 / 1300 = 0.05.
    int screenWidth = 1300;
    std::optional<int32_t> level;
    std::optional<float> speed;
};

class TestLevel {
public:
    explicit TestLevel(LevelOptions o = {}) : options(o) {
        RegisterAllComponents();
        std::filesystem::create_directories(data());
        if (options.level || options.speed) {
            Groundwork::DataMainManager store(data().string());
            store.Load();
            if (options.level) store.SetDataMain(Groundwork::DataMainPeremen::nLevel, *options.level, false);
            if (options.speed) store.SetDataMain(Groundwork::DataMainPeremen::speed, *options.speed, false);
            store.Save();
        }
        eng::EngineOptions e;
        e.dataDir = data();
        e.screenWidth = options.screenWidth;
        e.screenHeight = options.screenWidth * 16 / 9;
        e.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(e);
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        render = std::make_unique<eng::RenderSystem>(*engine);
        driver = std::make_unique<eng::HeadlessDriver>(*engine, options.frameTime);
    }

    std::filesystem::path data() const { return dir.path() / "data"; }

    // Loads the level (after edit, if given); false with the engine's message in `error`.
    bool TryLoad(const std::function<void(json&)>& edit = {}) {
        json doc = TestLevelDoc();
        if (edit) edit(doc);
        error.clear();
        if (!engine->LoadSceneDocument(doc, "scenes/test_level.json", "test_level", &error)) return false;
        store().SetFiles(&files);
        return true;
    }
    void Load(const std::function<void(json&)>& edit = {}) {
        ASSERT_TRUE(TryLoad(edit)) << error;
        // The first frame runs every start hook.
        Step();
    }

    template <class T>
    T& Find(const char* path) {
        eng::GameObject* go = engine->world().Find(path);
        if (!go) throw std::runtime_error(std::string("no object ") + path);
        T* c = go->GetComponent<T>();
        if (!c) throw std::runtime_error(std::string("no component on ") + path);
        return *c;
    }
    Runner::PL_Main& player() { return Find<Runner::PL_Main>("Game/Player"); }
    Runner::GameManager& flow() { return Find<Runner::GameManager>("Game/Flow"); }
    Groundwork::DataMainManager& store() { return Find<Groundwork::DataMainManager>("Systems"); }
    eng::Transform& root() { return player().transform(); }
    eng::Transform& body() { return player().pl_Mesh->transform(); }

    int64_t frame() const { return engine->world().time().frameCount; }
    void Step(int64_t frames = 1) { driver->RunFrames(frames); }
    bool RunUntil(const std::function<bool()>& cond, int64_t maxFrames) {
        return driver->RunUntil(cond, maxFrames);
    }

    // The pointer goes down at x (on the coming frame) and stays down; the first touch starts the run.
    void Press(float x = 650) {
        pointerX = x;
        driver->script().Press(frame() + 1, {x, 500});
        Step();
    }
    // The held pointer moves by dx pixels in the coming frame.
    void DragBy(float dx) {
        pointerX += dx;
        driver->script().Move(frame() + 1, {pointerX, 500});
        Step();
    }
    void Release() {
        driver->script().Release(frame() + 1, {pointerX, 500});
        Step();
    }
    // Tap to start, and keep the pointer down without moving.
    void StartRun() { Press(); }

    // analytics.jsonl, one object per line.
    std::vector<json> Analytics() const {
        std::vector<json> out;
        std::ifstream in(data() / "analytics.jsonl");
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) out.push_back(json::parse(line));
        return out;
    }

    LevelOptions options;
    TempDir dir;
    CountingFiles files;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::RenderSystem> render;
    std::unique_ptr<eng::HeadlessDriver> driver;
    std::string error;
    float pointerX = 650;
};

} // namespace gametest
