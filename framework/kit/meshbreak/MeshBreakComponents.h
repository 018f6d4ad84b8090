#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the mesh-breaking module's component types (idempotent).
void RegisterMeshBreakComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
