/*
 * Pushes the tap-hint state when the scene starts and pops it when the button is pressed; isShow
 * pairs each push with one pop, so a repeated show or hide does nothing.
 */
#include "game/flow/TapUIManager.h"

#include "framework/states/SceneState.h"
#include "framework/states/SceneStateManager.h"
#include "platform/ui/Button.h"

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

void HideTapButton::Inject(eng::Injector& in) { in(tapUIManager); }

void HideTapButton::Awake() {
    auto* button = GetComponent<eng::Button>();
    if (!button)
        throw eng::NullReferenceError("object '" + gameObject().name() + "' has no Button to listen to");
    // Captures a Ref instead of a bare this, so a press arriving after the component is gone finds
    // null and does nothing.
    button->onPress.AddListener([self = eng::Ref<HideTapButton>(this)] {
        if (HideTapButton* b = self.get()) b->tapUIManager->HideTap();
    });
}

} // namespace Runner
