/*
 * Computes UI rectangles from anchors and places each object's transform to match. Sizes are not
 * stored: they are worked out on demand by walking up the parents to a root canvas, while
 * positions are written into the transform by the layout pass. The setters therefore store a value
 * and rerun that pass, going down to the children when the rectangle itself may have changed.
 */
#include "platform/ui/RectTransform.h"

#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"

namespace eng {

RectTransform* RectTransform::ParentOf(const Component& c) {
    GameObject* p = c.gameObject().parentObject();
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

void RectTransform::SetAnchorMin(Vector2 v) {
    anchorMin_ = v;
    ApplyLayout();
}
void RectTransform::SetAnchorMax(Vector2 v) {
    anchorMax_ = v;
    ApplyLayout();
}
void RectTransform::SetPivot(Vector2 v) {
    pivot_ = v;
    ApplyLayout();
}
void RectTransform::SetAnchoredPosition(Vector2 v) {
    anchoredPosition_ = v;
    // Moving leaves this rectangle's size and pivot alone, so the children's local positions still
    // hold and need no pass.
    ApplyLayout(false);
}
void RectTransform::SetSizeDelta(Vector2 v) {
    sizeDelta_ = v;
    ApplyLayout();
}

void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    const Rect pr = parentRect();
    const float span = axis == 0 ? (anchorMax_.x - anchorMin_.x) * pr.width : (anchorMax_.y - anchorMin_.y) * pr.height;
    // Solves the size formula of rect() for the delta: anchors 0 to 1 in a parent 300 wide span
    // 300, so a size of 200 stores -100. The other axis keeps its delta.
    Vector2 d = sizeDelta_;
    (axis == 0 ? d.x : d.y) = size - span;
    SetSizeDelta(d);
}

Rect RectTransform::parentRect() const {
    if (RectTransform* p = ParentOf(*this)) return p->rect();
    // With no parent rectangle the anchors span nothing, and the size is just the size delta.
    return {};
}

Rect RectTransform::rect() const {
    // A canvas root's rectangle is the screen in canvas units.
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        const Vector2 s = canvas->canvasSize();
        return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
    }
    const Rect pr = parentRect();
    const Vector2 size{(anchorMax_.x - anchorMin_.x) * pr.width + sizeDelta_.x,
                       (anchorMax_.y - anchorMin_.y) * pr.height + sizeDelta_.y};
    // The origin is the pivot, so a width of 200 with pivot 0.5 runs from -100 to 100.
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::ApplyLayout(bool recursive) {
    if (auto* canvas = GetComponent<Canvas>(); canvas && canvas->isRootCanvas()) {
        canvas->UpdateRootTransform();
    } else if (ParentOf(*this)) {
        const Rect pr = parentRect();
        // Anchor points are in the parent's local space, measured from its pivot, which is what a
        // local position needs. In a parent 200 wide with pivot 0.5, an anchor of 1 lies at -100 +
        // 200 = 100.
        const Vector2 aMin{pr.x + anchorMin_.x * pr.width, pr.y + anchorMin_.y * pr.height};
        const Vector2 aMax{pr.x + anchorMax_.x * pr.width, pr.y + anchorMax_.y * pr.height};
        const Vector2 pos{aMin.x + (aMax.x - aMin.x) * pivot_.x + anchoredPosition_.x,
                          aMin.y + (aMax.y - aMin.y) * pivot_.y + anchoredPosition_.y};
        const Vector3 lp = transform().localPosition();
        // Writes only on a real change, and keeps z, which the layout does not control.
        if (lp.x != pos.x || lp.y != pos.y) transform().SetLocalPosition({pos.x, pos.y, lp.z});
    }
    if (!recursive) return;
    // Descends only through children that have a RectTransform; a plain child ends the pass for
    // its branch.
    for (Transform* child : transform().children())
        if (auto* rt = child->gameObject().GetComponent<RectTransform>()) rt->ApplyLayout(true);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    const Rect r = rect();
    const Matrix4x4& m = transform().localToWorldMatrix();
    return {m.MultiplyPoint3x4({r.x, r.y, 0}), m.MultiplyPoint3x4({r.x, r.y + r.height, 0}),
            m.MultiplyPoint3x4({r.x + r.width, r.y + r.height, 0}), m.MultiplyPoint3x4({r.x + r.width, r.y, 0})};
}

// Values go straight into the members without a layout pass; Awake() places the transform
// afterwards.
void RectTransform::Fields(FieldVisitor& f) {
    f("anchorMin", anchorMin_);
    f("anchorMax", anchorMax_);
    f("pivot", pivot_);
    f("anchoredPosition", anchoredPosition_);
    f("sizeDelta", sizeDelta_);
}

} // namespace eng
