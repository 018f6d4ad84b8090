// runner: the game's main program. Headless runs are reproducible: fixed frame time, seeded random.
#include "apps/common/AppRun.h"
#include "apps/runner/Demo.h"
#include "apps/runner/ErrorScreen.h"
#include "apps/runner/Modules.h"
#include "apps/runner/Tools.h"
#include "apps/runner/SceneChoice.h"
#include "platform/app/Headless.h"
#include "platform/app/WindowDriver.h"
#include "platform/render/RenderSystem.h"
#include "platform/io/SceneFile.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <utility>
#include <string>
#include <unistd.h>

namespace {

// Parses the command line, refuses contradictory options, then builds one engine and drives it
// either in a window or headless until the run ends. Checks come first because nothing needs
// undoing before the engine exists. Component registration, the engine, physics and rendering, and
// the first scene load then follow in that order. Later scene failures arrive through a hook that
// sets a shared flag, and that flag turns the exit code non-zero. The tools object can replace the
// run entirely, and otherwise its closing result may become the exit code.
bool IsIndex(const std::string& s) {
    // At most eight digits, so the largest accepted text, 99999999, still fits an int and
    // std::stoi cannot throw. A sign, a space or an empty text fails.
    return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string::npos;
}

// "540x960" as a width and a height, each between 64 and 4096.
std::optional<std::pair<int, int>> ParseSize(const std::string& s) {
    // The split is at the first x, so "540x960x2" leaves "960x2" as the height, which the digit
    // test refuses.
    const auto x = s.find('x');
    if (x == std::string::npos) return std::nullopt;
    const std::string w = s.substr(0, x), h = s.substr(x + 1);
    if (!IsIndex(w) || !IsIndex(h)) return std::nullopt;
    const int wi = std::stoi(w), hi = std::stoi(h);
    if (wi < 64 || hi < 64 || wi > 4096 || hi > 4096) return std::nullopt;
    return std::pair{wi, hi};
}

// Returns the exit code 1, so a caller can print the reason and leave main in one statement.
int Refuse(const std::string& why) {
    std::fprintf(stderr, "runner: %s\n", why.c_str());
    return 1;
}

// A save folder that cannot be used is refused at the start, not at the first save.
bool UsableDataDir(const std::filesystem::path& dir, std::string& why) {
    const std::string named = "--data-dir '" + dir.string() + "'";
    std::error_code ec;
    const auto status = std::filesystem::status(dir, ec);
    // A path that does not exist yet passes this test and is created below.
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        why = named + " is not a folder";
        return false;
    }
    // The call returns false both for a folder that already exists and for a failure; only the
    // error code tells them apart.
    if (!std::filesystem::create_directories(dir, ec) && ec) {
        why = named + ": cannot create the folder: " + ec.message();
        return false;
    }
    // Creating a real file tests writing directly. The process id keeps simultaneous runs apart,
    // and O_EXCL makes the open fail instead of reusing a file already there.
    const std::filesystem::path probe = dir / (".runner-write-test-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        why = named + " is not writable: " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"runner: a growing blob, a drag to steer, and a long road"};
    bool headless = false;
    // Negative means the option was not given: the range check admits 0 and up, so 0 is a real
    // request for no frames.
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
    app.add_flag("--headless", headless, "run without a window (fixed 1/60 s frames)");
    app.add_option("--frames", frames, "stop after N frames (headless default: 600)")->check(CLI::Range(0LL, 1000000000LL));
    app.add_option("--scene", scene, "start in this scene, by name or build index");
    app.add_option("--seed", seed, "seed of the shared random generator");
    app.add_option("--data-dir", dataDir, "folder for save files");
    app.add_option("--assets", assetsDir, "assets folder (default: the one this build was made from)");
    // The option handles are kept because their count tells whether the user typed them, even when
    // the value equals the default.
    auto* shot = app.add_option("--screenshot", screenshot,
                                "write a PNG of frame --screenshot-frame to FILE and exit (window runs)");
    auto* shotFrame =
        app.add_option("--screenshot-frame", screenshotFrame, "the frame --screenshot writes (default: 60)")
            ->check(CLI::Range(1LL, 1000000000LL));
    app.add_flag("--log-touches", logTouches,
                 "print a line per touch: where it began and whether on the UI (isUI), where it ended, drags");
    app.add_flag("--log-scenes", logScenes, "print a line each time another scene starts running");
    app.add_option("--window", windowSize, "window size in pixels, WIDTHxHEIGHT (default: 540x960)")
        ->check([](const std::string& s) { return ParseSize(s) ? std::string() : "expected WIDTHxHEIGHT, each 64 to 4096"; });
    runnerapp::Tools tools;
    tools.AddOptions(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help also arrives as this exception; exit prints the matching text and gives the exit
        // code, 0 for help.
        return app.exit(e);
    }
    // Combinations that could only do nothing, or fail late.
    if (headless && shot->count() > 0)
        return Refuse("--screenshot needs a window: it cannot be used with --headless");
    if (shotFrame->count() > 0 && shot->count() == 0) return Refuse("--screenshot-frame requires --screenshot");
    // With the default screenshot frame 60, --frames 30 is refused and --frames 60 is accepted.
    if (shot->count() > 0 && frames >= 0 && frames < screenshotFrame)
        return Refuse("--frames " + std::to_string(frames) + " ends before --screenshot-frame " +
                      std::to_string(screenshotFrame));
    std::string why;
    if (!dataDir.empty() && !UsableDataDir(dataDir, why)) return Refuse(why);

    if (!tools.Check(why)) return Refuse(why);
    // A code of 0 or more ends the program here; a negative one means that an ordinary run should
    // follow.
    if (const int code = tools.RunStandalone(headless, assetsDir, scene, seed, logScenes); code >= 0) return code;

    TouchLog::enabled = logTouches;

    eng::EngineOptions options;
    options.seed = seed;
    if (!dataDir.empty()) options.dataDir = dataDir;
    if (!assetsDir.empty()) options.assetsDir = assetsDir;
    // Reads the folder from the options, not from the command-line text, so the default applies
    // when --assets is absent.
    options.buildList = Runner::BuildListFor(options.assetsDir, scene);

    RegisterAllComponents();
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
    // Both systems hold to an engine declared before them, so they are destroyed first when main
    // returns.
    eng::RenderSystem render(*engine);

    // A scene that cannot be loaded ends the run with a non-zero exit: at once when headless; a
    // window shows what failed until it is closed (or its frames or screenshot are done).
    bool sceneFailed = false;
    auto showError = [&](const std::string& message) {
        // Set before the headless return, because the headless loop stops on this flag and both
        // kinds of run use it for their exit code.
        sceneFailed = true;
        if (headless) return;
        std::string error;
        if (!ShowErrorScreen(*engine, message, &error))
            std::fprintf(stderr, "runner: the error screen cannot be shown: %s\n", error.c_str());
    };
    engine->sceneLoadFailedHooks.push_back([&](const std::string& message) {
        std::fprintf(stderr, "runner: a scene cannot be loaded: %s\n", message.c_str());
        showError(message);
    });

    std::string error;
    bool loaded = false;
    if (scene.empty()) {
        // An empty build list skips the load and leaves the error text empty, which is how the
        // message below is chosen.
        loaded = engine->sceneCountInBuildSettings() > 0 && engine->LoadScene(0, &error);
    } else if (IsIndex(scene)) {
        // A text of up to eight digits is taken as a build index, so a scene with such a name
        // cannot be chosen by name. Longer digit strings are looked up as names.
        loaded = engine->LoadScene(std::stoi(scene), &error);
    } else {
        loaded = engine->LoadScene(scene, &error);
    }
    if (!loaded) {
        if (error.empty()) error = "the build list has no scenes";
        std::fprintf(stderr, "runner: cannot start: %s\n", error.c_str());
        if (headless) return 1;
        showError(error);
    }

    tools.Begin(*engine, seed, scene);
    if (logScenes) {
        // The scene that runs, each time it changes.
        engine->AddRenderHook([e = engine.get(), last = std::string()]() mutable {
            // The last name is kept inside the hook between calls. Only names are compared, so
            // reloading a scene, or entering another with the same name, prints nothing.
            const std::string& name = e->world().activeScene().name();
            if (name == last) return;
            last = name;
            std::printf("scene: '%s' is running\n", name.c_str());
            std::fflush(stdout);
        });
    }

    if (!headless) {
        // The option's check has already accepted this text and the default is valid, so the size
        // is present when it is dereferenced.
        const auto size = ParseSize(windowSize);
        const int code =
            eng::RunInWindow(*engine, frames, screenshot, screenshotFrame, "runner", size->first, size->second,
                             tools.WindowSetup());
        // The tools are ended before any exit code is chosen, so this happens after a failed run
        // too. The window's own code wins, then a scene failure, then the tools' result.
        const int recorded = tools.End();
        return code != 0 ? code : sceneFailed ? 1 : recorded;
    }

    eng::HeadlessDriver driver(*engine);
    tools.Attach(driver);
    // A headless autoplay run without --frames ends after its first result (or three minutes).
    const bool untilResult = tools.autoplay() && frames < 0;
    // An explicit frame count is the limit in every case. Without one, autoplay gets 180 * 60 =
    // 10800 frames and other runs 600, which is ten seconds at 1/60 s; a scene failure ends either
    // early.
    driver.RunUntil([&] { return sceneFailed || (untilResult && tools.Done()); },
                    frames >= 0 ? frames : untilResult ? 180 * 60 : 600);
    // Here the tools' non-zero result comes before the scene failure, unlike in a window run.
    if (const int recorded = tools.End(); recorded != 0) return recorded;
    if (sceneFailed) return 1;
    std::printf("runner: %lld frames, %.2f s of game time, scene '%s'\n",
                static_cast<long long>(engine->world().time().frameCount), static_cast<double>(engine->world().time().time),
                engine->world().activeScene().name().c_str());
    return 0;
}
