/*
 * Drives components from preparation through start, per-frame hooks and destruction, and answers
 * searches and time queries from the world on top of a chain of nested worlds. StartLifecycle
 * prepares and awakens objects; ComponentActivated then queues a first start, and RunPendingStarts
 * moves started components into the update, fixed and late lists. Those lists and the components
 * share slot numbers, so a list may change while it is being walked. Deferred destroys are kept as
 * ids until EndOfFrame resolves them and passes objects to DestroyBatch, which unloading also
 * uses.
 */
#include "platform/scene/World.h"

#include "platform/services/Log.h"

#include <algorithm>
#include <typeinfo>

namespace eng {
namespace {
World* g_current = nullptr;
// Has every bit set, including the pending bit below, so a slot must be compared with this value
// before its pending bit is tested.
constexpr size_t kNotListed = SIZE_MAX;
// A component waiting to join a list keeps its place among the waiting ones, with this bit set.
constexpr size_t kPendingBit = size_t{1} << (sizeof(size_t) * 8 - 1);

// Depth first, with each parent ahead of its children. Removal code depends on this order: walking
// the result backwards reaches descendants before their ancestors.
void CollectSubtree(GameObject& go, std::vector<GameObject*>& out) {
    out.push_back(&go);
    for (Transform* c : go.transform().children()) CollectSubtree(c->gameObject(), out);
}
} // namespace

World::World()
    : persistent_(std::make_unique<Scene>(*this, "Persistent", -1)),
      active_(std::make_unique<Scene>(*this, "Untitled", -1)), previous_(g_current) {
    g_current = this;
}

// Objects are destroyed while this world is still current, so their hooks can still use Current()
// and Time. Only then does the world it replaced become current again.
World::~World() {
    DestroyEverything();
    if (g_current == this) g_current = previous_;
}

void World::DestroyEverything() {
    UnloadActiveScene();
    DestroyBatch(persistent_->GetRootGameObjects());
    destroyQueue_.clear();
    delayed_.clear();
}

World& World::Current() {
    if (!g_current) throw std::logic_error("no world is running");
    return *g_current;
}

World* World::TryCurrent() { return g_current; }

Scene& World::ResetActiveScene(std::string name, int buildIndex) {
    active_ = std::make_unique<Scene>(*this, std::move(name), buildIndex);
    return *active_;
}

std::unique_ptr<Scene> World::NewScene(std::string name, int buildIndex) {
    return std::make_unique<Scene>(*this, std::move(name), buildIndex);
}

// A null scene leaves the current one in place, which keeps active_ non-null for the functions
// that dereference it unchecked.
void World::ActivateScene(std::unique_ptr<Scene> scene) {
    if (scene) active_ = std::move(scene);
}

void World::UnloadActiveScene() {
    DestroyBatch(active_->GetRootGameObjects());
    // Objects destroyed from OnDestroy hooks of the scene's own objects are gone with it.
    destroyQueue_.clear();
    // The context goes last, after the disable and destroy hooks have run. The emptied Scene
    // object itself stays active until another replaces it.
    active_->SetContext(nullptr);
}

// Takes the whole tree along: given a child, it moves the child's root and everything under it.
void World::DontDestroyOnLoad(GameObject& go) {
    GameObject* root = &go.transform().root().gameObject();
    Scene::MoveSubtree(*root, *persistent_);
}

// Works in full passes: every object is marked live, then every one is prepared, then awakened. So
// each component present at the start has had its Prepare call before the first Awake of this
// group runs.
void World::StartLifecycle(const std::vector<GameObject*>& roots) {
    std::vector<GameObject*> all;
    for (GameObject* r : roots) CollectSubtree(*r, all);
    size_t components = 0;
    for (GameObject* g : all) {
        g->live_ = true;
        // The total sizes both start lists below. With 10 starts pending, 50 components here and a
        // capacity of 40, n is 60 and the reserve asks for max(60, 80) = 80, so many small spawns
        // do not each reallocate.
        components += g->components_.size();
    }
    ReserveDestroyRoom(all.size());
    // Each of them may queue its first start later, when its object is first switched on.
    for (auto* list : {&pendingStart_, &startSpare_})
        if (const size_t n = pendingStart_.size() + components; list->capacity() < n)
            list->reserve(std::max(n, 2 * list->capacity()));
    for (GameObject* g : all) Prepare(*g);
    // Tested at each object's turn, not up front, because an Awake earlier in the loop may have
    // deactivated or destroyed it. Inactive objects have been prepared but get their Awake later.
    for (GameObject* g : all)
        if (!g->destroying_ && g->activeInHierarchy()) AwakeAndEnable(*g);
}

void World::DiscardUnstarted(const std::vector<GameObject*>& roots) {
    GameObject::NoteHierarchyChange();
    for (GameObject* r : roots) {
        std::vector<GameObject*> all;
        CollectSubtree(*r, all);
        r->transform().DetachFromParent();
        r->transform_->parent_ = nullptr;
        Scene& scene = r->scene();
        // Backwards, so children go before parents, with the links cut before each removal.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            (*it)->transform().children_.clear();
            (*it)->transform_->parent_ = nullptr;
            scene.Remove(*it);
        }
    }
}

