/*
 * Binds the touch and haptics component types to the string names the registry knows them by.
 */
#include "framework/input/InputComponents.h"

#include "framework/input/TouchManager.h"
#include "framework/input/VibroManager.h"

namespace Groundwork {

void RegisterInputComponents(eng::ComponentRegistry& registry) {
    registry.Register<TouchManager>("TouchManager");
    registry.Register<VibroManager>("VibroManager");
}

} // namespace Groundwork
