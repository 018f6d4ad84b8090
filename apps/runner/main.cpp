// runner: the game's main program. Headless runs are reproducible: fixed frame time, seeded random.
#include "apps/common/AppRun.h"
#include "apps/runner/Demo.h"
#include "apps/runner/Modules.h"
#include "platform/render/RenderSystem.h"
#include "platform/io/SceneFile.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/services/Log.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    CLI::App app{"runner: a growing blob, a drag to steer, and a long road"};
    bool headless = false;
    long long frames = -1;
    std::string scene;
    uint64_t seed = 1;
    std::string dataDir;
    std::string assetsDir;
    std::string screenshot;
    long long screenshotFrame = 60;
    bool logTouches = false;
    app.add_flag("--headless", headless, "run without a window (fixed 1/60 s frames)");
    app.add_option("--frames", frames, "stop after N frames (headless default: 600)")->check(CLI::Range(0LL, 1000000000LL));
    app.add_option("--scene", scene, "start in this scene, by name or build index");
    app.add_option("--seed", seed, "seed of the shared random generator");
    app.add_option("--data-dir", dataDir, "folder for save files");
    app.add_option("--assets", assetsDir, "assets folder (default: the one this build was made from)");
    app.add_option("--screenshot", screenshot, "write a PNG of frame --screenshot-frame to FILE and exit (window runs)");
    app.add_option("--screenshot-frame", screenshotFrame, "the frame --screenshot writes (default: 60)")
        ->check(CLI::Range(1LL, 1000000000LL));
    app.add_flag("--log-touches", logTouches,
                 "print a line per touch: where it began and whether on the UI (isUI), where it ended, drags");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    }

    TouchLog::enabled = logTouches;

    eng::EngineOptions options;
    options.seed = seed;
    if (!dataDir.empty()) options.dataDir = dataDir;
    if (!assetsDir.empty()) options.assetsDir = assetsDir;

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
    eng::RenderSystem render(*engine);

    std::string error;
    if (!app::LoadStartScene(*engine, scene, error)) {
        std::fprintf(stderr, "runner: cannot start: %s\n", error.c_str());
        return 1;
    }
    return app::Run(*engine, {"runner", headless, frames, screenshot, screenshotFrame});
}
