#pragma once
// The win fireworks: particle systems kept hidden until the level is won.
#include "framework/core/AbstractBehaviour.h"
#include "game/flow/GameManager.h"
#include "platform/render/Effects.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace Runner {

class SalutWin : public Groundwork::AbstractBehaviour, public IOnGameWin {
public:
    GameManager* gameManager = nullptr;
    // The particle systems on this object and its active descendants, taken when created.
    std::vector<eng::Ref<eng::ParticleSystem>> particleSystemS;

    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void Do(int32_t nOldLevel) override;
};

} // namespace Runner
