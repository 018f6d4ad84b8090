/*
 * Keeps a number within a range, turns it into anchor positions for the fill and handle, and turns
 * a pointer position back into the number. Both setters share one clamping and redraw step; the
 * notifying one then compares the old and new values before calling listeners. The pointer path
 * ends in that notifying setter and does not consult IsInteractable, so that check belongs to the
 * caller.
 */
#include "platform/ui/Slider.h"

#include "platform/math/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

#include <cmath>

namespace eng {

float Slider::Clamp(float v) const {
    // Ends given in reverse order still form a range: minValue 10 and maxValue 0 clamp to 0
    // through 10.
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    v = Mathf::Clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    return v;
}

void Slider::SetValueWithoutNotify(float v) {
    value_ = Clamp(v);
    UpdateVisuals();
}

void Slider::SetValue(float v) {
    const float before = value_;
    SetValueWithoutNotify(v);
    if (value_ == before) return;
    // Loops over a copy, because a listener may add or clear listeners on this slider, which would
    // invalidate iteration over the member.
    const auto listeners = listeners_;
    for (const auto& l : listeners)
        if (l) l(value_);
}

float Slider::normalizedValue() const {
    // A range without width has no position to interpolate, so the fill is empty.
    if (Mathf::Approximately(minValue, maxValue)) return 0;
    return Mathf::InverseLerp(minValue, maxValue, value_);
}

bool Slider::IsInteractable() const {
    return interactable_ && GroupsAllowInteraction(gameObject());
}

void Slider::UpdateVisuals() {
    const float t = normalizedValue();
    if (RectTransform* fill = fillRect.get()) {
        fill->SetAnchorMin({0, fill->anchorMin().y});
        fill->SetAnchorMax({t, fill->anchorMax().y});
    }
    if (RectTransform* handle = handleRect.get()) {
        handle->SetAnchorMin({t, handle->anchorMin().y});
        handle->SetAnchorMax({t, handle->anchorMax().y});
    }
}

void Slider::OnPointer(Vector2 screen) {
    // Along the fill's parent area when there is one, else along the slider itself.
    RectTransform* area = nullptr;
    if (RectTransform* fill = fillRect.get()) area = RectTransform::ParentOf(*fill);
    if (!area) area = GetComponent<RectTransform>();
    if (!area) return;
    Vector3 local;
    Canvas* canvas = Canvas::Of(*this);
    if (canvas && canvas->renderMode() == RenderMode::WorldSpace) {
        Camera* cam = canvas->worldCamera() ? canvas->worldCamera().get() : Camera::main();
        if (!cam) return;
        const Ray ray = cam->ScreenPointToRay(screen);
        const Plane plane(area->transform().forward(), area->transform().position());
        float enter = 0;
        if (!plane.Raycast(ray, enter)) return;
        local = area->transform().InverseTransformPoint(ray.GetPoint(enter));
    } else {
        local = area->transform().InverseTransformPoint({screen.x, screen.y, 0});
    }
    const Rect r = area->rect();
    if (r.width <= 0) return;
    // With r.x -100 and width 200, local.x 50 gives 150 / 200 = 0.75; points past either end stick
    // to 0 or 1.
    SetNormalizedValue(Mathf::Clamp01((local.x - r.x) / r.width));
}

void Slider::Fields(FieldVisitor& f) {
    f("minValue", minValue);
    f("maxValue", maxValue);
    f("wholeNumbers", wholeNumbers);
    f("value", value_);
    f("interactable", interactable_);
    f("fillRect", fillRect);
    f("handleRect", handleRect);
}

} // namespace eng
