#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the pooled effects and floating texts (idempotent).
void RegisterPoolsComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
