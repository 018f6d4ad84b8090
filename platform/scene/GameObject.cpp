#include "platform/scene/GameObject.h"

#include "platform/scene/Scene.h"
#include "platform/scene/World.h"
#include "platform/services/Log.h"

#include <deque>

namespace eng {

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene) {
    SetName(std::move(name));
    auto t = MakeComponent<Transform>();
    t->gameObject_ = this;
    // A raw pointer into components_, which owns the transform as its first entry; it holds only
    // while that entry stays.
    transform_ = t.get();
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go in reverse order of addition; the transform (first) goes last.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::parentObject() const {
    Transform* p = transform_->parent();
    return p ? &p->gameObject() : nullptr;
}

namespace {
uint64_t& LayerChanges() {
    static uint64_t n = 0;
    return n;
}
} // namespace

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("layer " + std::to_string(layer) + " is outside 0..31 on '" + name() + "'");
        return;
    }
    // Setting the same layer again leaves the counter alone, so caches that compare it stay valid.
    if (layer != layer_) ++LayerChanges();
    layer_ = layer;
}

uint64_t GameObject::layerChanges() { return LayerChanges(); }

namespace {
uint64_t& HierarchyChanges() {
    static uint64_t n = 0;
    return n;
}
} // namespace

uint64_t GameObject::hierarchyChanges() { return HierarchyChanges(); }
void GameObject::NoteHierarchyChange() { ++HierarchyChanges(); }

void GameObject::SetTag(std::string tag) {
    if (tag == tag_) return;
    tag_ = std::move(tag);
    scene_->NoteCarried(*this);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    if (!component) return nullptr;
    Component* c = component.get();
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    scene_->NoteCarried(*this);
    NoteHierarchyChange();
    if (live_) scene_->world().Prepare(*this);
    if (live_ && activeInHierarchy_) {
        World& world = scene_->world();
        c->awoken_ = true;
        World::Guard(*c, "Awake", [&] { c->Awake(); });
        if (c->enabled_ && activeInHierarchy_ && !c->live_ && !c->destroying_) world.ComponentActivated(*c);
    }
    return c;
}

void GameObject::SetActive(bool value) {
    if (activeSelf_ == value) return;
    activeSelf_ = value;
    // A root has no parent and counts as standing under an active one.
    UpdateActiveInHierarchy(parentObject() ? parentObject()->activeInHierarchy_ : true);
}

namespace {
// The objects one activation changed. The lists are kept between calls, so that switching an
// object on and off (a pooled instance) allocates nothing once warm; one list per nesting level,
// because the hooks an activation runs may activate other objects.
class ChangedList {
public:
    ChangedList() : list_(Take()) {}
    ~ChangedList() { --depth_; }
    ChangedList(const ChangedList&) = delete;
    ChangedList& operator=(const ChangedList&) = delete;
    std::vector<GameObject*>& get() { return list_; }

private:
    static std::vector<GameObject*>& Take() {
        // The outermost activation uses lists_[0], one started from its hooks lists_[1], and so
        // on; the destructor gives the level back.
        if (depth_ == lists_.size()) lists_.emplace_back(); // deque: earlier lists stay in place
        std::vector<GameObject*>& l = lists_[depth_++];
        l.clear();
        return l;
    }
    static inline std::deque<std::vector<GameObject*>> lists_;
    static inline size_t depth_ = 0;
    std::vector<GameObject*>& list_;
};
} // namespace

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
    // Every re-parenting ends here too, whether or not the activation changes.
    NoteHierarchyChange();
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    // Flags first over the whole subtree, so hooks see a consistent hierarchy.
    ChangedList scratch;
    std::vector<GameObject*>& changed = scratch.get();
    struct Walker {
        static void Go(GameObject& g, bool parentActive, std::vector<GameObject*>& out) {
            const bool state = parentActive && g.activeSelf_;
            if (state == g.activeInHierarchy_) return;
            g.activeInHierarchy_ = state;
            out.push_back(&g);
            for (Transform* c : g.transform_->children()) Go(c->gameObject(), state, out);
        }
    };
    Walker::Go(*this, parentActive, changed);
    if (!live_) return;
    World& world = scene_->world();
    for (GameObject* g : changed) {
        if (g->destroying_) continue;
        if (now) {
            if (g->activeInHierarchy_) world.AwakeAndEnable(*g);
        } else {
            for (size_t i = 0; i < g->components_.size(); ++i) {
                Component* c = g->components_[i].get();
                if (c->live_) world.ComponentDeactivated(*c);
            }
            for (size_t i = 0; i < g->components_.size(); ++i)
                for (auto& f : world.onDeactivated) f(*g->components_[i]);
        }
    }
}

} // namespace eng

#include "platform/scene/Prefab.h"

namespace eng {
// Here path_ holds the object's name, not a file path. A null source gives a Prefab whose valid()
// is false.
Prefab Prefab::FromObject(GameObject* source) {
    Prefab p;
    p.source_ = source;
    if (source) p.path_ = source->name();
    return p;
}
} // namespace eng
