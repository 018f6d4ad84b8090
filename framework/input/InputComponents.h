#pragma once
// Component types of the touch and haptics module.
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers TouchManager and VibroManager (idempotent).
void RegisterInputComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
