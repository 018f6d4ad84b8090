// runner: the game's main program. Headless runs are reproducible: fixed frame time, seeded random.
#include "apps/common/AppRun.h"
#include "apps/runner/Demo.h"
#include "apps/runner/ErrorScreen.h"
#include "apps/runner/Modules.h"
#include "apps/runner/Watch.h"
#include "apps/runner/Tools.h"
#include "apps/runner/SceneChoice.h"
#include "framework/core/Rand.h"
#include "platform/app/Headless.h"
#include "platform/app/WindowDriver.h"
#include "platform/render/RenderSystem.h"
#include "platform/io/SceneFile.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>

namespace {

// Takes the game from command line to exit code. Options are parsed and checked first, and a
// validate or replay request is answered before any engine exists here. Otherwise the engine is
// built, the start scene loaded, then the bot, recorder and file watch attached, and frames run in
// a window or headless. The flag sceneFailed is shared by the load hook, the first load and both
// ways of running, and turns the final exit code non-zero. The recorder is closed after the frames
// end and before the exit code is chosen.
bool IsIndex(const std::string& s) {
    return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// "540x960" as a width and a height, each between 64 and 4096.
std::optional<std::pair<int, int>> ParseSize(const std::string& s) {
    const auto x = s.find('x');
    if (x == std::string::npos) return std::nullopt;
    const std::string w = s.substr(0, x), h = s.substr(x + 1);
    // Digits only, at most eight, so std::stoi below can neither throw nor overflow. Only the
    // first 'x' splits: "540x960x2" leaves "960x2" as the height and is refused, as are "x960" and
    // "-540x960".
    if (!IsIndex(w) || !IsIndex(h)) return std::nullopt;
    const int wi = std::stoi(w), hi = std::stoi(h);
    if (wi < 64 || hi < 64 || wi > 4096 || hi > 4096) return std::nullopt;
    return std::pair{wi, hi};
}

int Refuse(const std::string& why) {
    std::fprintf(stderr, "runner: %s\n", why.c_str());
    return 1;
}

// The first second is left out: scene loads and first uploads are not steady play.
void PrintFrameSummary(eng::Engine& engine) {
    constexpr size_t kWarmUp = 60;
    const eng::FrameSummary s = engine.frameStats().Summarize(kWarmUp);
    // Needs at least 61 frames, since the first 60 are skipped; with none left there is no median
    // to print.
    if (s.frames == 0) {
        std::printf("frame-stats: fewer than %zu frames ran, nothing to report\n", kWarmUp + 1);
        return;
    }
    // The summary holds seconds; times 1e3 gives milliseconds, so 0.0167 prints as 16.70 ms.
    std::printf("frame-stats: %zu frames after the first %zu: frame time median %.2f ms, 99th percentile %.2f ms; "
                "CPU per frame: simulation %.3f ms, physics %.3f ms, render submission %.3f ms\n",
                s.frames, kWarmUp, s.intervalMedian * 1e3, s.intervalP99 * 1e3, s.simulationMean * 1e3,
                s.physicsMean * 1e3, s.renderMean * 1e3);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"runner: a growing blob, a drag to steer, and a long road"};
    bool headless = false;
    // Negative means --frames was not given. The range check below admits 0 and up, so a user
    // cannot enter this value.
    long long frames = -1;
    std::string scene;
    uint64_t seed = 1;
    std::string dataDir;
    std::string assetsDir;
    std::string screenshot;
    long long screenshotFrame = 60;
    bool logTouches = false;
    bool logScenes = false;
    std::string windowSize = "540x960";
    bool frameStats = false;
    bool watch = false;
    app.add_flag("--headless", headless, "run without a window (fixed 1/60 s frames)");
    app.add_option("--frames", frames, "stop after N frames (headless default: 600)")->check(CLI::Range(0LL, 1000000000LL));
    app.add_option("--scene", scene, "start in this scene, by name or build index");
    app.add_option("--seed", seed, "seed of the game's random generators");
    app.add_option("--data-dir", dataDir, "folder for save files");
    app.add_option("--assets", assetsDir, "assets folder (default: the one this build was made from)");
    // The option pointers are kept because count() tells a given option from its default:
    // --screenshot-frame 60 looks the same as no option by value alone.
    auto* shot = app.add_option("--screenshot", screenshot,
                                "write a PNG of frame --screenshot-frame to FILE and exit (window runs)");
    auto* shotFrame =
        app.add_option("--screenshot-frame", screenshotFrame, "the frame --screenshot writes (default: 60)")
            ->check(CLI::Range(1LL, 1000000000LL));
    app.add_flag("--log-touches", logTouches,
                 "print a line per touch: where it began and whether on the UI (isUI), where it ended, drags");
    app.add_flag("--log-scenes", logScenes, "print a line each time another scene starts running");
    app.add_flag("--frame-stats", frameStats,
                 "at the end, print frame times (median, 99th percentile) and CPU time per frame by phase");
    app.add_flag("--watch", watch, "reload the running scene when its scene, template or material files change");
    // A validator accepts by returning an empty string. Text that ParseSize refuses stops at
    // parsing, which is why the window branch may dereference its result unchecked.
    app.add_option("--window", windowSize, "window size in pixels, WIDTHxHEIGHT (default: 540x960)")
        ->check([](const std::string& s) { return ParseSize(s) ? std::string() : "expected WIDTHxHEIGHT, each 64 to 4096"; });
    runnerapp::Tools tools;
    tools.AddOptions(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // --help also arrives here as an exception; exit() prints the help or the error and
        // returns the matching code.
        return app.exit(e);
    }
    std::string why;
    const app::RunOptions asked{"runner", headless, frames, screenshot, screenshotFrame};
    if (!app::CheckOptions(asked, shot->count() > 0, shotFrame->count() > 0, dataDir, why)) return Refuse(why);

    if (!tools.Check(why)) return Refuse(why);
    // Compared with >= 0 because 0 is a finished, successful standalone run; only -1 goes on to a
    // normal one.
    if (const int code = tools.RunStandalone(headless, assetsDir, scene, seed, logScenes); code >= 0) return code;

    TouchLog::enabled = logTouches;

    eng::EngineOptions options;
    // The engine gets all 64 bits, the game's stream only the low 32: seed 4294967297 gives that
    // stream seed 1.
    options.seed = seed;
    // Both of the game's streams, so that a run (and its recording) is the same run every time.
    Groundwork::Rand::Seed(static_cast<uint32_t>(seed));
    if (!dataDir.empty()) options.dataDir = dataDir;
    if (!assetsDir.empty()) options.assetsDir = assetsDir;
    // Reads options.assetsDir, so it has to follow the --assets override above.
    options.buildList = Runner::BuildListFor(options.assetsDir, scene);

    RegisterAllComponents();
    // Declared outside the try block to outlive it, and before physics and render, which refer to
    // the engine and so are destroyed first.
    std::unique_ptr<eng::Engine> engine;
    try {
        engine = std::make_unique<eng::Engine>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "runner: %s\n", e.what());
        return 1;
    }

