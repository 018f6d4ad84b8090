#pragma once
// The dependency-injection container: bindings by type and identifier, looked up through the chain
// of contexts (sub-context, scene, project).
#include "platform/scene/GameObject.h"

#include <any>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

namespace eng {

class Prefab;
class Container;

class InjectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string DemangledName(const std::type_info& type);

// Makes instances of templates for pools; the engine provides it.
class IInstantiator {
public:
    virtual ~IInstantiator() = default;
    // Instantiates prefab under parent. When parent is live the copy is injected from `context`
    // and its lifecycle started; under a parent that is still being built both are left to the build.
    virtual GameObject* Instantiate(const Prefab& prefab, Transform* parent, Container& context, bool active) = 0;
};

class Container final : public Attachment {
public:
    explicit Container(Container* parent = nullptr, std::string name = {});
    ~Container() override;

    Container* parent() const { return parent_; }
    const std::string& name() const { return name_; }

    template <class T>
    struct BindingBuilder {
        Container& c;
        std::string id;
        void FromInstance(T* instance) { c.AddBinding(typeid(T), id, instance); }
    };
    template <class T>
    BindingBuilder<T> Bind(std::string_view id = {}) {
        return {*this, std::string(id)};
    }
    template <class T>
    void BindInstance(T* instance, std::string_view id = {}) {
        Bind<T>(id).FromInstance(instance);
    }

    // Searches this context, then its parents.
    template <class T>
    T* TryResolve(std::string_view id = {}) const {
        for (const Container* c = this; c; c = c->parent_) {
            auto it = c->bindings_.find(Key{std::type_index(typeid(T)), std::string(id)});
            if (it != c->bindings_.end()) return std::any_cast<T*>(it->second);
        }
        return nullptr;
    }
    template <class T>
    T* Resolve(std::string_view id = {}) const {
        if (T* t = TryResolve<T>(id)) return t;
        throw InjectionError("no binding for " + DemangledName(typeid(T)) +
                             (id.empty() ? std::string() : " with identifier \"" + std::string(id) + "\"") +
                             " in context '" + name_ + "'");
    }
    bool HasBinding(const std::type_info& type, std::string_view id = {}) const;

    // Objects whose lifetime is the container's (factories, pools).
    template <class T, class... A>
    T& Own(A&&... args) {
        auto p = std::make_shared<T>(std::forward<A>(args)...);
        T& ref = *p;
        owned_.push_back(std::move(p));
        return ref;
    }

    void Inject(Component& component);

    IInstantiator* instantiator() const;
    void SetInstantiator(IInstantiator* inst) { instantiator_ = inst; }

private:
    struct Key {
        std::type_index type;
        std::string id;
        bool operator<(const Key& o) const { return type != o.type ? type < o.type : id < o.id; }
    };
    template <class T>
    void AddBinding(const std::type_info& type, const std::string& id, T* instance) {
        Key key{std::type_index(type), id};
        if (bindings_.count(key))
            throw InjectionError(DemangledName(type) + (id.empty() ? "" : " \"" + id + "\"") +
                                 " is bound twice in context '" + name_ + "'");
        bindings_.emplace(std::move(key), std::any(instance));
    }

    Container* parent_;
    std::string name_;
    std::map<Key, std::any> bindings_;
    std::vector<std::shared_ptr<void>> owned_;
    IInstantiator* instantiator_ = nullptr;
};

// Passed to Component::Inject; each call fills one field from the component's context.
class Injector {
public:
    Injector(const Container& container, Component& target) : container_(container), target_(target) {}
    template <class T>
    void operator()(T*& field, std::string_view id = {}) {
        field = container_.TryResolve<T>(id);
        if (!field)
            throw InjectionError("object '" + target_.gameObject().name() + "': " + DemangledName(typeid(target_)) +
                                 " needs " + DemangledName(typeid(T)) +
                                 (id.empty() ? std::string() : " with identifier \"" + std::string(id) + "\"") +
                                 ", which no installer of its context binds");
    }
    // Left null when nothing is bound.
    template <class T>
    void Optional(T*& field, std::string_view id = {}) {
        field = container_.TryResolve<T>(id);
    }
    const Container& container() const { return container_; }

private:
    const Container& container_;
    Component& target_;
};

// A component that adds bindings when its context is built.
class Installer : public Component {
public:
    virtual void InstallBindings(Container& container) = 0;
};

// The container that serves go: the nearest context root at or above it, else its scene's context.
Container* ContextOf(const GameObject& go);

// Builds the containers of the subtrees under `roots`: a container for each context root (child of
// the enclosing one, or of `rootContainer`), then every installer binds in hierarchy order, then
// every component is injected. Throws InjectionError naming the object on a missing binding.
void BuildContexts(const std::vector<GameObject*>& roots, Container& rootContainer);
// Injects every component under roots from its context.
void InjectAll(const std::vector<GameObject*>& roots);

} // namespace eng
