#pragma once
// A named node of the scene that carries a transform and components. The scene owns it.
#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace eng {

class Scene;

namespace detail {
// Component lookups run every frame; a dynamic_cast that fails walks the type tree and compares
// type names. The answer depends only on the component's dynamic type, so it is kept per target
// type: the dynamic type's type_info maps to the offset of its T part, or to "not a T".
template <class T>
class ComponentCast {
public:
    static T* From(Component* c) {
        if constexpr (std::is_base_of_v<T, Component>) {
            return c;
        } else {
            if (!c) return nullptr;
            const std::type_info* type = &typeid(*c);
            Table& table = TheTable();
            size_t i = (reinterpret_cast<uintptr_t>(type) >> 4) & (kSlots - 1);
            for (size_t probe = 0; probe < kSlots; ++probe, i = (i + 1) & (kSlots - 1)) {
                Slot& slot = table[i];
                if (slot.type == type)
                    return slot.offset == kNotT ? nullptr
                                                : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + slot.offset);
                if (!slot.type) {
                    T* t = dynamic_cast<T*>(c);
                    slot.offset = t ? reinterpret_cast<char*>(t) - reinterpret_cast<char*>(c) : kNotT;
                    slot.type = type;
                    return t;
                }
            }
            // More dynamic types than slots: no memo for the rest.
            return dynamic_cast<T*>(c);
        }
    }

private:
    static constexpr size_t kSlots = 64;
    static constexpr std::ptrdiff_t kNotT = PTRDIFF_MIN;
    struct Slot {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
    };
    using Table = std::array<Slot, kSlots>;
    static Table& TheTable() {
        thread_local Table table{};
        return table;
    }
};
} // namespace detail

// Something another module hangs on an object (the container of a context root); owned by it.
class Attachment {
public:
    virtual ~Attachment() = default;
};

class GameObject final : public Object {
public:
    ~GameObject() override;

    Transform& transform() const { return *transform_; }
    Scene& scene() const { return *scene_; }

    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag);
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer);
    // Bumps whenever any object's layer changes: caches of layers need no look while it holds.
    static uint64_t layerChanges();
    // Bumps whenever any object is switched on or off, moved in the hierarchy, given a component or
    // has one destroyed: caches of which components lie in a subtree need no look while it holds.
    static uint64_t hierarchyChanges();

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    // Activation runs OnEnable/OnDisable on the subtree's enabled components at once.
    void SetActive(bool value);

    template <class T>
    T* AddComponent() {
        auto c = MakeComponent<T>();
        T* raw = c.get();
        AddComponent(std::move(c));
        return raw;
    }
    // Takes ownership; on a live object the component is awoken (and enabled) at once.
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentCast<std::remove_cv_t<T>>::From(c.get()); t && !c->destroying_) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = detail::ComponentCast<std::remove_cv_t<T>>::From(c.get()); t && !c->destroying_)
                out.push_back(t);
    }
    // Depth-first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (Transform* child : transform_->children())
            if (auto* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    // The same into a kept buffer (its contents replaced), for callers that look every frame.
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        out.clear();
        CollectInChildren(out, includeInactive);
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        for (const GameObject* go = this; go; go = go->parentObject()) {
            if (!includeInactive && !go->activeInHierarchy_) continue;
            if (auto* t = go->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    GameObject* parentObject() const;

    // Whether the lifecycle has started for this object (false while a scene file is being built).
    bool live() const { return live_; }
    bool destroying() const { return destroying_; }

    Attachment* attachment() const { return attachment_.get(); }
    void SetAttachment(std::unique_ptr<Attachment> a) { attachment_ = std::move(a); }
    // Set by scene files for objects that open their own container context.
    bool isContextRoot = false;

private:
    friend class Scene;
    friend class World;
    friend class Transform;
    friend class Component;
    explicit GameObject(Scene& scene, std::string name);
    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        GetComponents(out);
        for (Transform* child : transform_->children())
            child->gameObject().CollectInChildren(out, includeInactive);
    }
    void UpdateActiveInHierarchy(bool parentActive);
    static void NoteHierarchyChange();

    Scene* scene_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool live_ = false;
    bool destroying_ = false;
    size_t sceneIndex_ = 0;
    std::unique_ptr<Attachment> attachment_;
};

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_->GetComponentInParent<T>(includeInactive);
}

} // namespace eng
