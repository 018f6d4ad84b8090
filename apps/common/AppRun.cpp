/*
 * Turns a scene argument into one of the engine's load calls, then drives the engine in a window
 * or for a fixed number of headless frames. LoadStartScene has to succeed first, since Run loads
 * nothing itself and its headless summary reads the active scene.
 */
#include "apps/common/AppRun.h"

#include "platform/app/WindowDriver.h"

#include <cstdio>

namespace app {

namespace {
// At most eight digits pass, so std::stoi cannot overflow an int; "123456789" is looked up as a
// scene name instead.
bool IsIndex(const std::string& s) {
    return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string::npos;
}
} // namespace

bool LoadStartScene(eng::Engine& engine, const std::string& scene, std::string& error) {
    bool loaded = false;
    if (scene.empty()) {
        loaded = engine.sceneCountInBuildSettings() > 0 && engine.LoadScene(0, &error);
    } else if (IsIndex(scene)) {
        loaded = engine.LoadScene(std::stoi(scene), &error);
    } else {
        loaded = engine.LoadScene(scene, &error);
    }
    // With an empty build list the && skips LoadScene, so no call has written a reason yet.
    if (!loaded && error.empty()) error = "the build list has no scenes";
    return loaded;
}

int Run(eng::Engine& engine, const RunOptions& options,
        const std::function<void(eng::HeadlessDriver&)>& prepare) {
    if (!options.headless)
        return eng::RunInWindow(engine, options.frames, options.screenshot, options.screenshotFrame,
                                options.program);

    eng::HeadlessDriver driver(engine);
    if (prepare) prepare(driver);
    driver.RunFrames(options.frames < 0 ? 600 : options.frames);
    std::printf("%s: %lld frames, %.2f s of game time, scene '%s'\n", options.program.c_str(),
                static_cast<long long>(engine.world().time().frameCount),
                static_cast<double>(engine.world().time().time), engine.world().activeScene().name().c_str());
    return 0;
}

} // namespace app
