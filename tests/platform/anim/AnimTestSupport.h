/*
 * Builds the surroundings a test needs: a temporary folder to write asset files into, and an
 * engine that loads a scene from JSON text and is stepped by a fixed frame time. A test writes its
 * files first, then constructs the world over that folder, loads a scene, advances frames and
 * looks up objects or components by path. Component registration and the asset cache are shared
 * across the process, so constructing a world clears that cache.
 */
#pragma once
// A headless engine with the animation module registered, over a throwaway assets folder that
// tests write controllers, clips and templates into.
#include "platform/anim/AnimAssets.h"
#include "platform/anim/AnimComponents.h"
#include "platform/app/Headless.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace animtest {

using namespace eng;

class TempDir {
public:
    // The process id separates test processes running side by side, and the counter separates
    // folders within one process.
    TempDir() {
        static int n = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("gw-anim-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
        std::filesystem::create_directories(root_);
    }
    ~TempDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // A copy would delete the same folder a second time, while the first owner may still use it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    void Write(const std::string& rel, const std::string& text) const {
        auto p = root_ / rel;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // loader opens it.
        std::ofstream(p) << text;
    }
    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
};

struct AnimWorld {
    explicit AnimWorld(const std::filesystem::path& assets = GW_ASSETS_DIR, float frameTime = 1.0f / 60.0f) {
        RegisterAnimComponents(ComponentRegistry::Global());
        EngineOptions o;
        o.loadProjectContext = false;
        o.assetsDir = assets;
        engine = std::make_unique<Engine>(o);
        AnimAssets::ClearCache();
        driver = std::make_unique<HeadlessDriver>(*engine, frameTime);
    }
    ~AnimWorld() {
        // The driver was built on a reference to the engine, so it goes first.
        driver.reset();
        engine.reset();
    }
    void Load(const std::string& json) {
        std::string error;
        // A failed ASSERT leaves only this function; the calling test carries on.
        ASSERT_TRUE(engine->LoadSceneDocument(nlohmann::json::parse(json), "test.json", "test", &error))
            << error;
    }
    GameObject* Find(const char* path) { return engine->world().Find(path); }
    template <class T>
    T* Get(const char* path) {
        GameObject* go = Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    void Frames(int n) { driver->RunFrames(n); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<HeadlessDriver> driver;
};

inline int CountLevel(const LogCapture& log, LogLevel level) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.level == level ? 1 : 0;
    return n;
}

} // namespace animtest
