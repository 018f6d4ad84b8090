#pragma once
// An engine without the project context, with the render module registered and a render system.
#include "platform/app/Headless.h"
#include "platform/render/Camera.h"
#include "platform/render/Lighting.h"
#include "platform/render/RenderAssets.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Log.h"
#include "platform/ui/Font.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <memory>

namespace rendertest {

using namespace eng;

struct RenderWorld {
    explicit RenderWorld(std::unique_ptr<RenderBackend> backend = nullptr, int w = 1080, int h = 1920) {
        RegisterRenderComponents(ComponentRegistry::Global());
        RegisterUiComponents(ComponentRegistry::Global());
        RenderAssets::ClearCache();
        Font::ClearCache();
        SpriteSheet::ClearCache();
        RenderSettings::Reset();
        EngineOptions o;
        o.loadProjectContext = false;
        o.screenWidth = w;
        o.screenHeight = h;
        engine = std::make_unique<Engine>(o);
        render = std::make_unique<RenderSystem>(*engine, std::move(backend));
        driver = std::make_unique<HeadlessDriver>(*engine);
    }
    ~RenderWorld() {
        driver.reset();
        engine.reset();
        render.reset();
    }
    // Loads a scene document given as JSON text; fails the test when it does not load.
    void Load(const std::string& json) {
        std::string error;
        ASSERT_TRUE(engine->LoadSceneDocument(nlohmann::json::parse(json), "test.json", "test", &error)) << error;
    }
    GameObject* Find(const char* path) { return engine->world().Find(path); }
    void Frames(int n) { driver->RunFrames(n); }

    std::unique_ptr<Engine> engine;
    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<HeadlessDriver> driver;
};

} // namespace rendertest
