/*
 * Gives a pool test a fresh engine that reads its templates from a temporary directory and is
 * stepped by hand, frame by frame. The fixture registers the component types, then builds the
 * engine and its driver; the test loads a scene made by the JSON builders and looks objects up by
 * path. The probes append to one trace shared by the whole process, so the fixture's constructor
 * empties it before a test starts. The directory is filled on first use and then shared by later
 * tests in the process.
 */
#pragma once
// A headless engine over a copy of the shipped pool templates plus test templates, and probe kinds
// that trace their pool hooks.
#include "framework/pools/EffectKinds.h"
#include "framework/pools/EffectManager.h"
#include "framework/pools/PoolsComponents.h"
#include "framework/pools/TextManager.h"
#include "framework/pools/TextStd.h"
#include "platform/app/Headless.h"
#include "platform/render/Camera.h"
#include "platform/services/Log.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

namespace poolstest {

using namespace Groundwork;
using nlohmann::json;

// The static inside an inline function is one vector for every source file that includes this
// header, so probes and tests see the same trace.
inline std::vector<std::string>& Trace() {
    static std::vector<std::string> t;
    return t;
}
// Reads the state in the hierarchy, so an object that is active itself but sits under an inactive
// parent gives "0".
inline std::string Active(const eng::Component& c) { return c.gameObject().activeInHierarchy() ? "1" : "0"; }

// An effect that stays out until hidden and traces its hooks with its activation at that moment.
class ProbeEffect : public Effect_balloon {
public:
    void Awake() override { Trace().push_back("awake active=" + Active(*this)); }
    void OnSpawned(eng::IMemoryPool* from) override {
        // Traced before the base hook runs, so the entry shows the activation on entry and not
        // what the base leaves behind.
        Trace().push_back("spawned active=" + Active(*this));
        Effect_balloon::OnSpawned(from);
    }
    void OnDespawned() override {
        Trace().push_back("despawned active=" + Active(*this));
        Effect_balloon::OnDespawned();
    }
    void Show(eng::Vector3 pos) override {
        Trace().push_back("show");
        Effect_balloon::Show(pos);
    }
};

// The floating text kind, tracing its hooks the same way.
class ProbeText : public TextStd {
public:
    void OnSpawned(eng::IMemoryPool* from) override {
        Trace().push_back("spawned active=" + Active(*this));
        TextStd::OnSpawned(from);
    }
    void OnDespawned() override {
        Trace().push_back("despawned active=" + Active(*this));
        TextStd::OnDespawned();
    }
};

// The shipped templates, materials, sprites and fonts, copied once per run, plus the test templates.
inline const std::filesystem::path& AssetsRoot() {
    // The lambda runs on the first call and its result is kept, so later fixtures reuse the same
    // files.
    static const std::filesystem::path root = [] {
        namespace fs = std::filesystem;
        // The process id keeps test processes that run at the same time out of each other's files.
        const fs::path dir = fs::temp_directory_path() / ("gw-pools-" + std::to_string(::getpid()));
        // A process id can come round again, so a directory left by an earlier run is emptied
        // first.
        fs::remove_all(dir);
        const fs::path shipped = GW_ASSETS_DIR;
        for (const char* sub : {"templates/pools", "materials/pools", "sprites", "fonts"}) {
            // The copy does not create missing parent directories, so the nested target has to
            // exist before it.
            fs::create_directories(dir / sub);
            fs::copy(shipped / sub, dir / sub, fs::copy_options::recursive);
        }
        auto write = [&](const std::string& rel, const json& doc) {
            fs::create_directories((dir / rel).parent_path());
            // The stream is a temporary and closes at the end of the statement, so the file is
            // complete before an engine reads it.
            std::ofstream(dir / rel) << doc.dump(2);
        };
        write("templates/test/probe_effect.json",
              {{"name", "Probe"}, {"components", {{{"type", "ProbeEffect"}}}}});
        // The label's size of 3 is a known value that the font size test expects back after a
        // reuse.
        write("templates/test/probe_text.json",
              {{"name", "ProbeText"},
               {"components", {{{"type", "ProbeText"}}}},
               {"children",
                {{{"name", "Label"}, {"components", {{{"type", "TextLabel"}, {"fontSize", 3}}}}}}}});
        // std::atexit takes a plain function pointer, so the lambda captures nothing and builds
        // the path again from the process id. The error_code overload keeps a failed removal from
        // throwing during exit.
        std::atexit([] {
            std::error_code ec;
            fs::remove_all(fs::temp_directory_path() / ("gw-pools-" + std::to_string(::getpid())), ec);
        });
        return dir;
    }();
    return root;
}

// The effects installer with one record per type; the KaPow kind and the sizes vary per test.
inline json EffectsObject(const std::string& kaPow = "pools/effect_kapow", int poolSize = 2) {
    return {{"name", "Effects"},
            {"components",
             {{{"type", "EffectFactory"},
               {"effectSablonS",
                {{{"typeEffect", "CanEat"}, {"prefabEffect", "pools/effect_can_eat"}, {"poolSize", poolSize}},
                 {{"typeEffect", "Magic"}, {"prefabEffect", "pools/effect_magic"}, {"poolSize", poolSize}},
                 {{"typeEffect", "KaPow"}, {"prefabEffect", kaPow}, {"poolSize", poolSize}}}}},
              {{"type", "EffectManager"}}}}};
}

// TextFactory has to stay the first component, because a test replaces its PrefabText through
// components[0].
inline json TextsObject(int poolSize = 3, const std::string& prefab = "pools/text_std", float hight = 2,
                        float time = 4) {
    return {{"name", "Texts"},
            {"components",
             {{{"type", "TextFactory"}, {"poolSize", poolSize}, {"PrefabText", prefab}},
              {{"type", "TextManager"}, {"_textConfig", {{"HightAnim", hight}, {"TimeAmin", time}}}}}}};
}

class PoolsTest : public ::testing::Test {
protected:
    PoolsTest() {
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        eng::RegisterUiComponents(r);
        RegisterPoolsComponents(r);
        // Registered before any scene is loaded, since the test templates refer to the probes by
        // these names.
        r.Register<ProbeEffect>("ProbeEffect");
        r.Register<ProbeText>("ProbeText");
        Trace().clear();
        eng::EngineOptions o;
        o.assetsDir = AssetsRoot();
        // Lies under the assets copy, so the removal at exit takes it too.
        o.dataDir = AssetsRoot() / "data";
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
    }

