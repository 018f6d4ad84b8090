// kit-showcase: the kit's modules, one scene each, behind a menu. The same command line as the
// runner's, with its own build list (assets/kit/build.json), plus scripted clicks for headless runs.
#include "apps/common/AppRun.h"
#include "apps/kit-showcase/CubesShowcase.h"
#include "apps/kit-showcase/PassersShowcase.h"
#include "apps/kit-showcase/ProjectilesShowcase.h"
#include "apps/kit-showcase/Showcase.h"
#include "apps/kit-showcase/WavesShowcase.h"
#include "framework/core/Components.h"
#include "framework/core/Rand.h"
#include "framework/data/DataMainManager.h"
#include "framework/input/InputComponents.h"
#include "framework/kit/coins/CoinsComponents.h"
#include "framework/kit/counters/CountersComponents.h"
#include "framework/kit/cubes/CubesComponents.h"
#include "framework/kit/passers/PassersComponents.h"
#include "framework/kit/meshbreak/MeshBreakComponents.h"
#include "framework/kit/projectiles/ProjectilesComponents.h"
#include "framework/kit/waves/WavesComponents.h"
#include "framework/states/StatesComponents.h"
#include "platform/anim/AnimComponents.h"
#include "platform/physics/Physics.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiComponents.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// One scripted press: ParseClick fills it from --click, and main turns it into a press and a
// release.
struct Click {
    float x = 0, y = 0;
    long long frame = 1;
};

// "X,Y@FRAME": a screen point in pixels from the bottom-left, and the frame it is pressed on.
bool ParseClick(const std::string& s, Click& c) {
    // For '540,960@30' comma is 3 and at is 7, leaving pieces of 3, 3 and 2 characters. An '@'
    // before the comma is refused, since the lengths below would wrap around.
    const auto comma = s.find(','), at = s.find('@');
    if (comma == std::string::npos || at == std::string::npos || at < comma) return false;
    try {
        size_t used = 0;
        c.x = std::stof(s.substr(0, comma), &used);
        // std::stof stops quietly at the first character it cannot use, so the count must cover
        // the whole piece: '540x' uses 3 of 4 and is refused.
        if (used != comma) return false;
        c.y = std::stof(s.substr(comma + 1, at - comma - 1), &used);
        if (used != at - comma - 1) return false;
        c.frame = std::stoll(s.substr(at + 1), &used);
        return used == s.size() - at - 1 && c.frame >= 1;
    } catch (const std::exception&) {
        // A piece with no number, or one too large for its type, makes the conversions throw; that
        // is a bad click like the others.
        return false;
    }
}

} // namespace

