#pragma once
#include "platform/io/ComponentRegistry.h"

namespace Groundwork {

// Registers the passer installer and service, the passer, its visibility child and both zones
// (idempotent).
void RegisterPassersComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
