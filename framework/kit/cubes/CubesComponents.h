#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the cube installer, the cube service and the cube (idempotent).
void RegisterCubesComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
