#pragma once
// A scene: the objects of one loaded level (or of the project context that outlives loads).
#include "platform/scene/GameObject.h"

#include <algorithm>
#include <array>
#include <cstdint>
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

    // Objects that were given a component or another tag in this scene, or moved into it, as a
    // running count and a short journal of their ids: a cache of objects found by what they carry
    // reads what changed since it last looked instead of walking the whole scene again.
    uint64_t carriedChanges() const { return carriedCount_; }
    // Calls f(ObjectId) for each object noted since `since` (an earlier carriedChanges(); an object
    // may come more than once). False, and no call, when the journal no longer reaches back that far
    // or the count is not one of this scene's (each scene counts from a start of its own).
    template <class F>
    bool ForEachCarriedChangeSince(uint64_t since, F&& f) const {
        if (since < carriedBase_ || since > carriedCount_ || carriedCount_ - since > kCarriedJournal) return false;
        for (uint64_t i = since; i < carriedCount_; ++i) f(carried_[i % kCarriedJournal]);
        return true;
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
    void NoteCarried(const GameObject& go) {
        // An object built component by component is noted once.
        if (carriedCount_ > carriedBase_ && carried_[(carriedCount_ - 1) % kCarriedJournal] == go.id()) return;
        carried_[carriedCount_++ % kCarriedJournal] = go.id();
    }
    // Hands the ownership of go and its subtree to another scene.
    static void MoveSubtree(GameObject& go, Scene& to);

    World* world_;
    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<Transform*> roots_;
    std::unique_ptr<Attachment> context_;
    static constexpr uint64_t kCarriedJournal = 512;
    std::array<ObjectId, kCarriedJournal> carried_{};
    const uint64_t carriedBase_;
    uint64_t carriedCount_;
};

} // namespace eng
