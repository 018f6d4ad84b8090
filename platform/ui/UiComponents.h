#pragma once
#include "platform/io/ComponentRegistry.h"

namespace eng {

// Registers the UI module's component types (idempotent).
void RegisterUiComponents(ComponentRegistry& registry);

} // namespace eng
