#include "game/flow/TapUIManager.h"

#include "framework/states/SceneState.h"
#include "framework/states/SceneStateManager.h"

namespace Runner {

void TapUIManager::Fields(eng::FieldVisitor& f) { f("StateTapUI", StateTapUI); }

void TapUIManager::Inject(eng::Injector& in) { in(sceneStateManager); }

void TapUIManager::Start() { ShowTap(); }

void TapUIManager::ShowTap() {
    if (isShow) return;
    sceneStateManager->Push(StateTapUI.get());
    isShow = true;
}

void TapUIManager::HideTap() {
    if (!isShow) return;
    sceneStateManager->Pop(StateTapUI.get());
    isShow = false;
}

} // namespace Runner
