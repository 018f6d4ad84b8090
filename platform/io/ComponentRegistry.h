#pragma once
// Component types by name, for scene and template files. Each module registers its types in one
// explicit function.
#include "platform/scene/Component.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace eng {

class ComponentRegistry {
public:
    using Factory = std::function<std::unique_ptr<Component>()>;

    template <class T>
    void Register(std::string name) {
        names_[std::type_index(typeid(T))] = name;
        factories_[std::move(name)] = [] { return std::unique_ptr<Component>(MakeComponent<T>().release()); };
    }
    std::unique_ptr<Component> Create(std::string_view name) const;
    bool Has(std::string_view name) const { return factories_.count(std::string(name)) != 0; }
    // The registered name of c's type, or empty.
    std::string NameOf(const Component& c) const;

    static ComponentRegistry& Global();

private:
    std::map<std::string, Factory, std::less<>> factories_;
    std::map<std::type_index, std::string> names_;
};

} // namespace eng
