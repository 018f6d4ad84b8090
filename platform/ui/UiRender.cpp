/*
 * Collects UI graphics into draw lists and hands them to the backend through one overlay callback.
 * World labels are built and drawn first, then the root canvases one after another. A single list
 * is refilled for each draw, so the backend must have finished with its contents by the next
 * refill.
 */
#include "platform/ui/UiRender.h"

#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/TextLabel.h"

#include <algorithm>

namespace eng {
namespace {

// Depth-first, with a parent's graphics added before its children's. Alpha is passed by value and
// multiplies on the way down: nested groups at 0.5 and 0.5 give 0.25, and siblings are unaffected.
// At 0 the whole subtree is skipped.
void Walk(Transform& t, float alpha, UiBuilder& b) {
    GameObject& go = t.gameObject();
    if (!go.activeInHierarchy()) return;
    std::vector<CanvasGroup*> groups;
    go.GetComponents(groups);
    for (const CanvasGroup* g : groups)
        if (g->isActiveAndEnabled()) alpha *= g->alpha();
    if (alpha <= 0) return;
    for (const auto& c : go.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled()) continue;
        b.toList = t.localToWorldMatrix();
        g->Populate(b, alpha);
    }
    for (Transform* child : t.children()) Walk(*child, alpha, b);
}

} // namespace

void BuildCanvasDrawList(Canvas& canvas, UiDrawList& out) {
    out.Clear();
    out.worldSpace = canvas.renderMode() == RenderMode::WorldSpace;
    UiBuilder b(out);
    Walk(canvas.transform(), 1, b);
}

void BuildWorldTextDrawList(UiDrawList& out) {
    out.Clear();
    out.worldSpace = true;
    UiBuilder b(out);
    for (Graphic* g : Graphic::All()) {
        auto* label = dynamic_cast<TextLabel*>(g);
        if (!label || !label->isActiveAndEnabled() || Canvas::Of(*label)) continue;
        float alpha = 1;
        // No tree walk has gathered alpha for these labels, so it is multiplied from the label up
        // through its ancestors.
        for (const GameObject* go = &label->gameObject(); go; go = go->parentObject())
            if (auto* cg = go->GetComponent<CanvasGroup>(); cg && cg->isActiveAndEnabled()) alpha *= cg->alpha();
        b.toList = label->transform().localToWorldMatrix() * Matrix4x4::Scale(Vector3::one() * TextLabel::kWorldUnitsPerPoint);
        label->Populate(b, alpha);
    }
}

void AttachUiRendering(RenderSystem& render) {
    if (render.HasOverlay("ui")) return;
    auto list = std::make_shared<UiDrawList>();
    render.SetOverlay("ui", [list](RenderBackend& backend) {
        BuildWorldTextDrawList(*list);
        backend.DrawUi(*list);
        // Layout comes before the canvas lists are built, because labels read their rectangles
        // while populating.
        EventSystem::LayoutCanvases();
        for (Canvas* c : Canvas::RootCanvases()) {
            BuildCanvasDrawList(*c, *list);
            backend.DrawUi(*list);
        }
    });
}

} // namespace eng
