#pragma once
// Registers the level's component types.
#include "platform/io/ComponentRegistry.h"

namespace Runner {

void RegisterLevelComponents(eng::ComponentRegistry& registry);

} // namespace Runner