void World::ReserveDestroyRoom(size_t objects) {
    // A scene's worth of objects may go in one frame or one batch: the lists get that room when it
    // loads, rather than growing step by step as the first destroys of a run come.
    destroyQueue_.reserve(objects);
    destroyWork_.reserve(objects);
    delayed_.reserve(objects);
    // Only the outermost nesting level gets room in advance; deeper sets are created when a hook
    // first destroys from inside a batch.
    if (destroyScratch_.empty()) destroyScratch_.push_back(std::make_unique<DestroyScratch>());
    DestroyScratch& s = *destroyScratch_.front();
    s.all.reserve(objects);
    s.roots.reserve(objects);
    s.subtree.reserve(objects);
}

void World::Prepare(GameObject& go) {
    // By index with the size read again each time, since a hook may add components and reallocate
    // the vector. Additions are picked up by the same loop.
    for (size_t i = 0; i < go.components_.size(); ++i) {
        Component* c = go.components_[i].get();
        if (c->prepared_ || c->destroying_) continue;
        c->prepared_ = true;
        Guard(*c, "Prepare", [&] { c->Prepare(); });
    }
}

void World::AwakeAndEnable(GameObject& go) {
    for (size_t i = 0; i < go.components_.size(); ++i) {
        Component* c = go.components_[i].get();
        if (c->destroying_) continue;
        if (!c->awoken_) {
            // Set before the call, so an Awake that throws or leads back here is not run a second
            // time.
            c->awoken_ = true;
            Guard(*c, "Awake", [&] { c->Awake(); });
        }
        if (!go.activeInHierarchy()) return; // Awake deactivated its own object
        if (c->enabled_ && !c->live_ && !c->destroying_) ComponentActivated(*c);
    }
}

// Runs OnEnable, then takes one of two ways: a component that has not started waits in
// pendingStart_, and one that has started goes straight back into the hook lists.
void World::ComponentActivated(Component& c) {
    c.live_ = true;
    if (c.hookMask() & kHookVisibility) ++visibilityListeners_;
    if (c.hookMask() & kHookOnEnable) Guard(c, "OnEnable", [&] { c.OnEnable(); });
    if (!c.live_) return; // disabled itself in OnEnable
    if (!c.started_) {
        // With neither a start nor a per-frame hook there is nothing to wait for, so it counts as
        // started. One with only per-frame hooks still queues, since RunPendingStarts is what
        // lists it.
        if (!(c.hookMask() & (kHookStart | kHookPerFrame))) {
            c.started_ = true;
            return;
        }
        // Switching off does not take the entry out of pendingStart_, so this flag stops a
        // component toggled before its start from being queued twice.
        if (!c.queuedStart_) {
            c.queuedStart_ = true;
            pendingStart_.push_back(&c);
        }
        return;
    }
    if (!(c.hookMask() & kHookPerFrame)) return;
    // Add ignores a component without that list's hook bit. The numbers 0, 1 and 2 pick the slot
    // in updateSlot_ and must match those used in Remove and RunHook.
    update_.Add(&c, 0);
    fixed_.Add(&c, 1);
    late_.Add(&c, 2);
}

