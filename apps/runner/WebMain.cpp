// runner in the browser: the same game in a page of our own (apps/runner/web/index.html). The
// options come from the page's address instead of a command line:
//   ?scene=NAME|INDEX   start in this scene instead of the boot scene
//   ?seed=S             seed of the game's random generators
//   ?logTouches=1       print a line per touch to the browser console (the runner's --log-touches)
//   ?log=debug          debug lines too (haptic requests, ...)
//   ?pixelRatio=R       draw at most R pixels per CSS pixel (default 3)
//   ?antialias=0        no multisampling
//   ?frameTime=S        every frame advances S seconds of game time, whatever the real time (tests)
//   ?autoplay=1         the bot plays: its taps and drags go into the game's input before each frame,
//                       and after a result it taps the result screen's button, so the levels follow on
// Saves go to an IndexedDB-backed folder; see platform/app/WebStorage.h.
#include "apps/runner/Demo.h"
#include "apps/runner/ErrorScreen.h"
#include "apps/runner/Modules.h"
#include "apps/runner/SceneChoice.h"
#include "framework/core/Rand.h"
#include "framework/data/DataMainManager.h"
#include "game/bot/AutoBot.h"
#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"
#include "platform/app/WebDriver.h"
#include "platform/app/WebStorage.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Haptics.h"
#include "platform/services/Log.h"

#include <emscripten/emscripten.h>

#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace {

// The value of a parameter of the page's address, if present.
// clang-format off
EM_JS(int, gw_url_param, (const char* name, char* out, int size), {
    const v = new URLSearchParams(location.search).get(UTF8ToString(name));
    if (v === null) return -1;
    stringToUTF8(v, out, size);
    return lengthBytesUTF8(v);
});
// clang-format on

// clang-format off
EM_JS(void, gw_console, (int level, const char* text), {
    const t = UTF8ToString(text);
    if (level >= 3) console.error(t);
    else if (level == 2) console.warn(t);
    else if (level == 1) console.log(t);
    else console.debug(t);
});
// clang-format on

// clang-format off
EM_JS(void, gw_show_fatal, (const char* text), {
    if (Module.onFatal) Module.onFatal(UTF8ToString(text));
});
// clang-format on

// clang-format off
EM_JS(void, gw_publish_scene, (const char* name, int index), {
    const p = Module.gwProbe || (Module.gwProbe = {});
    p.scene = UTF8ToString(name);
    p.sceneIndex = index;
    p.sceneAt = performance.now();
});
// clang-format on

// The level's flow and the blob, for the page's tests: status (0 begin, 5 run, 10 win, 20 loss).
// clang-format off
EM_JS(void, gw_publish_game, (int status, double x, double z, double size), {
    const p = Module.gwProbe || (Module.gwProbe = {});
    p.game = status < 0 ? null : { status: status, x: x, z: z, size: size };
});
// clang-format on

std::optional<std::string> Param(const char* name) {
    char buf[256];
    const int n = gw_url_param(name, buf, sizeof buf);
    if (n < 0) return std::nullopt;
    return std::string(
        buf, static_cast<size_t>(n < static_cast<int>(sizeof buf) ? n : static_cast<int>(sizeof buf) - 1));
}

