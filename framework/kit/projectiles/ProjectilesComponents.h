#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the bullets, their targets, the secondary bullets, fire booms and fire stands
// (idempotent).
void RegisterProjectilesComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
