#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the states module's component types (idempotent).
void RegisterStatesComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