void World::ComponentDeactivated(Component& c) {
    c.live_ = false;
    if (c.hookMask() & kHookVisibility) --visibilityListeners_;
    if (c.hookMask() & kHookPerFrame) { // never listed otherwise
        update_.Remove(&c, 0);
        fixed_.Remove(&c, 1);
        late_.Remove(&c, 2);
    }
    if (c.hookMask() & kHookOnDisable) Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

// Puts the component in pending, never directly in items. Its slot then reads as the pending bit
// plus a position: the sixth entry gets kPendingBit | 5.
void World::HookList::Add(Component* c, int slotIndex) {
    if (!(c->hookMask() & bit)) return;
    size_t& slot = c->updateSlot_[slotIndex];
    if (slot != kNotListed) return;
    // A list that is switched on and off many times between two runs does not keep every hole.
    if (pendingHoles >= 32 && 2 * pendingHoles > pending.size()) CompactPending(slotIndex);
    slot = kPendingBit | pending.size();
    pending.push_back(c);
}

void World::HookList::Remove(Component* c, int slotIndex) {
    size_t& slot = c->updateSlot_[slotIndex];
    if (slot == kNotListed) return;
    if (slot & kPendingBit) {
        const size_t at = slot & ~kPendingBit;
        // Popping the last entry instead of leaving a hole means that switching one component on
        // and off repeatedly does not grow the list.
        if (at + 1 == pending.size()) {
            pending.pop_back();
        } else {
            pending[at] = nullptr;
            ++pendingHoles;
        }
    } else {
        // Nulled rather than erased, because RunHook may be walking items by index. firstHole
        // keeps the lowest gap, so after removals at 7, 3 and 9 it is 3 and Flush leaves slots 0
        // to 2 alone.
        items[slot] = nullptr;
        firstHole = std::min(firstHole, slot);
    }
    slot = kNotListed;
}

// Closes the gaps in order and renumbers the slots. Add calls it from 32 holes on, once they
// exceed half the list: 32 holes among 63 entries trigger it, among 64 they do not.
void World::HookList::CompactPending(int slotIndex) {
    size_t n = 0;
    for (Component* c : pending)
        if (c) {
            c->updateSlot_[slotIndex] = kPendingBit | n;
            pending[n++] = c;
        }
    pending.resize(n);
    pendingHoles = 0;
}

// Must not run while items is being walked, as it moves entries. With A, B, hole, D, hole, F and
// firstHole 2, D moves to slot 2, F to slot 3, and the size becomes 4.
void World::HookList::Flush(int slotIndex) {
    if (firstHole != SIZE_MAX) {
        size_t n = firstHole;
        for (size_t i = firstHole; i < items.size(); ++i)
            if (Component* c = items[i]) {
                c->updateSlot_[slotIndex] = n;
                items[n++] = c;
            }
        items.resize(n);
        firstHole = SIZE_MAX;
    }
    // Most newcomers belong at the end; one with an earlier execution order goes in after every
    // listed component of its order or less.
    for (Component* c : pending) {
        if (!c) continue;
        const int order = c->executionOrder();
        // The holes are gone by now, so back() is not null. Equal orders append, which keeps
        // listing order among them.
        if (items.empty() || items.back()->executionOrder() <= order) {
            c->updateSlot_[slotIndex] = items.size();
            items.push_back(c);
            continue;
        }
        // For orders 0, 0, 5, 10 and a newcomer of 5 this gives index 3, after the listed 5.
        // Everything from there on has shifted and needs its slot rewritten.
        auto pos = std::upper_bound(items.begin(), items.end(), order,
                                    [](int o, Component* x) { return o < x->executionOrder(); });
        const size_t at = static_cast<size_t>(pos - items.begin());
        items.insert(pos, c);
        for (size_t i = at; i < items.size(); ++i) items[i]->updateSlot_[slotIndex] = i;
    }
    pending.clear();
    pendingHoles = 0;
}

template <class F>
void World::RunHook(HookList& list, int slotIndex, const char* name, F&& call) {
    // A nested run of the same list skips the flush, because the outer loop still relies on the
    // positions.
    if (!list.iterating) list.Flush(slotIndex);
    ++list.iterating;
    // What is listed during the run waits for the next one.
    const size_t n = list.items.size();
    for (size_t i = 0; i < n; ++i) {
        // Read at its turn: a component removed earlier in this run has left a null here and is
        // skipped.
        Component* c = list.items[i];
        if (c) Guard(*c, name, [&] { call(c); });
    }
    --list.iterating;
}

void World::RunPendingStarts() {
    // Starts queued by a Start hook land in pendingStart_, not in the batch being walked, and are
    // run by a further round of this same call.
    while (!pendingStart_.empty()) {
        // The two lists trade places and keep their room, so components that start for the first
        // time (a pooled instance on its first use) queue without allocating once warm.
        std::vector<Component*> batch;
        batch.swap(startSpare_);
        batch.swap(pendingStart_);
        for (Component* c : batch) {
            if (!c) continue;
            // Cleared before the live check, so a component switched off while waiting is dropped
            // here but can queue again when next enabled.
            c->queuedStart_ = false;
            if (!c->live_ || c->started_) continue;
            c->started_ = true;
            Guard(*c, "Start", [&] { c->Start(); });
            // Start may have switched the component off. It stays marked as started, so its next
            // activation lists it without another Start.
            if (!c->live_) continue;
            update_.Add(c, 0);
            fixed_.Add(c, 1);
            late_.Add(c, 2);
        }
        batch.clear();
        if (startSpare_.capacity() < batch.capacity()) startSpare_.swap(batch);
    }
}

void World::RunFixedUpdate() {
    // While this is set, Time::deltaTime() and Time::time() return the fixed-step values to the
    // hooks.
    time_.inFixedTimeStep = true;
    RunHook(fixed_, 1, "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
    time_.inFixedTimeStep = false;
}

void World::RunUpdate() {
    RunHook(update_, 0, "Update", [](Component* c) { c->Update(); });
}

void World::RunLateUpdate() {
    RunHook(late_, 2, "LateUpdate", [](Component* c) { c->LateUpdate(); });
}

void World::Destroy(Object* object, float delay) {
    if (!object) return;
    if (delay > 0)
        delayed_.push_back({object->id(), delay});
    else
        destroyQueue_.push_back(object->id());
}

void World::DestroyImmediate(GameObject* go) {
    if (go) DestroyNow(go);
}

void World::EndOfFrame() {
    const float dt = time_.deltaTime;
    for (size_t i = 0; i < delayed_.size();) {
        delayed_[i].remaining -= dt;
        if (delayed_[i].remaining <= 0) {
            destroyQueue_.push_back(delayed_[i].id);
            // The last entry fills the gap and i stays put, so the moved entry is also counted
            // down this frame. A delay of 0.05 with frames of 0.02 expires at the end of the
            // third.
            delayed_[i] = delayed_.back();
            delayed_.pop_back();
        } else {
            ++i;
        }
    }
    // OnDestroy hooks may destroy more; those go in the same frame.
    // The two lists trade places each round and keep their room, so destroying allocates nothing.
    for (size_t guard = 0; !destroyQueue_.empty() && guard < 64; ++guard) {
        // Emptied before the swap, so the queue starts the round empty and takes the requests made
        // by hooks. After 64 rounds, whatever is still queued waits for the next call.
        destroyWork_.clear();
        destroyWork_.swap(destroyQueue_);
        for (ObjectId id : destroyWork_) {
            Object* o = Object::Resolve(id);
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
    destroyWork_.clear();
}

void World::NotifyDestroyed(Object& o) {
    // Listeners must not add to or remove from onDestroyed, as that would invalidate this loop.
    for (auto& f : onDestroyed) f(o);
}

void World::DestroyNow(GameObject* root) { DestroyBatch(&root, 1); }

void World::DestroyBatch(GameObject* const* roots, size_t count) {
    // Every disable hook of the batch runs before any destroy hook, and every hook before any
    // deletion, so hooks may still reach the other objects going with them.
    if (destroyDepth_ == destroyScratch_.size()) destroyScratch_.push_back(std::make_unique<DestroyScratch>());
    // The sets are held by pointer, so this reference stays valid when a nested batch grows
    // destroyScratch_.
    DestroyScratch& scratch = *destroyScratch_[destroyDepth_];
    struct Depth {
        size_t& depth;
        explicit Depth(size_t& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    } depth(destroyDepth_);
    std::vector<GameObject*>& all = scratch.all;
    std::vector<GameObject*>& batchRoots = scratch.roots;
    all.clear();
    batchRoots.clear();
    for (size_t r = 0; r < count; ++r) {
        GameObject* root = roots[r];
        if (root->destroying_) continue;
        batchRoots.push_back(root);
        CollectSubtree(*root, all);
    }
    GameObject::NoteHierarchyChange();
    // Marked before any hook runs, so a hook that destroys one of these objects at once finds it
    // already going and does nothing.
    for (GameObject* g : all) g->destroying_ = true;
    for (GameObject* g : all)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            if (c->live_) ComponentDeactivated(*c);
        }
    for (GameObject* g : all)
        for (size_t i = 0; i < g->components_.size(); ++i) {
            Component* c = g->components_[i].get();
            c->destroying_ = true;
            if (c->awoken_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
        }
    bool startsQueued = false;
    for (GameObject* g : all) {
        for (auto& c : g->components_) {
            // Listeners are told after all hooks and before any removal, while the objects are
            // still whole.
            NotifyDestroyed(*c);
            startsQueued |= c->queuedStart_;
        }
        NotifyDestroyed(*g);
    }
    // One pass each over the pending starts and the scene's roots, not one per object: a scene
    // unload is one batch of every object.
    if (startsQueued)
        std::replace_if(pendingStart_.begin(), pendingStart_.end(),
                        [](Component* c) { return c && c->gameObject_->destroying_; }, nullptr);
    std::vector<Scene*>& scenes = scratch.scenes;
    scenes.clear();
    for (GameObject* root : batchRoots) {
        if (root->transform().parent())
            root->transform().DetachFromParent();
        else if (std::find(scenes.begin(), scenes.end(), &root->scene()) == scenes.end())
            scenes.push_back(&root->scene());
    }
    for (Scene* s : scenes) s->RemoveRootsIf([](Transform* t) { return t->gameObject().destroying_; });
    for (GameObject* root : batchRoots) {
        std::vector<GameObject*>& subtree = scratch.subtree;
        subtree.clear();
        CollectSubtree(*root, subtree);
        // Fetched before the loop, because the root is the last object removed.
        Scene& scene = root->scene();
        for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
            (*it)->transform_->children_.clear();
            (*it)->transform_->parent_ = nullptr;
            scene.Remove(*it);
        }
    }
}

void World::DestroyComponentNow(Component* c) {
    if (c->destroying_) return;
    if (dynamic_cast<Transform*>(c)) {
        Log::Error("a transform cannot be destroyed on its own; destroy its object ('" + c->gameObject().name() + "')");
        return;
    }
    if (c->live_) ComponentDeactivated(*c);
    GameObject::NoteHierarchyChange();
    c->destroying_ = true;
    if (c->awoken_) Guard(*c, "OnDestroy", [&] { c->OnDestroy(); });
    NotifyDestroyed(*c);
    // The entry is nulled, not erased, and RunPendingStarts skips it.
    if (c->queuedStart_) std::replace(pendingStart_.begin(), pendingStart_.end(), c, (Component*)nullptr);
    auto& list = c->gameObject_->components_;
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) list.erase(it);
}

GameObject* World::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    ForEachSceneObject([&](GameObject& go) {
        // The walk has no early exit, so testing found first keeps the first match.
        if (!found && go.activeInHierarchy() && go.CompareTag(tag)) found = &go;
    });
    return found;
}

std::vector<GameObject*> World::FindGameObjectsWithTag(std::string_view tag, bool includeInactive) const {
    std::vector<GameObject*> out;
    ForEachSceneObject([&](GameObject& go) {
        if ((includeInactive || go.activeInHierarchy()) && go.CompareTag(tag)) out.push_back(&go);
    });
    return out;
}

GameObject* World::Find(std::string_view path) const {
    // "Root/Child/Grandchild" splits into head "Root" and rest "Child/Grandchild". Without a
    // slash, head is the whole path and the root itself is the result.
    size_t slash = path.find('/');
    std::string_view head = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    for (Scene* s : {active_.get(), persistent_.get()})
        for (Transform* root : s->rootTransforms()) {
            if (root->gameObject().name() != head) continue;
            Transform* t = rest.empty() ? root : root->Find(rest);
            // A missing or inactive target does not end the search; a later root of the same name
            // may still match.
            if (t && t->gameObject().activeInHierarchy()) return &t->gameObject();
        }
    return nullptr;
}

void World::ReportException(Component& c, const char* hook, const char* what) {
    std::string obj = c.gameObject_ ? c.gameObject_->name() : std::string("?");
    Log::Error("exception in " + std::string(hook) + " of a component on '" + obj + "': " + what);
}

// Time reads the running world.
float Time::deltaTime() {
    const auto& t = World::Current().time();
    return t.inFixedTimeStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return World::Current().time().unscaledDeltaTime; }
float Time::time() {
    const auto& t = World::Current().time();
    return static_cast<float>(t.inFixedTimeStep ? t.fixedTime : t.time);
}
float Time::unscaledTime() { return static_cast<float>(World::Current().time().unscaledTime); }
float Time::fixedTime() { return static_cast<float>(World::Current().time().fixedTime); }
float Time::fixedDeltaTime() { return World::Current().time().fixedDeltaTime; }
float Time::timeScale() { return World::Current().time().timeScale; }
// Negative scales are stored as 0, so -0.5 stops scaled time rather than reversing it.
void Time::SetTimeScale(float scale) { World::Current().time().timeScale = scale < 0 ? 0 : scale; }
int64_t Time::frameCount() { return World::Current().time().frameCount; }
bool Time::inFixedTimeStep() { return World::Current().time().inFixedTimeStep; }

} // namespace eng
