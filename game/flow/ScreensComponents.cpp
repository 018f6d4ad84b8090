/*
 * Ties the component types of the screens around the run to the string names the registry knows
 * them by.
 */
#include "game/flow/ScreensComponents.h"

#include "game/flow/SalutWin.h"
#include "game/flow/TapUIManager.h"
#include "game/flow/UI_hintLoop.h"
#include "game/flow/UI_info.h"
#include "game/flow/UI_nLevel.h"
#include "game/flow/UI_stateLost_C.h"
#include "game/flow/UI_stateSmile.h"
#include "game/flow/UI_stateWin_C.h"

namespace Runner {

// The names are literals separate from the types, so renaming a class does not change its
// registered name. HideTapButton is declared in TapUIManager.h, beside the service it calls.
void RegisterScreenComponents(eng::ComponentRegistry& registry) {
    registry.Register<UI_nLevel>("UI_nLevel");
    registry.Register<UI_info>("UI_info");
    registry.Register<TapUIManager>("TapUIManager");
    registry.Register<UI_stateWin_C>("UI_stateWin_C");
    registry.Register<UI_stateLost_C>("UI_stateLost_C");
    registry.Register<UI_stateSmile>("UI_stateSmile");
    registry.Register<SalutWin>("SalutWin");
    registry.Register<HideTapButton>("HideTapButton");
    registry.Register<UI_hintLoop>("UI_hintLoop");
}

} // namespace Runner
