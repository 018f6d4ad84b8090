#pragma once
// An engine with the UI and render modules, a render system (null backend) and a headless driver.
#include "platform/app/Headless.h"
#include "platform/render/Camera.h"
#include "platform/render/RenderAssets.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiComponents.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace uitest {

using namespace eng;

struct UiWorld {
    explicit UiWorld(int w = 1080, int h = 1920) {
        RegisterRenderComponents(ComponentRegistry::Global());
        RegisterUiComponents(ComponentRegistry::Global());
        EngineOptions o;
        o.loadProjectContext = false;
        o.screenWidth = w;
        o.screenHeight = h;
        engine = std::make_unique<Engine>(o);
        render = std::make_unique<RenderSystem>(*engine);
        driver = std::make_unique<HeadlessDriver>(*engine);
    }
    void Load(const std::string& json) {
        std::string error;
        ASSERT_TRUE(engine->LoadSceneDocument(nlohmann::json::parse(json), "ui.json", "ui", &error)) << error;
    }
    GameObject* Find(const char* path) { return engine->world().Find(path); }
    template <class T>
    T* Get(const char* path) {
        GameObject* go = Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    std::unique_ptr<Engine> engine;
    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<HeadlessDriver> driver;
};

// A screen-space canvas object with the given children (a JSON list) and fields.
inline std::string CanvasJson(const std::string& name, int sortingOrder, const std::string& children,
                              const std::string& extraComponents = "") {
    return R"({ "name": ")" + name + R"(", "components": [ { "type": "RectTransform" }, { "type": "Canvas", "sortingOrder": )" +
           std::to_string(sortingOrder) + " }" + extraComponents + R"( ], "children": )" + children + " }";
}

// A UI element with a RectTransform and an Image (or other components).
inline std::string Element(const std::string& name, const std::string& rect, const std::string& more = "",
                           const std::string& children = "[]") {
    return R"({ "name": ")" + name + R"(", "components": [ { "type": "RectTransform", )" + rect + R"( }, { "type": "Image" })" +
           more + R"( ], "children": )" + children + " }";
}

} // namespace uitest
