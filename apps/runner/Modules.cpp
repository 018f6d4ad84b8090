/*
 * Fills the process-wide component registry with the types the runner's scenes can use, by passing
 * that one registry to each module's own registration function.
 */
#include "apps/runner/Modules.h"

#include "apps/runner/Demo.h"
#include "framework/core/Components.h"
#include "framework/data/DataMainManager.h"
#include "framework/input/InputComponents.h"
#include "framework/loading/SceneManager.h"
#include "framework/pools/PoolsComponents.h"
#include "game/flow/SceneBegin_C.h"
#include "game/level/LevelComponents.h"
#include "game/player/PL_Main.h"
#include "platform/anim/AnimComponents.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/ui/UiComponents.h"
#include "framework/states/StatesComponents.h"

void RegisterAllComponents() {
    // Scenes look up their components here by name, so this must run before the first scene is
    // loaded; Replay calls it before it makes its engine.
    auto& r = eng::ComponentRegistry::Global();
    Groundwork::RegisterCoreComponents(r);
    Groundwork::RegisterStatesComponents(r);
    Groundwork::RegisterDataComponents(r);
    Groundwork::RegisterInputComponents(r);
    Groundwork::RegisterLoadingComponents(r);
    Groundwork::RegisterPoolsComponents(r);
    eng::RegisterUiComponents(r);
    eng::RegisterRenderComponents(r);
    eng::RegisterPhysicsComponents(r);
    eng::RegisterAnimComponents(r);
    Runner::RegisterFlowComponents(r);
    Runner::RegisterPlayerComponents(r);
    Runner::RegisterLevelComponents(r);
    // The demo's components are registered along with the game's, so the same program can load the
    // demo scene.
    RegisterDemoComponents(r);
}
