#pragma once
// A camera's viewing settings and the projections between the world, the viewport and the screen.
// The camera's transform places it; it looks along its forward (+z) axis.
#include "platform/io/ComponentRegistry.h"
#include "platform/io/Fields.h"
#include "platform/math/Color.h"
#include "platform/math/Matrix4x4.h"
#include "platform/math/Plane.h"
#include "platform/math/Ray.h"
#include "platform/scene/Component.h"

#include <vector>

namespace eng {

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };

class Camera : public Component {
public:
    ~Camera() override;

    // Vertical field of view, degrees.
    float fieldOfView = 60;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    // What the frame is cleared to before the camera draws.
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    // Cameras draw in ascending depth; later ones draw over earlier ones.
    float depth = 0;
    // Layers this camera draws and sees (bit per layer).
    int cullingMask = -1;
    bool orthographic = false;
    // Half the view height in world units, for orthographic cameras.
    float orthographicSize = 5;

    void Fields(FieldVisitor& f) override {
        f("fieldOfView", fieldOfView);
        f("nearClipPlane", nearClipPlane);
        f("farClipPlane", farClipPlane);
        f("backgroundColor", backgroundColor);
        f("clearFlags", clearFlags);
        f("depth", depth);
        f("cullingMask", cullingMask);
        f("orthographic", orthographic);
        f("orthographicSize", orthographicSize);
    }
    void OnEnable() override;
    void OnDisable() override;

    // The screen size in pixels (the window, or the headless screen).
    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 worldToClipMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }
    Frustum frustum() const { return Frustum::FromMatrix(worldToClipMatrix()); }

    // Screen points are pixels from the bottom-left corner; z is the distance in front of the camera.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    Ray ScreenPointToRay(const Vector2& screen) const;

    // The first enabled camera tagged "MainCamera", else the first enabled camera, else null.
    static Camera* main();
    // Every enabled camera on an active object, in ascending depth.
    static std::vector<Camera*> allCameras();
    // The same into `out`, reusing its storage (the renderer asks every frame).
    static void AllCameras(std::vector<Camera*>& out);

private:
    bool registered_ = false;
};

// Registers the render module's component types (idempotent).
void RegisterRenderComponents(ComponentRegistry& registry);

} // namespace eng

ENG_ENUM_NAMES(eng::CameraClearFlags, {"SolidColor", 0}, {"Depth", 1}, {"Nothing", 2});
