/*
 * Subscribes to the loss event when enabled and hands its level to Show.
 */
#include "game/flow/UI_stateLost_C.h"

namespace Runner {

void UI_stateLost_C::OnEnable() {
    UI_stateBanner::OnEnable();
    Observe<IOnGameLost>(gameManager->OnGameLost());
}

void UI_stateLost_C::Do(int32_t nOldLevel) { Show(nOldLevel); }

} // namespace Runner
