/*
 * Subscribes to the win event when enabled and hands its level to Show.
 */
#include "game/flow/UI_stateWin_C.h"

namespace Runner {

void UI_stateWin_C::OnEnable() {
    UI_stateBanner::OnEnable();
    Observe<IOnGameWin>(gameManager->OnGameWin());
}

void UI_stateWin_C::Do(int32_t nOldLevel) { Show(nOldLevel); }

} // namespace Runner
