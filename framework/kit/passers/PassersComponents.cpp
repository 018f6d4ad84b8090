/*
 * Registers the component types of the passers, each under a string equal to its class name, so
 * that the registry can refer to them by name.
 */
#include "framework/kit/passers/PassersComponents.h"

#include "framework/kit/passers/PasserManager.h"

namespace Groundwork {

void RegisterPassersComponents(eng::ComponentRegistry& registry) {
    registry.Register<PasserFactory>("PasserFactory");
    registry.Register<PasserManager>("PasserManager");
    registry.Register<Passer>("Passer");
    registry.Register<Passer_look>("Passer_look");
    registry.Register<ZonaPasser>("ZonaPasser");
    registry.Register<ZonaPasserWalk>("ZonaPasserWalk");
}

} // namespace Groundwork
