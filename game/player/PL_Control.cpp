/*
 * Adds up horizontal drag steps as a sideways offset while the game is running.
 */
#include "game/player/PL_Control.h"

#include "game/flow/GameManager.h"

namespace Runner {

void PL_Control::Inject(eng::Injector& in) {
    in(touchManager);
    in(gameManager);
}

void PL_Control::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnTouchCurrentHorizontal>(touchManager->OnTouchCurrentHorizontal());
}

void PL_Control::Do(float CoefficientMove) {
    if (!gameManager->isStatusGame_Game) return;
    // A reversal drops what is still pending the other way.
    if ((CoefficientMove > 0 && offsideLeftRight < 0) || (CoefficientMove < 0 && offsideLeftRight > 0))
        offsideLeftRight = 0;
    // With 0.2 pending, a step of 0.1 gives 0.2 + 0.13 = 0.33; with -0.2 pending it gives 0.13.
    offsideLeftRight += ensitivityFactor * CoefficientMove;
}

} // namespace Runner