    bool Load(json objects, std::string* error = nullptr) {
        return engine->LoadSceneDocument(json{{"objects", std::move(objects)}}, "scenes/pools.json", "pools",
                                         error);
    }
    eng::GameObject* Find(const std::string& path) const { return engine->world().Find(path); }
    template <class T>
    T* Get(const std::string& path) const {
        // Null means either that nothing is at the path or that the object there has no T.
        eng::GameObject* go = Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    // A plain object to hang things under.
    eng::Transform* MakeObject(const std::string& name, eng::Vector3 pos) {
        eng::GameObject* go = engine->world().activeScene().CreateGameObject(name);
        go->transform().SetPosition(pos);
        // The object is made outside a scene load, so its lifecycle is started by hand, after the
        // position is set.
        engine->world().StartLifecycle({go});
        return &go->transform();
    }

    void SetTimeScale(float s) { engine->world().time().timeScale = s; }
    void Frames(int n) { driver->RunFrames(n); }
    // Frames run until done() holds, or -1 when it did not within maxFrames.
    int FramesUntil(const std::function<bool()>& done, int maxFrames) {
        // Steps before it asks, so at least one frame runs when maxFrames is positive: a condition
        // that first holds after the third step gives 3.
        for (int i = 1; i <= maxFrames; ++i) {
            driver->Step();
            if (done()) return i;
        }
        return -1;
    }

    std::unique_ptr<eng::Engine> engine;
    // Declared after the engine it was built on, so it is destroyed first.
    std::unique_ptr<eng::HeadlessDriver> driver;
};

} // namespace poolstest
