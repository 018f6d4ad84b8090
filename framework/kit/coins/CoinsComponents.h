#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the coin installer, the coin service, the coin and the coin label (idempotent).
void RegisterCoinsComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
