/*
 * Pairs each of six component classes with a text name spelled like the class; the name is a
 * separate string, so renaming a class does not change it by itself.
 */
#include "framework/kit/meshbreak/MeshBreakComponents.h"

#include "framework/kit/meshbreak/BreakOb.h"
#include "framework/kit/meshbreak/BreakObManager.h"
#include "framework/kit/meshbreak/BreakObTarget.h"

namespace Groundwork {

void RegisterMeshBreakComponents(eng::ComponentRegistry& registry) {
    registry.Register<BreakObTarget>("BreakObTarget");
    registry.Register<BreakObFactory>("BreakObFactory");
    registry.Register<BreakObManager>("BreakObManager");
    registry.Register<BreakObManager_ZY>("BreakObManager_ZY");
    registry.Register<BreakOb_std>("BreakOb_std");
    registry.Register<BreakOb_goZ>("BreakOb_goZ");
}

} // namespace Groundwork
