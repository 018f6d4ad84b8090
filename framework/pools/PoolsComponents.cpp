/*
 * Lists the concrete component classes of the pooled effects and texts in the registry, each under
 * a string name.
 */
#include "framework/pools/PoolsComponents.h"

#include "framework/pools/EffectKinds.h"
#include "framework/pools/EffectManager.h"
#include "framework/pools/TextManager.h"
#include "framework/pools/TextStd.h"

namespace Groundwork {

// Each string is a key written out separately from the class identifier: renaming a class leaves
// its key as it was, while editing the string changes the key.
void RegisterPoolsComponents(eng::ComponentRegistry& registry) {
    registry.Register<EffectFactory>("EffectFactory");
    registry.Register<EffectManager>("EffectManager");
    registry.Register<Effect_CanEat>("Effect_CanEat");
    registry.Register<Effect_magic>("Effect_magic");
    registry.Register<Effect_Pulj>("Effect_Pulj");
    registry.Register<Effect_balloon>("Effect_balloon");
    registry.Register<Effect_balloonUp>("Effect_balloonUp");
    registry.Register<Effect_std>("Effect_std");
    registry.Register<TextFactory>("TextFactory");
    registry.Register<TextManager>("TextManager");
    registry.Register<TextStd>("TextStd");
}

} // namespace Groundwork
