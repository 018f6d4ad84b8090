/*
 * Resolves a screen point to the UI graphics under it and turns mouse button 0 into presses,
 * slider drags and clicks. A raycast first lays out the root canvases, then gathers each canvas's
 * graphics in drawing order and walks them backwards, so the front of the result is what the user
 * sees on top. Update hands that result to ControlAt and keeps the control in pressed_ until the
 * release. Enabled systems sit in one static list, which also decides when the pointer-over-UI
 * handler is withdrawn. Per-thread scratch buffers let repeated raycasts reuse their storage.
 */
#include "platform/ui/EventSystem.h"

#include "platform/input/Input.h"
#include "platform/input/PointerOverUI.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Slider.h"

#include <algorithm>

namespace eng {
namespace {
// A buffer kept between calls; a call made while it is in use (from inside a layout, say) gets a
// fresh one of its own.
template <class T>
struct Scratch {
    std::vector<T> kept;
    bool busy = false;
};
template <class T>
class Borrow {
public:
    // A null scratch_ means the buffer was already taken, and get() then hands out own_. Only the
    // borrower that set busy clears it, so a nested borrow cannot release the outer one's buffer.
    explicit Borrow(Scratch<T>& s) : scratch_(s.busy ? nullptr : &s) {
        if (!scratch_) return;
        scratch_->busy = true;
        scratch_->kept.clear();
    }
    ~Borrow() {
        if (scratch_) scratch_->busy = false;
    }
    // A copy would clear busy on its own destruction while the first borrower still used the
    // buffer.
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    std::vector<T>& get() { return scratch_ ? scratch_->kept : own_; }

private:
    Scratch<T>* scratch_;
    std::vector<T> own_;
};
thread_local Scratch<Canvas*> t_layoutCanvases, t_hitCanvases;
thread_local Scratch<Graphic*> t_graphics;
thread_local Scratch<RaycastResult> t_overHits;
thread_local Scratch<CanvasGroup*> t_groups;

std::vector<EventSystem*>& Systems() {
    static std::vector<EventSystem*> s;
    return s;
}

// Whether every canvas group from the graphic up to its canvas lets pointer hits through to it.
bool BlocksRaycasts(const Graphic& g, const Canvas& canvas) {
    for (const GameObject* go = &g.gameObject(); go; go = go->parentObject()) {
        Borrow<CanvasGroup*> found(t_groups);
        std::vector<CanvasGroup*>& groups = found.get();
        go->GetComponents(groups);
        // A disabled or inactive group has no say, whatever its flag holds.
        for (const CanvasGroup* cg : groups)
            if (cg->isActiveAndEnabled() && !cg->blocksRaycasts()) return false;
        // The canvas object's own groups have been checked by now; groups on objects above it are
        // not consulted.
        if (go == &canvas.gameObject()) break;
    }
    return true;
}

// Point-in-quad on the screen for the graphic's rectangle.
bool Hit(const Graphic& g, const Canvas& canvas, Vector2 p) {
    Rect r;
    if (!g.GetRect(r)) return false;
    const Transform* rt = &g.transform();
    Vector3 local;
    if (canvas.renderMode() == RenderMode::WorldSpace) {
        Camera* cam = canvas.worldCamera() ? canvas.worldCamera().get() : Camera::main();
        if (!cam) return false;
        const Ray ray = cam->ScreenPointToRay(p);
        // The graphic's own plane. The point where the pointer's ray meets it is taken into local
        // space, so the rectangle test also holds for a turned or scaled graphic.
        const Plane plane(rt->forward(), rt->position());
        float enter = 0;
        if (!plane.Raycast(ray, enter)) return false;
        local = rt->InverseTransformPoint(ray.GetPoint(enter));
    } else {
        // Outside world space the screen position itself serves as a world position at z 0.
        // RaycastAll has updated the root transforms before this runs.
        local = rt->InverseTransformPoint({p.x, p.y, 0});
    }
    return r.Contains({local.x, local.y});
}

// Graphics of a canvas in drawing order (depth first), as the renderer draws them.
void Collect(Transform& t, std::vector<Graphic*>& out) {
    // Returning here drops the whole subtree, whereas a disabled Graphic below drops only itself
    // and its children are still visited.
    if (!t.gameObject().activeInHierarchy()) return;
    for (const auto& c : t.gameObject().components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->enabled()) out.push_back(g);
    for (Transform* child : t.children()) {
        // A nested canvas draws as part of this one.
        Collect(*child, out);
    }
}
} // namespace

EventSystem::~EventSystem() { OnDisable(); }

EventSystem* EventSystem::current() {
    for (EventSystem* e : Systems())
        if (e->isActiveAndEnabled()) return e;
    return nullptr;
}

void EventSystem::OnEnable() {
    // Enabling twice must not add a second entry. The list keeps the order of enabling, and
    // current() returns the first system in it that is active.
    if (std::find(Systems().begin(), Systems().end(), this) == Systems().end()) Systems().push_back(this);
    // Gesture code asks whether a touch began over the UI through the input layer's seam.
    PointerOverUI::SetHandler([](int, Vector2 screenPoint) {
        Borrow<RaycastResult> hits(t_overHits);
        RaycastAll(screenPoint, hits.get());
        return !hits.get().empty();
    });
}

void EventSystem::OnDisable() {
    auto& s = Systems();
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Forgets the press, so a release after re-enabling cannot click a control pressed before.
    pressed_ = nullptr;
    if (s.empty()) PointerOverUI::SetHandler({});
}

void EventSystem::LayoutCanvases() {
    Borrow<Canvas*> roots(t_layoutCanvases);
    Canvas::RootCanvases(roots.get());
    for (Canvas* c : roots.get()) {
        c->UpdateRootTransform();
        // A canvas without a RectTransform has no rectangle to lay out, so layout starts at its
        // direct children instead.
        if (auto* rt = c->GetComponent<RectTransform>())
            rt->ApplyLayout(true);
        else
            for (Transform* child : c->transform().children())
                if (auto* crt = child->gameObject().GetComponent<RectTransform>()) crt->ApplyLayout(true);
    }
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 p) {
    std::vector<RaycastResult> hits;
    RaycastAll(p, hits);
    return hits;
}

void EventSystem::RaycastAll(Vector2 p, std::vector<RaycastResult>& hits) {
    LayoutCanvases();
    hits.clear();
    Borrow<Canvas*> roots(t_hitCanvases);
    std::vector<Canvas*>& canvases = roots.get();
    Canvas::RootCanvases(canvases);
    std::reverse(canvases.begin(), canvases.end()); // the top canvas first
    Borrow<Graphic*> collected(t_graphics);
    std::vector<Graphic*>& graphics = collected.get();
    for (Canvas* canvas : canvases) {
        graphics.clear();
        Collect(canvas->transform(), graphics);
        for (auto it = graphics.rbegin(); it != graphics.rend(); ++it) {
            Graphic* g = *it;
            if (!g->raycastTarget() || !BlocksRaycasts(*g, *canvas)) continue;
            if (Hit(*g, *canvas, p)) hits.push_back({g, canvas});
        }
    }
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    const Input& in = Input::Current();
    // A finger id that matches no current touch leaves the mouse position in use.
    Vector2 p = in.mousePosition();
    if (pointerId >= 0)
        for (int i = 0; i < in.touchCount(); ++i)
            if (in.GetTouch(i).fingerId == pointerId) p = in.GetTouch(i).position;
    return !RaycastAll(p).empty();
}

Component* EventSystem::ControlAt(const std::vector<RaycastResult>& hits) {
    if (hits.empty()) return nullptr;
    // The topmost graphic takes the hit; the control is on its object or above it.
    for (GameObject* go = &hits.front().graphic->gameObject(); go; go = go->parentObject()) {
        // A control that is not active and enabled is passed over and the climb goes on, so an
        // enabled one higher up can still take the hit. On one object a Button wins over a Slider.
        if (auto* b = go->GetComponent<Button>(); b && b->isActiveAndEnabled()) return b;
        if (auto* s = go->GetComponent<Slider>(); s && s->isActiveAndEnabled()) return s;
        if (go == &hits.front().canvas->gameObject()) break;
    }
    return nullptr;
}

void EventSystem::Update() {
    const Input& in = Input::Current();
    const Vector2 p = in.mousePosition();
    if (in.GetMouseButtonDown(0)) {
        RaycastAll(p, hits_);
        Component* c = ControlAt(hits_);
        // Stored even when null, so a press on empty space leaves no earlier control behind for
        // the release.
        pressed_ = c;
        if (auto* s = dynamic_cast<Slider*>(c); s && s->IsInteractable()) s->OnPointer(p);
        else if (auto* b = dynamic_cast<Button*>(c)) b->Press();
    } else if (in.GetMouseButton(0)) {
        if (auto* s = dynamic_cast<Slider*>(pressed_.get()); s && s->IsInteractable()) s->OnPointer(p);
    }
    // Not an else branch: a press and release that fall in the same frame still make a click.
    if (in.GetMouseButtonUp(0)) {
        Component* down = pressed_.get();
        // Cleared before Click runs, so code reached from the click already sees pressed() as
        // null.
        pressed_ = nullptr;
        if (!down) return;
        // A click needs the release over the control the press began on.
        if (auto* b = dynamic_cast<Button*>(down)) {
            RaycastAll(p, hits_);
            if (ControlAt(hits_) == b) b->Click();
        }
    }
}

} // namespace eng