// Checks options and clicks before it builds the engine, so a typing mistake costs no start-up.
// Apart from parsing, a failed stage prints one line to stderr and returns 1; after that the exit
// code is Run's.
int main(int argc, char** argv) {
    CLI::App app{"kit-showcase: the Groundwork kit's modules, one scene each, behind a menu"};
    app::RunOptions run;
    run.program = "kit-showcase";
    std::string scene;
    uint64_t seed = 1;
    std::string dataDir;
    std::string assetsDir;
    std::vector<std::string> clicks;
    app.add_flag("--headless", run.headless, "run without a window (fixed 1/60 s frames)");
    // The range applies to a number the user types, so the default of -1, meaning no limit, is
    // reached by leaving the option out.
    app.add_option("--frames", run.frames, "stop after N frames (headless default: 600)")
        ->check(CLI::Range(0LL, 1000000000LL));
    app.add_option("--scene", scene, "start in this scene, by name or build index (default: the menu)");
    app.add_option("--seed", seed, "seed of the shared random generator");
    app.add_option("--data-dir", dataDir, "folder for save files");
    app.add_option("--assets", assetsDir, "assets folder (default: the one this build was made from)");
    // Both option pointers are kept because the value cannot tell a typed 60 from the default 60;
    // count() can.
    auto* shot = app.add_option("--screenshot", run.screenshot,
                   "write a PNG of frame --screenshot-frame to FILE and exit (window runs)");
    auto* shotFrame = app.add_option("--screenshot-frame", run.screenshotFrame, "the frame --screenshot writes (default: 60)")
        ->check(CLI::Range(1LL, 1000000000LL));
    app.add_option("--click", clicks,
                   "X,Y@FRAME: in a headless run, press at screen pixel (X, Y) from the bottom-left (the "
                   "headless screen is 1080 x 1920) on FRAME and release two frames later; repeatable");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by throwing as well; exit prints the help or the error and gives
        // the matching code.
        return app.exit(e);
    }
    if (std::string why; !app::CheckOptions(run, shot->count() > 0, shotFrame->count() > 0, dataDir, why)) {
        std::fprintf(stderr, "kit-showcase: %s\n", why.c_str());
        return 1;
    }
    std::vector<Click> script;
    for (const std::string& s : clicks) {
        Click c;
        // Clicks are parsed for window runs too, where they go unused, so a malformed one stops
        // either kind.
        if (!ParseClick(s, c)) {
            std::fprintf(stderr, "kit-showcase: --click '%s' is not X,Y@FRAME (FRAME from 1)\n", s.c_str());
            return 1;
        }
        script.push_back(c);
    }

    eng::EngineOptions options;
    // Rand below gets the low 32 bits of the seed, so 4294967297 gives it the same start as 1.
    options.seed = seed;
    // The gameplay integers have a stream of their own; one seed makes a headless run repeat.
    Groundwork::Rand::Seed(static_cast<uint32_t>(seed));
    options.buildList = "kit/build.json";
    // The runner's project context (its loading screen) is not the showcase's.
    options.loadProjectContext = false;
    if (!dataDir.empty()) options.dataDir = dataDir;
    if (!assetsDir.empty()) options.assetsDir = assetsDir;

    // All types are registered before the engine is built and a scene is loaded; a new module's
    // call belongs in this block.
    auto& registry = eng::ComponentRegistry::Global();
    Groundwork::RegisterCoreComponents(registry);
    Groundwork::RegisterInputComponents(registry);
    Groundwork::RegisterMeshBreakComponents(registry);
    Groundwork::RegisterStatesComponents(registry);
    Groundwork::RegisterWavesComponents(registry);
    Groundwork::RegisterProjectilesComponents(registry);
    Groundwork::RegisterDataComponents(registry);
    Groundwork::RegisterCoinsComponents(registry);
    Groundwork::RegisterCountersComponents(registry);
    Groundwork::RegisterCubesComponents(registry);
    Groundwork::RegisterPassersComponents(registry);
    eng::RegisterAnimComponents(registry);
    eng::RegisterUiComponents(registry);
    eng::RegisterRenderComponents(registry);
    eng::RegisterPhysicsComponents(registry);
    showcase::RegisterShowcaseComponents(registry);
    showcase::RegisterWavesShowcase(registry);
    showcase::RegisterProjectilesShowcase(registry);
    showcase::RegisterCubesShowcase(registry);
    showcase::RegisterPassersShowcase(registry);

    // Declared outside the try so that the engine outlives it; a throwing constructor ends the
    // program with its message.
    std::unique_ptr<eng::Engine> engine;
    try {
        engine = std::make_unique<eng::Engine>(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kit-showcase: %s\n", e.what());
        return 1;
    }
    // Declared after the engine, so they are destroyed before it, and made before the start scene
    // loads.
    eng::PhysicsWorld physics(*engine);
    eng::RenderSystem render(*engine);

    std::string error;
    if (!app::LoadStartScene(*engine, scene, error)) {
        std::fprintf(stderr, "kit-showcase: cannot start: %s\n", error.c_str());
        return 1;
    }
    return app::Run(*engine, run, [&](eng::HeadlessDriver& driver) {
        // Click 540,960@30 presses on frame 30 and releases on 32 at the same point. Window runs
        // do not call this function.
        for (const Click& c : script) {
            driver.script().Press(c.frame, {c.x, c.y});
            driver.script().Release(c.frame + 2, {c.x, c.y});
        }
    });
}
