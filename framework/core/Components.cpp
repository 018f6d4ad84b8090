/*
 * Moves a component's transform under a configured parent as it wakes, and registers the core
 * component types under the string names given here.
 */
#include "framework/core/Components.h"

#include "platform/io/Fields.h"

namespace Groundwork {

void ReparentOnAwake::Fields(eng::FieldVisitor& f) {
    f("NewParent", NewParent);
    f("KeepTransform", KeepTransform);
}

void ReparentOnAwake::Awake() { transform().SetParent(NewParent.get(), KeepTransform); }

void RegisterCoreComponents(eng::ComponentRegistry& registry) {
    registry.Register<ReparentOnAwake>("ReparentOnAwake");
    registry.Register<ConfigManager>("ConfigManager");
}

} // namespace Groundwork
