#pragma once
// A UI rectangle placed against its parent's rectangle: anchors (fractions of the parent), a pivot
// (fraction of itself), an anchored position (pivot from the anchor point) and a size delta (size
// beyond the anchors' span). It drives its object's Transform, so UI world positions are screen
// pixels on screen-space canvases, as callers expect.
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Component.h"

#include <array>

namespace eng {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    Vector2 min() const { return {x, y}; }
    Vector2 max() const { return {x + width, y + height}; }
    Vector2 size() const { return {width, height}; }
    Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vector2 p) const { return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height; }
};

class RectTransform : public Component {
public:
    Vector2 anchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v);
    Vector2 anchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v);
    Vector2 pivot() const { return pivot_; }
    void SetPivot(Vector2 v);
    Vector2 anchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v);
    Vector2 sizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v);
    // Sets the size along one axis (0 x, 1 y) whatever the anchors.
    void SetSizeWithCurrentAnchors(int axis, float size);

    // Its own rectangle in local units, relative to the pivot.
    Rect rect() const;
    // The parent's rectangle this one is laid out in (the canvas's when it is the top).
    Rect parentRect() const;
    // Corners in world space, bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners() const;

    // Places the transform from the anchors; with recursive, the children follow.
    void ApplyLayout(bool recursive = true);

    void Fields(FieldVisitor& f) override;
    void Awake() override { ApplyLayout(false); }

    // The RectTransform of t's parent object, or null.
    static RectTransform* ParentOf(const Component& c);

private:
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 anchoredPosition_{0, 0};
    Vector2 sizeDelta_{100, 100};
};

} // namespace eng
