#pragma once
// The root of a UI tree: how it is placed on screen and in which order it draws against other
// canvases.
#include "platform/io/Fields.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace eng {

enum class RenderMode {
    ScreenSpaceOverlay = 0, // drawn over everything, in screen pixels
    ScreenSpaceCamera = 1,  // in screen pixels, through worldCamera
    WorldSpace = 2,         // a plane in the scene
};

} // namespace eng

ENG_ENUM_NAMES(eng::RenderMode, {"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2});

namespace eng {

class Canvas : public Component {
public:
    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
    // The camera of ScreenSpaceCamera and WorldSpace canvases.
    const Ref<Camera>& worldCamera() const { return worldCamera_; }
    void SetWorldCamera(Ref<Camera> camera) { worldCamera_ = camera; }
    // Higher draws on top and is hit first.
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    void Fields(FieldVisitor& f) override {
        f("renderMode", renderMode_);
        f("worldCamera", worldCamera_);
        f("sortingOrder", sortingOrder_);
    }

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    int sortingOrder_ = 0;
};

} // namespace eng
