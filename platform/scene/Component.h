#pragma once
// Components and their lifecycle hooks.
//
// Hook order for a loaded scene or an instantiated object: every component is injected, then object
// by object in hierarchy order each component gets Awake and, if enabled, OnEnable; then every
// enabled component gets Start before its first Update. Disabling or deactivating runs OnDisable;
// destroying an enabled component runs OnDisable first, then OnDestroy.
#include "platform/scene/Object.h"

#include <cstdint>
#include <memory>
#include <type_traits>

namespace eng {

class GameObject;
class Transform;
class Scene;
class FieldVisitor;
class Injector;
class Collider;
struct Collision;

enum HookBits : unsigned {
    kHookUpdate = 1u << 0,
    kHookFixedUpdate = 1u << 1,
    kHookLateUpdate = 1u << 2,
    // Enable and disable hooks: pooled objects switch on and off often, and most of their
    // components (transforms, mesh filters) have nothing to do then.
    kHookOnEnable = 1u << 3,
    kHookOnDisable = 1u << 4,
    // A component with neither Start nor a per-frame hook counts as started once first enabled,
    // rather than waiting in the queue of starts for nothing.
    kHookStart = 1u << 5,
    // OnBecameVisible / OnBecameInvisible: the render pass works visibility out when no frame is
    // drawn only while a live component wants to hear about it.
    kHookVisibility = 1u << 6,
    kHookPerFrame = kHookUpdate | kHookFixedUpdate | kHookLateUpdate,
    kHookAll = kHookPerFrame | kHookOnEnable | kHookOnDisable | kHookStart | kHookVisibility,
};

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *gameObject_; }
    Transform& transform() const;
    Scene& scene() const;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // Enabled and on an object that is active in the hierarchy.
    bool isActiveAndEnabled() const;

    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Scene-configured fields, listed once for scene files, templates and cloning.
    virtual void Fields(FieldVisitor&) {}
    // Collaborators taken from the component's context container, before any hook runs.
    virtual void Inject(Injector&) {}

    // Runs once for every component an object is made with, active or not (a pool's instances
    // wait inactive), after its fields and references are set and before any Awake: room for what
    // it will need once switched on is made here, while the scene or the pool loads.
    virtual void Prepare() {}
    // Runs when the component is created (once, the first time its object is active).
    virtual void Awake() {}
    // Runs each time the component becomes enabled and active.
    virtual void OnEnable() {}
    // Runs each time it stops being enabled and active, also before destruction.
    virtual void OnDisable() {}
    // Runs once, before the first Update, after every component of its batch had Awake/OnEnable.
    virtual void Start() {}
    // Per frame, after the fixed steps; scaled time.
    virtual void Update() {}
    // Per fixed step, before the physics step.
    virtual void FixedUpdate() {}
    // Per frame, after tweens and routines.
    virtual void LateUpdate() {}
    // Runs once when a component that had Awake is destroyed.
    virtual void OnDestroy() {}
    // Physics callbacks, after the physics step, on the components of both objects.
    virtual void OnTriggerEnter(Collider&) {}
    virtual void OnTriggerExit(Collider&) {}
    virtual void OnCollisionEnter(const Collision&) {}
    // Renderer visibility against any camera's frustum.
    virtual void OnBecameVisible() {}
    virtual void OnBecameInvisible() {}

    // Which per-frame, enable/disable, start and visibility hooks this type overrides; set when the
    // component is made through MakeComponent (all of them otherwise).
    unsigned hookMask() const { return hookMask_; }
    int executionOrder() const { return executionOrder_; }
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Scene;
    friend class World;
    template <class T>
    friend std::unique_ptr<T> MakeComponent();

    GameObject* gameObject_ = nullptr;
    bool enabled_ = true;
    bool prepared_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false;       // OnEnable ran and OnDisable did not since
    bool destroying_ = false; // queued for destruction
    bool queuedStart_ = false;
    unsigned hookMask_ = kHookAll;
    int executionOrder_ = 0;
    size_t updateSlot_[3] = {SIZE_MAX, SIZE_MAX, SIZE_MAX};
};

// A component type may declare `static constexpr int kExecutionOrder = -100;` to run its per-frame
// hooks before others (input readers do).
template <class T>
constexpr unsigned DetectHooks() {
    unsigned mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::Update), decltype(&Component::Update)>) mask |= kHookUpdate;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), decltype(&Component::FixedUpdate)>)
        mask |= kHookFixedUpdate;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), decltype(&Component::LateUpdate)>)
        mask |= kHookLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::OnEnable), decltype(&Component::OnEnable)>) mask |= kHookOnEnable;
    if constexpr (!std::is_same_v<decltype(&T::OnDisable), decltype(&Component::OnDisable)>) mask |= kHookOnDisable;
    if constexpr (!std::is_same_v<decltype(&T::Start), decltype(&Component::Start)>) mask |= kHookStart;
    if constexpr (!std::is_same_v<decltype(&T::OnBecameVisible), decltype(&Component::OnBecameVisible)> ||
                  !std::is_same_v<decltype(&T::OnBecameInvisible), decltype(&Component::OnBecameInvisible)>)
        mask |= kHookVisibility;
    return mask;
}

template <class T>
std::unique_ptr<T> MakeComponent() {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::unique_ptr<T>(new T());
    c->hookMask_ = DetectHooks<T>();
    if constexpr (requires { T::kExecutionOrder; }) c->executionOrder_ = T::kExecutionOrder;
    return c;
}

} // namespace eng
