#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the sea, the sand and their patch followers (idempotent).
void RegisterWavesComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