template <class T>
std::optional<T> Number(const std::string& text) {
    T v{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

bool IsIndex(const std::string& s) {
    return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

int LogLevelNumber(eng::LogLevel level) {
    switch (level) {
    case eng::LogLevel::Debug:
        return 0;
    case eng::LogLevel::Info:
        return 1;
    case eng::LogLevel::Warning:
        return 2;
    case eng::LogLevel::Error:
        return 3;
    }
    return 1;
}

// Everything the page runs; it lives as long as the page.
struct WebApp {
    eng::IdbfsFlusher flusher;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::RenderSystem> render;
    std::unique_ptr<eng::WebDriver> driver;
    std::unique_ptr<Runner::AutoBot> bot;
    std::string sceneShown;
    bool sceneFailed = false;

    void Fatal(const std::string& message) {
        eng::Log::Error("runner: " + message);
        gw_show_fatal(message.c_str());
    }

    void ShowError(const std::string& message) {
        sceneFailed = true;
        std::string error;
        if (!ShowErrorScreen(*engine, message, &error))
            Fatal("the error screen cannot be shown: " + error + "\n" + message);
    }

    eng::Ref<Runner::GameManager> gameManager;

    void PublishScene() {
        const eng::Scene& scene = engine->world().activeScene();
        if (scene.name() != sceneShown) {
            sceneShown = scene.name();
            gw_publish_scene(sceneShown.c_str(), scene.buildIndex());
            gameManager = engine->world().FindObjectOfType<Runner::GameManager>();
        }
        Runner::GameManager* flow = gameManager.get();
        Runner::PL_Main* blob = flow ? flow->pl_Main.get() : nullptr;
        if (!flow) {
            gw_publish_game(-1, 0, 0, 0);
            return;
        }
        const eng::Vector3 at = blob ? blob->transform().position() : eng::Vector3{};
        gw_publish_game(static_cast<int>(flow->statusGame), static_cast<double>(at.x),
                        static_cast<double>(at.z), blob ? static_cast<double>(blob->sizePlayer) : 0.0);
    }

    bool Start() {
        eng::Log::SetSink([](eng::LogLevel level, std::string_view text) {
            const std::string line(text);
            gw_console(LogLevelNumber(level), line.c_str());
        });
        if (Param("log") == "debug") eng::Log::SetMinLevel(eng::LogLevel::Debug);
        TouchLog::enabled = Param("logTouches") == "1";

        eng::EngineOptions options;
        options.assetsDir = "/assets";
        options.dataDir = eng::kWebPersistentDataPath;
        options.buildList = Runner::BuildListFor(options.assetsDir, Param("scene").value_or(""));
        if (auto seed = Param("seed")) {
            const auto v = Number<uint64_t>(*seed);
            if (!v) {
                Fatal("the address parameter seed='" + *seed + "' is not a number");
                return false;
            }
            options.seed = *v;
            // A page asked for a seed plays the same run every time: the game's own stream too.
            Groundwork::Rand::Seed(static_cast<uint32_t>(*v));
        }
        eng::WebOptions web;
        if (auto ratio = Param("pixelRatio")) {
            const auto v = Number<double>(*ratio);
            if (!v || !(*v >= 0.25 && *v <= 8)) {
                Fatal("the address parameter pixelRatio='" + *ratio + "' is not a number from 0.25 to 8");
                return false;
            }
            web.maxPixelRatio = *v;
        }
        web.antialias = Param("antialias") != "0";
        if (auto autoplay = Param("autoplay")) {
            if (*autoplay != "0" && *autoplay != "1") {
                Fatal("the address parameter autoplay='" + *autoplay + "' is not 0 or 1");
                return false;
            }
            if (*autoplay == "1")
                bot = std::make_unique<Runner::AutoBot>(Runner::AutoBot::Options{options.seed, true});
        }
        if (auto frameTime = Param("frameTime")) {
            const auto v = Number<double>(*frameTime);
            if (!v || !(*v > 0 && *v <= 0.25)) {
                Fatal("the address parameter frameTime='" + *frameTime +
                      "' is not a number of seconds above 0, at most 0.25");
                return false;
            }
            web.fixedFrameTime = static_cast<float>(*v);
        }

        RegisterAllComponents();
        try {
            engine = std::make_unique<eng::Engine>(options);
            physics = std::make_unique<eng::PhysicsWorld>(*engine);
            render = std::make_unique<eng::RenderSystem>(*engine);
            driver = std::make_unique<eng::WebDriver>(*engine, web);
        } catch (const std::exception& e) {
            Fatal(e.what());
            return false;
        }
        eng::Log::Info("runner: " + driver->glVersion());

        engine->sceneLoadFailedHooks.push_back([this](const std::string& message) {
            eng::Log::Error("runner: a scene cannot be loaded: " + message);
            ShowError(message);
        });
        std::string error;
        bool loaded = false;
        const auto scene = Param("scene");
        if (!scene) {
            loaded = engine->sceneCountInBuildSettings() > 0 && engine->LoadScene(0, &error);
        } else if (IsIndex(*scene)) {
            loaded = engine->LoadScene(std::stoi(*scene), &error);
        } else {
            loaded = engine->LoadScene(*scene, &error);
        }
        if (!loaded) {
            if (error.empty()) error = "the build list has no scenes";
            eng::Log::Error("runner: cannot start: " + error);
            ShowError(error);
        }
        if (bot)
            driver->beforeTick = [this](int64_t, float& dt) {
                bot->Feed(engine->world(), engine->input(), dt);
            };
        driver->onFrame = [this](int64_t) { PublishScene(); };
        driver->onFatal = [this](const std::string& message) { Fatal(message); };
        PublishScene();
        driver->Start();
        return true;
    }
};

WebApp* g_app = nullptr;

std::optional<Groundwork::DataMainPeremen> Key(int key) {
    const auto k = static_cast<Groundwork::DataMainPeremen>(key);
    if (!Groundwork::DataMain::Find(k)) return std::nullopt;
    return k;
}

// Stores one value through the store's three-file protocol, as the desktop's groundwork-save does.
// The ticket of the flush that makes it durable, or -1 when the value was refused or not written.
double SaveValue(int key, const Groundwork::DataMainValue& value) {
    const auto k = Key(key);
    if (!k || !g_app) return -1;
    Groundwork::DataMainManager store(g_app->engine->persistentDataPath().string());
    store.Load();
    if (Groundwork::TypeOf(value) != Groundwork::DataMain::Find(*k)->type) return -1;
    try {
        store.SetDataMain(*k, value, true);
    } catch (const std::exception& e) {
        eng::Log::Error(std::string("runner: the save failed: ") + e.what());
        return -1;
    }
    return static_cast<double>(eng::PersistentStorage::lastRequested());
}

} // namespace

// The page's tools (Module.gwDebug in prejs.js) call these.
extern "C" {
EMSCRIPTEN_KEEPALIVE double gw_debug_save_int(int key, int value) { return SaveValue(key, int32_t{value}); }
EMSCRIPTEN_KEEPALIVE double gw_debug_save_float(int key, float value) { return SaveValue(key, value); }
// The saved value as a fresh store reads it from the folder (NaN for a key outside the table).
EMSCRIPTEN_KEEPALIVE double gw_debug_saved_number(int key) {
    const auto k = Key(key);
    if (!k || !g_app) return __builtin_nan("");
    Groundwork::DataMainManager store(g_app->engine->persistentDataPath().string());
    store.Load();
    const auto v = store.GetDataMain(*k);
    if (const auto* i = std::get_if<int32_t>(&*v)) return *i;
    if (const auto* f = std::get_if<float>(&*v)) return static_cast<double>(*f);
    return __builtin_nan("");
}
EMSCRIPTEN_KEEPALIVE void gw_debug_haptic(int kind) {
    eng::Haptics::Play(static_cast<eng::HapticTypes>(kind));
}
}

int main() {
    g_app = new WebApp; // lives as long as the page: the frame loop runs on after main returns
    return g_app->Start() ? 0 : 1;
}
