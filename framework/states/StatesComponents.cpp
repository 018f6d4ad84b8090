/*
 * Binds each component type of the states module to the name it is registered under, on the
 * registry the caller passes in.
 */
#include "framework/states/StatesComponents.h"

#include "framework/states/CanvasController.h"
#include "framework/states/SceneStateManager.h"
#include "framework/states/StateButtons.h"
#include "framework/states/TimeScale.h"

namespace Groundwork {

void RegisterStatesComponents(eng::ComponentRegistry& registry) {
    // The name is a separate string, so renaming a class leaves its registered name unchanged
    // until it is edited here.
    registry.Register<SceneState>("SceneState");
    registry.Register<SceneStateManager>("SceneStateManager");
    registry.Register<CanvasController>("CanvasController");
    registry.Register<FadeCanvasAnimator>("FadeCanvasAnimator");
    registry.Register<PushStateButton>("PushStateButton");
    registry.Register<PopCurrentStateButton>("PopCurrentStateButton");
    registry.Register<TimeScaleManager>("TimeScaleManager");
    registry.Register<TimeScaleDebug>("TimeScaleDebug");
    registry.Register<TimeScaleDebugIndicator>("TimeScaleDebugIndicator");
}

} // namespace Groundwork