    // Physics and rendering state (visibility, trails, particles) run headless too; the window adds
    // the GL backend.
    eng::PhysicsWorld physics(*engine);
    eng::RenderSystem render(*engine);

    // A scene that cannot be loaded ends the run with a non-zero exit: at once when headless; a
    // window shows what failed until it is closed (or its frames or screenshot are done).
    bool sceneFailed = false;
    auto showError = [&](const std::string& message) {
        sceneFailed = true;
        if (headless) return;
        std::string error;
        if (!ShowErrorScreen(*engine, message, &error))
            std::fprintf(stderr, "runner: the error screen cannot be shown: %s\n", error.c_str());
    };
    // The lambda holds main's locals by reference, so it may only fire while main is still running
    // frames or loading.
    engine->sceneLoadFailedHooks.push_back([&](const std::string& message) {
        std::fprintf(stderr, "runner: a scene cannot be loaded: %s\n", message.c_str());
        showError(message);
    });

    std::string error;
    bool loaded = false;
    if (scene.empty()) {
        // With an empty build list LoadScene is not called and error stays empty, which the
        // failure branch below turns into its own message.
        loaded = engine->sceneCountInBuildSettings() > 0 && engine->LoadScene(0, &error);
    } else if (IsIndex(scene)) {
        loaded = engine->LoadScene(std::stoi(scene), &error);
    } else {
        loaded = engine->LoadScene(scene, &error);
    }
    if (!loaded) {
        if (error.empty()) error = "the build list has no scenes";
        std::fprintf(stderr, "runner: cannot start: %s\n", error.c_str());
        // Leaves before the bot and recorder begin. A window goes on with the error screen and
        // ends with exit code 1.
        if (headless) return 1;
        showError(error);
    }

    tools.Begin(*engine, seed, scene);
    if (watch) StartWatching(*engine, scene);

    if (logScenes) {
        // The scene that runs, each time it changes.
        engine->AddRenderHook([e = engine.get(), last = std::string()]() mutable {
            const std::string& name = e->world().activeScene().name();
            // Compares names, so loading a scene of the same name again prints nothing. The name
            // starts empty, so the first named scene is reported.
            if (name == last) return;
            last = name;
            std::printf("scene: '%s' is running\n", name.c_str());
            std::fflush(stdout);
        });
    }

    if (frameStats) engine->frameStats().Enable();
    // Printed on every way out of the run.
    struct PrintFrameStats {
        explicit PrintFrameStats(eng::Engine& e) : engine(e) {}
        // A copy would print the summary a second time when destroyed.
        PrintFrameStats(const PrintFrameStats&) = delete;
        PrintFrameStats& operator=(const PrintFrameStats&) = delete;
        ~PrintFrameStats() { PrintFrameSummary(engine); }
        eng::Engine& engine;
    };
    std::optional<PrintFrameStats> printStats;
    // Created after the engine, so its destructor runs while the engine still exists. It prints on
    // return, after the closing "runner:" line of a headless run.
    if (frameStats) printStats.emplace(*engine);

    if (!headless) {
        const auto size = ParseSize(windowSize);
        const int code =
            eng::RunInWindow(*engine, frames, screenshot, screenshotFrame, "runner", size->first, size->second,
                             tools.WindowSetup());
        // Called before the exit code is chosen, so the record is written even after a failed run.
        // The window's code wins, then a failed scene, then a failed record.
        const int recorded = tools.End();
        return code != 0 ? code : sceneFailed ? 1 : recorded;
    }

    eng::HeadlessDriver driver(*engine);
    tools.Attach(driver);
    // A headless autoplay run without --frames ends after its first result (or three minutes).
    const bool untilResult = tools.autoplay() && frames < 0;
    // An explicit --frames turns off the stop at the first result: the bot then plays on for the
    // full count. Without it the cap is 180 * 60 = 10800 frames, or 600 frames (10 s at 1/60 s)
    // when no bot plays.
    driver.RunUntil([&] { return sceneFailed || (untilResult && tools.Done()); },
                    frames >= 0 ? frames : untilResult ? 180 * 60 : 600);
    if (const int recorded = tools.End(); recorded != 0) return recorded;
    if (sceneFailed) return 1;
    std::printf("runner: %lld frames, %.2f s of game time, scene '%s'\n",
                static_cast<long long>(engine->world().time().frameCount), static_cast<double>(engine->world().time().time),
                engine->world().activeScene().name().c_str());
    return 0;
}
