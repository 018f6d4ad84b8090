#pragma once
// The UI of a scene state: shown and hit-testable while the state is on the stack, interactable
// only while it is on top, drawn in the state's stack order.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/render/Camera.h"
#include "platform/scene/Ref.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"

namespace Groundwork {

// How a state's canvas appears and disappears. Without one bound, alpha jumps.
class ICanvasAnimator {
public:
    virtual ~ICanvasAnimator() = default;
    virtual void AnimateAppear(eng::Ref<eng::Canvas> canvas, eng::Ref<eng::CanvasGroup> canvasGroup) = 0;
    virtual void AnimateDisappear(eng::Ref<eng::Canvas> canvas, eng::Ref<eng::CanvasGroup> canvasGroup) = 0;
};

// Fades the canvas group's alpha from its current value. A fade already running is left to run.
class FadeCanvasAnimator : public AbstractService<ICanvasAnimator>, public ICanvasAnimator {
public:
    float AppearDuration = 1;
    float DisappearDuration = 1;

    void Fields(eng::FieldVisitor& f) override;
    void AnimateAppear(eng::Ref<eng::Canvas> canvas, eng::Ref<eng::CanvasGroup> canvasGroup) override;
    void AnimateDisappear(eng::Ref<eng::Canvas> canvas, eng::Ref<eng::CanvasGroup> canvasGroup) override;
};

class CanvasController : public AbstractBehaviour,
                         public Observes<IOnStateBecomeTopmost>,
                         public Observes<IOnStateResignTopmost>,
                         public Observes<IOnStateActivate>,
                         public Observes<IOnStateDeactivate>,
                         public Observes<IOnStateSortingOrderChanged> {
public:
    eng::Ref<eng::Canvas> Canvas;
    eng::Ref<eng::CanvasGroup> CanvasGroup;
    // Used only while the screen is laid out; removed when the game runs.
    eng::Ref<eng::Camera> EditorCamera;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    // Engine created hook: hides the group and drops the editor camera; touches nothing outside the UI.
    void Awake() override;
    // Engine enable hook: subscribes to the five transitions of its state.
    void OnEnable() override;

    void Handle(Event<IOnStateBecomeTopmost>) override;
    void Handle(Event<IOnStateResignTopmost>) override;
    void Handle(Event<IOnStateActivate>) override;
    void Handle(Event<IOnStateDeactivate>) override;
    void Handle(Event<IOnStateSortingOrderChanged>, int32_t order) override;

private:
    ISceneState* state = nullptr;
    ICanvasAnimator* animator = nullptr;
};

} // namespace Groundwork
