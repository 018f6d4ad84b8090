/*
 * Turns the transitions of a scene state into changes of its canvas. Activation and deactivation
 * control raycast blocking and alpha, topmost changes control interactability, and order changes
 * set the canvas's sorting order. Awake puts the group in the hidden state, and OnEnable
 * subscribes to the injected state, whose events then drive the handlers.
 */
#include "framework/states/CanvasController.h"

#include "platform/io/Fields.h"
#include "platform/scene/Scene.h"
#include "platform/scene/World.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

void FadeCanvasAnimator::Fields(eng::FieldVisitor& f) {
    f("AppearDuration", AppearDuration);
    f("DisappearDuration", DisappearDuration);
}

void FadeCanvasAnimator::AnimateAppear(eng::Ref<eng::Canvas>, eng::Ref<eng::CanvasGroup> canvasGroup) {
    eng::DOFade(canvasGroup, 1.0f, AppearDuration);
}

void FadeCanvasAnimator::AnimateDisappear(eng::Ref<eng::Canvas>, eng::Ref<eng::CanvasGroup> canvasGroup) {
    eng::DOFade(canvasGroup, 0.0f, DisappearDuration);
}

void CanvasController::Fields(eng::FieldVisitor& f) {
    f("Canvas", Canvas);
    f("CanvasGroup", CanvasGroup);
    f("EditorCamera", EditorCamera);
}

void CanvasController::Inject(eng::Injector& in) {
    in(state);
    in.Optional(animator);
}

void CanvasController::Awake() {
    CanvasGroup->SetInteractable(false);
    CanvasGroup->SetBlocksRaycasts(false);
    CanvasGroup->SetAlpha(0);
    if (eng::Camera* editorCamera = EditorCamera.get()) {
        // Only a canvas drawn through the editor camera is switched to overlay, since that camera
        // is about to be destroyed; one assigned to another camera keeps its mode.
        if (Canvas->renderMode() == eng::RenderMode::ScreenSpaceCamera &&
            Canvas->worldCamera() == EditorCamera)
            Canvas->SetRenderMode(eng::RenderMode::ScreenSpaceOverlay);
        scene().world().Destroy(editorCamera);
    }
}

void CanvasController::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(state->OnBecomeTopmost());
    Observe(state->OnResignTopmost());
    Observe(state->OnActivate());
    Observe(state->OnDeactivate());
    Observe(state->OnSortingOrderChanged());
}

void CanvasController::Handle(Event<IOnStateBecomeTopmost>) { CanvasGroup->SetInteractable(true); }

void CanvasController::Handle(Event<IOnStateResignTopmost>) { CanvasGroup->SetInteractable(false); }

// Raycasts are blocked from the start of the fade, but the controls stay non-interactable until
// the topmost event arrives.
void CanvasController::Handle(Event<IOnStateActivate>) {
    CanvasGroup->SetBlocksRaycasts(true);
    if (animator)
        animator->AnimateAppear(Canvas, CanvasGroup);
    else
        CanvasGroup->SetAlpha(1);
}

// Raycast blocking ends at once, so a canvas still fading out no longer catches input meant for
// what lies beneath it.
void CanvasController::Handle(Event<IOnStateDeactivate>) {
    CanvasGroup->SetBlocksRaycasts(false);
    if (animator)
        animator->AnimateDisappear(Canvas, CanvasGroup);
    else
        CanvasGroup->SetAlpha(0);
}

void CanvasController::Handle(Event<IOnStateSortingOrderChanged>, int32_t order) {
    Canvas->SetSortingOrder(order);
}

} // namespace Groundwork
