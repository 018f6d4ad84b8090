// demo_shot: runs a scene of the assets folder in a window (or headless) and can write a PNG of one
// frame. The window tests run it under Xvfb; it also shows the render demo by hand. The scenes are the
// game's, so it knows the game's components.
//   demo_shot [--scene render_demo] [--frames N] [--screenshot FILE] [--screenshot-frame N] [--headless]
#include "apps/runner/Modules.h"
#include "platform/app/Headless.h"
#include "platform/app/WindowDriver.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderSystem.h"
#include "platform/ui/UiComponents.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string scene = "render_demo", shot;
    long long frames = -1, shotFrame = 60;
    bool headless = false;
    for (int i = 1; i < argc; ++i) {
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (!std::strcmp(argv[i], "--scene")) scene = next();
        else if (!std::strcmp(argv[i], "--frames")) frames = std::atoll(next());
        else if (!std::strcmp(argv[i], "--screenshot")) shot = next();
        else if (!std::strcmp(argv[i], "--screenshot-frame")) shotFrame = std::atoll(next());
        else if (!std::strcmp(argv[i], "--headless")) headless = true;
        else {
            std::fprintf(stderr, "demo_shot: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    RegisterAllComponents();
    eng::EngineOptions options; if (const char* a = std::getenv("DEMO_ASSETS")) options.assetsDir = a;
    options.loadProjectContext = false;
    eng::Engine engine(options);
    eng::RenderSystem render(engine);
    std::string error;
    const std::string file = eng::Assets::SceneFile(scene);
    try {
        if (!engine.LoadSceneDocument(engine.assets().ReadJson(file), file, scene, &error)) {
            std::fprintf(stderr, "demo_shot: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "demo_shot: %s\n", e.what());
        return 1;
    }
    if (headless) {
        eng::HeadlessDriver driver(engine);
        driver.RunFrames(frames < 0 ? 120 : frames);
        std::printf("demo_shot: %lld frames headless\n", static_cast<long long>(engine.world().time().frameCount));
        return 0;
    }
    return eng::RunInWindow(engine, frames, shot, shotFrame, "demo_shot");
}
