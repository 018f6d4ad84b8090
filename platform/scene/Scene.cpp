/*
 * Owns a scene's game objects and keeps the list of root transforms in step with them. Creation
 * appends to the owning vector and links the object under its parent or among the roots. Removal
 * and moves between scenes close the gap with the last object, so the order of objects_ is not
 * stable and sceneIndex_ must be rewritten with every shift.
 */
#include "platform/scene/Scene.h"

#include "platform/scene/World.h"

#include <algorithm>

namespace eng {

namespace {
// Where the next scene's journal count starts: far from every earlier scene's, so that a count kept
// from a scene that is gone never reads as one of its successor's.
uint64_t NextCarriedBase() {
    static uint64_t scenes = 0;
    // The first scene counts from 4294967296 and the second from 8589934592, so ranges stay apart
    // until one scene notes 2^32 changes.
    return ++scenes << 32;
}
} // namespace

Scene::Scene(World& world, std::string name, int buildIndex)
    : world_(&world), name_(std::move(name)), buildIndex_(buildIndex), carriedBase_(NextCarriedBase()),
      carriedCount_(carriedBase_) {}

Scene::~Scene() {
    // Children before parents, without hooks: the world has run them already when it unloaded.
    roots_.clear();
    while (!objects_.empty()) objects_.pop_back();
    context_.reset();
}

GameObject* Scene::CreateGameObject(std::string name, Transform* parent) {
    auto go = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* raw = go.get();
    raw->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(go));
    // A parent from another scene is ignored: the object becomes a root here instead.
    if (parent && &parent->gameObject().scene() == this) {
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
        raw->activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    } else {
        roots_.push_back(raw->transform_);
    }
    return raw;
}

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_) out.push_back(&t->gameObject());
    return out;
}

void Scene::AddRoot(Transform* t) { roots_.push_back(t); }

void Scene::RemoveRoot(Transform* t) { roots_.erase(std::remove(roots_.begin(), roots_.end(), t), roots_.end()); }

void Scene::Remove(GameObject* go) {
    size_t i = go->sceneIndex_;
    if (i >= objects_.size() || objects_[i].get() != go) return;
    std::unique_ptr<GameObject> owned = std::move(objects_[i]);
    if (i != objects_.size() - 1) {
        // Removing index 1 of four objects puts the one from index 3 there, with no shifting of
        // the rest.
        objects_[i] = std::move(objects_.back());
        objects_[i]->sceneIndex_ = i;
    }
    objects_.pop_back();
    // Destroyed only once the vector and indices agree again, so code its destructor reaches finds
    // no half-done removal.
    owned.reset();
}

void Scene::MoveSubtree(GameObject& go, Scene& to) {
    Scene& from = *go.scene_;
    if (&from == &to) return;
    std::vector<GameObject*> subtree;
    struct W {
        static void Go(GameObject& g, std::vector<GameObject*>& out) {
            out.push_back(&g);
            for (Transform* c : g.transform().children()) Go(c->gameObject(), out);
        }
    };
    W::Go(go, subtree);
    // A child's link to its parent is left alone here; SetParent cuts it afterwards.
    if (!go.transform_->parent_) from.RemoveRoot(go.transform_);
    for (GameObject* g : subtree) {
        size_t i = g->sceneIndex_;
        std::unique_ptr<GameObject> owned = std::move(from.objects_[i]);
        if (i != from.objects_.size() - 1) {
            from.objects_[i] = std::move(from.objects_.back());
            from.objects_[i]->sceneIndex_ = i;
        }
        from.objects_.pop_back();
        g->scene_ = &to;
        g->sceneIndex_ = to.objects_.size();
        to.objects_.push_back(std::move(owned));
        to.NoteCarried(*g);
    }
    // A moved root is listed in the new scene, where the DetachFromParent that SetParent calls
    // next looks for it.
    if (!go.transform_->parent_) to.AddRoot(go.transform_);
}

} // namespace eng
