#pragma once
// The level banner shown on a loss. Enabled in the scene when the level uses the banner design.
#include "game/flow/GameManager.h"
#include "game/flow/UI_stateBanner.h"

namespace Runner {

class UI_stateLost_C : public UI_stateBanner, public IOnGameLost {
public:
    void OnEnable() override;
    void Do(int32_t nOldLevel) override;
};

} // namespace Runner
