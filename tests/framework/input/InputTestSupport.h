/*
 * Builds a headless engine on a temporary folder and gives tests the means to load objects into
 * it, step it and reach their components. Constructing a Harness registers the input components,
 * so Load can then create them from JSON. A test queues input on the driver's script, runs frames
 * through the driver and looks at the result through Find.
 */
#pragma once
// An engine with a one-scene document, run headless, for the touch and haptics tests.
#include "framework/input/InputComponents.h"
#include "platform/app/Headless.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace inputtest {

class TempDir {
public:
    TempDir() {
        // The process id keeps parallel test processes apart, and the counter keeps apart the
        // harnesses made within one process.
        static int n = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("gw-input-" + std::to_string(::getpid()) + "-" + std::to_string(++n));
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

class Harness {
public:
    explicit Harness(float frameTime = 1.0f / 60.0f) {
        Groundwork::RegisterInputComponents(eng::ComponentRegistry::Global());
        eng::EngineOptions o;
        o.assetsDir = dir.path();
        o.dataDir = dir.path() / "data";
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
        driver = std::make_unique<eng::HeadlessDriver>(*engine, frameTime);
    }
    // objects is the text of a JSON array, spliced into the scene document as it stands.
    void Load(const std::string& objects) {
        std::string err;
        ASSERT_TRUE(engine->LoadSceneDocument(nlohmann::json::parse(R"({"objects": )" + objects + "}"),
                                              "scenes/input.json", "input", &err))
            << err;
    }
    template <class T>
    T& Find(const char* path) {
        eng::GameObject* go = engine->world().Find(path);
        EXPECT_NE(go, nullptr) << path;
        return *go->GetComponent<T>();
    }

    // Members are destroyed from the bottom up, so the driver goes before the engine it refers to,
    // and the folder is removed last.
    TempDir dir;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::HeadlessDriver> driver;
};

} // namespace inputtest
