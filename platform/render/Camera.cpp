/*
 * Converts points between world, viewport and screen, and keeps the list of enabled cameras.
 * Screen conversions go through the viewport ones, which use the projection and view built afresh
 * from the current fields and transform on each call. OnEnable and OnDisable maintain a shared
 * list of raw pointers, from which main and AllCameras pick the active cameras.
 */
#include "platform/render/Camera.h"

#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/scene/Transform.h"

#include <algorithm>

namespace eng {
namespace {
std::vector<Camera*>& Registry() {
    static std::vector<Camera*> cameras;
    return cameras;
}
} // namespace

Camera::~Camera() {
    // The list does not own its cameras, so one destroyed while still enabled must take itself out
    // or leave a dangling pointer.
    if (registered_) OnDisable();
}

void Camera::OnEnable() {
    if (registered_) return;
    Registry().push_back(this);
    registered_ = true;
}

void Camera::OnDisable() {
    auto& r = Registry();
    // Removal keeps the order of the rest, which main relies on for its fallback.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    registered_ = false;
}

// At least 1, so that aspect and ScreenToWorldPoint never divide by zero.
int Camera::pixelWidth() const { return std::max(Screen::width(), 1); }
int Camera::pixelHeight() const { return std::max(Screen::height(), 1); }
float Camera::aspect() const { return static_cast<float>(pixelWidth()) / static_cast<float>(pixelHeight()); }

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic) {
        // Size 5 on a 1600 by 800 screen spans -5 to 5 vertically and -10 to 10 across.
        const float h = orthographicSize, w = h * aspect();
        return Matrix4x4::Ortho(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const { return Matrix4x4::View(transform().position(), transform().rotation()); }

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(view.x, view.y, view.z, 1);
    const float w = Mathf::Abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // Clip x and y go from -1..1 to 0..1, but z is the view depth, which ViewportToWorldPoint
    // needs to undo the projection.
    return {(clip.x / w) * 0.5f + 0.5f, (clip.y / w) * 0.5f + 0.5f, view.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * static_cast<float>(pixelWidth()), v.y * static_cast<float>(pixelHeight()), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    // The point at view depth z on the ray through the viewport point.
    const Matrix4x4 invProj = projectionMatrix().inverse();
    const Vector3 ndc(viewport.x * 2 - 1, viewport.y * 2 - 1, 0);
    Vector3 dir = invProj.MultiplyPoint(ndc);
    Vector3 viewPoint;
    if (orthographic) {
        viewPoint = {dir.x, dir.y, viewport.z};
    } else {
        // The unprojected point merely fixes a direction, which is scaled to the wanted depth: (1,
        // 0, 2) at depth 10 becomes (5, 0, 10). The floor avoids dividing by zero.
        if (Mathf::Abs(dir.z) < 1e-12f) dir.z = 1e-12f;
        viewPoint = dir * (viewport.z / dir.z);
    }
    // The view ignores the camera's scale, so only its position and rotation apply.
    return transform().position() + transform().rotation() * viewPoint;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint(
        {screen.x / static_cast<float>(pixelWidth()), screen.y / static_cast<float>(pixelHeight()), screen.z});
}

Ray Camera::ScreenPointToRay(const Vector2& screen) const {
    // Two points one unit apart in depth give the direction for both projections, with the ray
    // starting on the near plane.
    const Vector3 nearP = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    const Vector3 farP = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane + 1});
    return Ray(nearP, farP - nearP);
}

std::vector<Camera*> Camera::allCameras() {
    std::vector<Camera*> out;
    AllCameras(out);
    return out;
}

void Camera::AllCameras(std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : Registry())
        if (c->isActiveAndEnabled()) out.push_back(c);
    // Stable by depth; an insertion sort, since there are few cameras and it needs no buffer.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->depth < out[j - 1]->depth; --j) std::swap(out[j], out[j - 1]);
}

Camera* Camera::main() {
    Camera* first = nullptr;
    for (Camera* c : Registry()) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->CompareTag("MainCamera")) return c;
        if (!first) first = c;
    }
    return first;
}

} // namespace eng
