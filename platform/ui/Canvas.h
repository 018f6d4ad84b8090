#pragma once
// The root of a UI tree: how it is placed on screen and in which order it draws against other
// canvases. Screen-space canvases scale with the screen from a portrait 1080 x 1920 reference, so a
// layout made for the reference looks the same on any phone; their root transform maps canvas
// units to screen pixels.
#include "platform/io/Fields.h"
#include "platform/render/Camera.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace eng {

enum class RenderMode {
    ScreenSpaceOverlay = 0, // drawn over everything, in screen pixels
    ScreenSpaceCamera = 1,  // in screen pixels, through worldCamera
    WorldSpace = 2,         // a plane in the scene
};

enum class CanvasScaleMode {
    ConstantPixelSize = 0, // scale factor 1: one canvas unit per pixel
    ScaleWithScreenSize = 1,
};

} // namespace eng

ENG_ENUM_NAMES(eng::RenderMode, {"ScreenSpaceOverlay", 0}, {"ScreenSpaceCamera", 1}, {"WorldSpace", 2});
ENG_ENUM_NAMES(eng::CanvasScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1});

namespace eng {

class Canvas : public Component {
public:
    ~Canvas() override;

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
    // The camera of ScreenSpaceCamera and WorldSpace canvases.
    const Ref<Camera>& worldCamera() const { return worldCamera_; }
    void SetWorldCamera(Ref<Camera> camera) { worldCamera_ = camera; }
    // Higher draws on top and is hit first.
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    CanvasScaleMode scaleMode() const { return scaleMode_; }
    void SetScaleMode(CanvasScaleMode m) { scaleMode_ = m; }
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(Vector2 r) { referenceResolution_ = r; }
    // 0 follows the width, 1 the height, in between a logarithmic blend.
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float m) { match_ = m; }

    // Screen pixels per canvas unit (1 for world-space canvases).
    float scaleFactor() const;
    // The screen in canvas units (screen-space), or the canvas's own size delta (world space).
    Vector2 canvasSize() const;
    // True unless a canvas above it in the hierarchy owns it.
    bool isRootCanvas() const;
    // The canvas a UI component belongs to: the nearest one on its object or above.
    static Canvas* Of(const Component& c);
    // Keeps a screen-space root on the screen: centred, scaled by the scale factor.
    void UpdateRootTransform();

    void Fields(FieldVisitor& f) override {
        f("renderMode", renderMode_);
        f("worldCamera", worldCamera_);
        f("sortingOrder", sortingOrder_);
        f("scaleMode", scaleMode_);
        f("referenceResolution", referenceResolution_);
        f("matchWidthOrHeight", match_);
    }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // Enabled root canvases, drawing order: ascending sorting order, then the order they came in.
    static std::vector<Canvas*> RootCanvases();
    // The same into a kept buffer (its contents replaced); allocates nothing once it has room.
    static void RootCanvases(std::vector<Canvas*>& out);

private:
    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    int sortingOrder_ = 0;
    CanvasScaleMode scaleMode_ = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution_{1080, 1920};
    float match_ = 0.5f;
    bool registered_ = false;
};

} // namespace eng
