/*
 * Ties each wave component class to the string name it is registered under; a new wave component
 * needs its own line here.
 */
#include "framework/kit/waves/WavesComponents.h"

#include "framework/kit/waves/SandManager.h"
#include "framework/kit/waves/SeaManager.h"

namespace Groundwork {

void RegisterWavesComponents(eng::ComponentRegistry& registry) {
    registry.Register<SeaManager>("SeaManager");
    registry.Register<SeaCenWave>("SeaCenWave");
    registry.Register<SandManager>("SandManager");
    registry.Register<SandCenWave>("SandCenWave");
}

} // namespace Groundwork
