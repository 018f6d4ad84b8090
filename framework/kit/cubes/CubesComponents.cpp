/*
 * Ties the pool installer, the service and the cube itself to the names the component registry
 * knows them by.
 */
#include "framework/kit/cubes/CubesComponents.h"

#include "framework/kit/cubes/Cube.h"
#include "framework/kit/cubes/CubeManager.h"

namespace Groundwork {

void RegisterCubesComponents(eng::ComponentRegistry& registry) {
    registry.Register<CubeFactory>("CubeFactory");
    registry.Register<CubeManager>("CubeManager");
    registry.Register<Cube>("Cube");
}

} // namespace Groundwork
