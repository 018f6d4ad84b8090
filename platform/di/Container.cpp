/*
 * Builds a tree of binding containers along the object hierarchy and fills component fields from
 * it. BuildContexts first walks all the roots, attaching containers and gathering installers, then
 * runs the installers, then passes the same roots to InjectAll. Each stage finishes before the
 * next starts, because a component may need a binding from an installer deeper in the hierarchy or
 * under another root. Containers stay attached to their context roots, which is how ContextOf
 * finds them later by climbing.
 */
#include "platform/di/Container.h"

#include "platform/scene/Scene.h"

#include <cxxabi.h>

namespace eng {

std::string DemangledName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    // The mangled name stands in when demangling fails. The demangled buffer is malloc'd, so it is
    // copied here and then freed; free accepts null.
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

Container::Container(Container* parent, std::string name) : parent_(parent), name_(std::move(name)) {}
Container::~Container() = default;

bool Container::HasBinding(const std::type_info& type, std::string_view id) const {
    return bindings_.count(Key{std::type_index(type), std::string(id)}) != 0;
}

IInstantiator* Container::instantiator() const {
    // The nearest container with an instantiator wins, so setting one on an outer context serves
    // the inner ones too.
    for (const Container* c = this; c; c = c->parent_)
        if (c->instantiator_) return c->instantiator_;
    return nullptr;
}

void Container::Inject(Component& component) {
    Injector in(*this, component);
    component.Inject(in);
}

Container* ContextOf(const GameObject& go) {
    for (const GameObject* g = &go; g; g = g->parentObject())
        if (g->isContextRoot)
            if (auto* c = dynamic_cast<Container*>(g->attachment())) return c;
    return dynamic_cast<Container*>(go.scene().context());
}

namespace {
void Walk(GameObject& go, Container& enclosing, std::vector<std::pair<Installer*, Container*>>& installers) {
    Container* here = &enclosing;
    if (go.isContextRoot) {
        auto* existing = dynamic_cast<Container*>(go.attachment());
        if (!existing) {
            // The raw pointer is taken before the object gives up the unique_ptr to its attachment
            // slot.
            auto c = std::make_unique<Container>(&enclosing, go.name());
            existing = c.get();
            go.SetAttachment(std::move(c));
        }
        here = existing;
    }
    // A parent's installers are queued before its children's, which gives the binding order.
    for (const auto& comp : go.components())
        if (auto* inst = dynamic_cast<Installer*>(comp.get())) installers.emplace_back(inst, here);
    // Installers may add children (pool instances); those are covered by the injection pass.
    const auto children = go.transform().children();
    for (Transform* child : children) Walk(child->gameObject(), *here, installers);
}
} // namespace

void BuildContexts(const std::vector<GameObject*>& roots, Container& rootContainer) {
    std::vector<std::pair<Installer*, Container*>> installers;
    for (GameObject* r : roots) {
        GameObject* parent = r->parentObject();
        Container* enclosing = parent ? ContextOf(*parent) : &rootContainer;
        Walk(*r, enclosing ? *enclosing : rootContainer, installers);
    }
    for (auto& [installer, container] : installers) installer->InstallBindings(*container);
    InjectAll(roots);
}

void InjectAll(const std::vector<GameObject*>& roots) {
    // The context comes down the walk: looking it up per object would climb the hierarchy each time.
    struct W {
        static void Go(GameObject& go, Container* enclosing) {
            Container* c = enclosing;
            if (go.isContextRoot)
                if (auto* own = dynamic_cast<Container*>(go.attachment())) c = own;
            // The size is read again on each pass, so components appended during injection are
            // reached as well.
            if (c)
                for (size_t i = 0; i < go.components().size(); ++i) c->Inject(*go.components()[i]);
            for (Transform* child : go.transform().children()) Go(child->gameObject(), c);
        }
    };
    for (GameObject* r : roots) {
        GameObject* parent = r->parentObject();
        W::Go(*r, parent ? ContextOf(*parent) : dynamic_cast<Container*>(r->scene().context()));
    }
}

} // namespace eng
