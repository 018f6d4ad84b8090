/*
 * Keeps a shared list of enabled canvases and works out how a canvas maps onto the screen.
 * OnEnable and OnDisable maintain the list, which RootCanvases filters and sorts on each call.
 * scaleFactor feeds both canvasSize and UpdateRootTransform. Awake places a root once; after a
 * change of screen size or scaling settings, UpdateRootTransform must run again, while the two
 * getters compute afresh.
 */
#include "platform/ui/Canvas.h"

#include "platform/input/Input.h"
#include "platform/math/Mathf.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> canvases;
    return canvases;
}
} // namespace

Canvas::~Canvas() {
    // Without this a destroyed canvas would leave a dangling pointer in the registry.
    if (registered_) OnDisable();
}

void Canvas::Awake() {
    if (isRootCanvas()) UpdateRootTransform();
}

void Canvas::OnEnable() {
    if (registered_) return;
    // Goes to the back, so a canvas enabled again draws after others of equal sorting order.
    Registry().push_back(this);
    registered_ = true;
}

void Canvas::OnDisable() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
    registered_ = false;
}

float Canvas::scaleFactor() const {
    if (renderMode_ == RenderMode::WorldSpace || scaleMode_ == CanvasScaleMode::ConstantPixelSize) return 1;
    // Clamping to at least 1 keeps the logarithms below finite.
    const float w = static_cast<float>(std::max(Screen::width(), 1));
    const float h = static_cast<float>(std::max(Screen::height(), 1));
    const float rw = std::max(referenceResolution_.x, 1.0f), rh = std::max(referenceResolution_.y, 1.0f);
    const float logW = std::log2(w / rw), logH = std::log2(h / rh);
    // Blending logarithms gives a geometric mean: 1080 x 2400 against 1080 x 1920 at match 0.5
    // gives sqrt(1 * 1.25), about 1.118.
    return std::exp2(Mathf::Lerp(logW, logH, Mathf::Clamp01(match_)));
}

Vector2 Canvas::canvasSize() const {
    if (renderMode_ == RenderMode::WorldSpace) {
        auto* rt = GetComponent<RectTransform>();
        return rt ? rt->sizeDelta() : Vector2(100, 100);
    }
    const float s = scaleFactor();
    return {static_cast<float>(Screen::width()) / s, static_cast<float>(Screen::height()) / s};
}

bool Canvas::isRootCanvas() const {
    // Starts at the parent, and a disabled canvas above still counts.
    for (GameObject* p = gameObject().parentObject(); p; p = p->parentObject())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

Canvas* Canvas::Of(const Component& c) { return c.GetComponentInParent<Canvas>(true); }

void Canvas::UpdateRootTransform() {
    if (renderMode_ == RenderMode::WorldSpace || !isRootCanvas()) return;
    const float s = scaleFactor();
    auto* rt = GetComponent<RectTransform>();
    const Vector2 pivot = rt ? rt->pivot() : Vector2(0.5f, 0.5f);
    // Puts the pivot at its own fraction of the screen: 0.5, 0.5 on 1080 x 1920 gives 540, 960.
    const Vector3 pos{static_cast<float>(Screen::width()) * pivot.x, static_cast<float>(Screen::height()) * pivot.y, 0};
    // The canvas may sit under plain objects (a state's context root); its world pose is what counts.
    Transform& t = transform();
    if (t.position() != pos) t.SetPosition(pos);
    if (t.rotation() != Quaternion::identity()) t.SetRotation(Quaternion::identity());
    Vector3 parentScale = t.parent() ? t.parent()->lossyScale() : Vector3::one();
    auto safe = [](float v) { return Mathf::Abs(v) > 1e-12f ? v : 1.0f; };
    // Cancels the parent's scale so the world scale is s: 1.5 under a parent of 2 gives 0.75. A
    // near-zero parent axis divides by 1 instead.
    const Vector3 local{s / safe(parentScale.x), s / safe(parentScale.y), s / safe(parentScale.z)};
    if (t.localScale() != local) t.SetLocalScale(local);
}

std::vector<Canvas*> Canvas::RootCanvases() {
    std::vector<Canvas*> out;
    RootCanvases(out);
    return out;
}

void Canvas::RootCanvases(std::vector<Canvas*>& out) {
    out.clear();
    for (Canvas* c : Registry())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    // Stable insertion sort: canvases are few, and it needs no buffer.
    for (size_t i = 1; i < out.size(); ++i)
        for (size_t j = i; j > 0 && out[j]->sortingOrder() < out[j - 1]->sortingOrder(); --j) std::swap(out[j], out[j - 1]);
}

} // namespace eng
