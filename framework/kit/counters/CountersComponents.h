#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the figure and enemy counters, fly-offs, stains and the placeholder module (idempotent).
void RegisterCountersComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
