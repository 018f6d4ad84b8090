#pragma once
// Registration of the screens around the run: level label, HUD, hints, result screens, fireworks.
#include "platform/io/ComponentRegistry.h"

namespace Runner {

void RegisterScreenComponents(eng::ComponentRegistry& registry);

} // namespace Runner
