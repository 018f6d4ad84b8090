/*
 * Binds the coin component types to their registry names; each string must stay unchanged for
 * lookups by that name to work.
 */
#include "framework/kit/coins/CoinsComponents.h"

#include "framework/kit/coins/WinCoinManager.h"

namespace Groundwork {

void RegisterCoinsComponents(eng::ComponentRegistry& registry) {
    registry.Register<WinCoinFactory>("WinCoinFactory");
    registry.Register<WinCoinManager>("WinCoinManager");
    registry.Register<WinCoin>("WinCoin");
    registry.Register<UI_coin>("UI_coin");
}

} // namespace Groundwork
