#include "game/player/PL_Y.h"

#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"

namespace Runner {

void PL_Y::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
    in(gameManager);
}

void PL_Y::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_Y::Start() { isWork = false; }

void PL_Y::Do(float) {}

void PL_Y::CheckScene(const eng::Scene&, std::vector<std::string>&) const {}

} // namespace Runner
