#pragma once
// The world: the scenes in play, the lifecycle that drives their components, and frame time.
// One world runs at a time; the engine's frame driver calls its phases in order.
#include "platform/scene/Scene.h"
#include "platform/scene/Time.h"

#include <functional>
#include <memory>
#include <vector>

namespace eng {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world most recently constructed and still alive.
    static World& Current();
    static World* TryCurrent();

    TimeState& time() { return time_; }
    const TimeState& time() const { return time_; }

    Scene& activeScene() { return *active_; }
    // Objects here survive scene loads (the project context).
    Scene& persistentScene() { return *persistent_; }
    // Replaces the active scene by an empty one. The caller unloads the old one first.
    Scene& ResetActiveScene(std::string name, int buildIndex);
    // A scene that is built off to the side and made active later (or dropped, without hooks).
    std::unique_ptr<Scene> NewScene(std::string name, int buildIndex);
    void ActivateScene(std::unique_ptr<Scene> scene);
    // Destroys every object of the active scene at once (disable and destroy hooks run).
    void UnloadActiveScene();
    void DontDestroyOnLoad(GameObject& go);
    // Destroys every object of both scenes at once, hooks included (the engine's shutdown).
    void DestroyEverything();

    // Makes not-yet-live objects live: Awake/OnEnable object by object in hierarchy order over all
    // given roots, then queues Start. Roots are walked with their subtrees.
    void StartLifecycle(const std::vector<GameObject*>& roots);
    // Removes objects that never went live, without hooks (a scene file that failed to load).
    void DiscardUnstarted(const std::vector<GameObject*>& roots);

    // Deferred to the end of the frame, or after `delay` seconds of scaled time.
    void Destroy(Object* object, float delay = 0);
    // At once; hooks run. Used for unloading and by tools.
    void DestroyImmediate(GameObject* go);

    // Frame phases, in the order the driver calls them.
    void RunPendingStarts();
    void RunFixedUpdate();
    void RunUpdate();
    void RunLateUpdate();
    // Advances delayed destroys by scaled time and performs the deferred ones.
    void EndOfFrame();

    // Searches over the active and persistent scenes, in that order.
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachSceneObject([&](GameObject& go) {
            if (found || (!includeInactive && !go.activeInHierarchy())) return;
            found = go.GetComponent<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachSceneObject([&](GameObject& go) {
            if (includeInactive || go.activeInHierarchy()) go.GetComponents(out);
        });
        return out;
    }
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag, bool includeInactive = false) const;
    // "Root/Child/Grandchild" over active objects.
    GameObject* Find(std::string_view path) const;

    // Other modules hear about objects leaving play (tweens and routines are stopped through these).
    std::vector<std::function<void(Object&)>> onDestroyed;
    std::vector<std::function<void(Component&)>> onDeactivated;

    // Hook plumbing used by GameObject and Component.
    void ComponentActivated(Component& c);
    void ComponentDeactivated(Component& c);
    // Live components with visibility hooks.
    size_t visibilityListeners() const { return visibilityListeners_; }
    void Prepare(GameObject& go);
    void AwakeAndEnable(GameObject& go);
    void ReserveDestroyRoom(size_t objects);

    // Calls f and logs any exception with the component and hook named, so one faulty component
    // does not stop the frame.
    template <class F>
    static void Guard(Component& c, const char* hook, F&& f) {
        try {
            f();
        } catch (const std::exception& e) {
            ReportException(c, hook, e.what());
        }
    }
    static void ReportException(Component& c, const char* hook, const char* what);

private:
    // Components whose per-frame hook runs, by execution order and then by when they were listed.
    // Switching a component on or off only marks the list (a queued entry, a hole); the list is
    // put in order once, when its hook next runs, so a pooled object costs nothing per component
    // beyond what changed.
    struct HookList {
        unsigned bit;
        std::vector<Component*> items;
        std::vector<Component*> pending; // listed since the last run, in that order; holes are null
        int iterating = 0;
        size_t firstHole = SIZE_MAX;
        size_t pendingHoles = 0;
        void Add(Component* c, int slotIndex);
        void Remove(Component* c, int slotIndex);
        void Flush(int slotIndex);
        void CompactPending(int slotIndex);
    };
    template <class F>
    void RunHook(HookList& list, int slotIndex, const char* name, F&& call);
    template <class F>
    void ForEachSceneObject(F&& f) const {
        active_->ForEachObject(f);
        persistent_->ForEachObject(f);
    }
    void DestroyNow(GameObject* go);
    void DestroyBatch(const std::vector<GameObject*>& roots) { DestroyBatch(roots.data(), roots.size()); }
    void DestroyBatch(GameObject* const* roots, size_t count);
    void DestroyComponentNow(Component* c);
    void NotifyDestroyed(Object& o);

    TimeState time_;
    std::unique_ptr<Scene> persistent_;
    std::unique_ptr<Scene> active_;
    HookList update_{kHookUpdate, {}, {}, 0, SIZE_MAX, 0};
    HookList fixed_{kHookFixedUpdate, {}, {}, 0, SIZE_MAX, 0};
    HookList late_{kHookLateUpdate, {}, {}, 0, SIZE_MAX, 0};
    std::vector<Component*> pendingStart_;
    std::vector<Component*> startSpare_;
    struct Delayed {
        ObjectId id;
        float remaining;
    };
    std::vector<Delayed> delayed_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<ObjectId> destroyWork_;
    // Kept lists for destroy batches, one set per nesting level (a destroy hook may destroy at once).
    struct DestroyScratch {
        std::vector<GameObject*> all, roots, subtree;
        std::vector<Scene*> scenes;
    };
    std::vector<std::unique_ptr<DestroyScratch>> destroyScratch_;
    size_t destroyDepth_ = 0;
    size_t visibilityListeners_ = 0;
    World* previous_ = nullptr;
};

} // namespace eng
