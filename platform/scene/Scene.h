#pragma once
// A scene: the objects of one loaded level (or of the project context that outlives loads).
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace eng {

class World;

class Scene {
public:
    Scene(World& world, std::string name, int buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }

    // Creates an object that is not live yet: no hook runs until World::StartLifecycle covers it.
    // Objects created under a live parent are started by the caller (GameObject::Instantiate does).
    GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);

    const std::vector<Transform*>& rootTransforms() const { return roots_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    size_t objectCount() const { return objects_.size(); }

    // Pre-order walk over the hierarchy, roots in order, children in order.
    template <class F>
    void ForEachObject(F&& f) const {
        for (Transform* root : roots_) Walk(*root, f);
    }

    // The container of the scene's context, hung here by the container module.
    Attachment* context() const { return context_.get(); }
    void SetContext(std::unique_ptr<Attachment> c) { context_ = std::move(c); }

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    template <class F>
    static void Walk(Transform& t, F& f) {
        f(t.gameObject());
        // Copy-free walk; the guard in World forbids structural changes during searches.
        for (size_t i = 0; i < t.children().size(); ++i) Walk(*t.children()[i], f);
    }
    void AddRoot(Transform* t);
    void RemoveRoot(Transform* t);
    // One pass, for batches that take many roots at once.
    template <class P>
    void RemoveRootsIf(P&& pred) {
        roots_.erase(std::remove_if(roots_.begin(), roots_.end(), pred), roots_.end());
    }
    void Remove(GameObject* go); // deletes it (no hooks); it is no root and no child any more
    // Hands the ownership of go and its subtree to another scene.
    static void MoveSubtree(GameObject& go, Scene& to);

    World* world_;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
    std::unique_ptr<Attachment> context_;
};

} // namespace eng
