#pragma once
// The headless demo scene's director: pushes and pops a pause state, runs a tween and a routine,
// and prints what happens, frame by frame in summary.
#include "framework/core/AbstractBehaviour.h"
#include "framework/input/ITouchManager.h"
#include "framework/states/ISceneState.h"
#include "framework/states/SceneState.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/routine/Routine.h"
#include "platform/tween/Tween.h"
#include "platform/ui/TextLabel.h"

namespace Groundwork {
class ISceneStateManager;
}

class DemoDirector : public Groundwork::AbstractBehaviour,
                     public Groundwork::Observes<Groundwork::IOnUpdate>,
                     public Groundwork::Observes<Groundwork::IOnUpdateDuringPause> {
public:
    eng::Ref<Groundwork::SceneState> pauseState;
    eng::Ref<eng::Transform> mover;
    int pushAtFrame = 60;
    int popAfterFrames = 90;
    int reportEvery = 30;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void Handle(Groundwork::Event<Groundwork::IOnUpdate>, float timeDelta) override;
    void Handle(Groundwork::Event<Groundwork::IOnUpdateDuringPause>, float timeDelta) override;

private:
    void Report(const char* what);
    eng::Routine Ticker();

    Groundwork::ISceneState* sceneState = nullptr;
    Groundwork::ISceneStateManager* manager = nullptr;
    eng::Tween moveTween;
    int frames = 0;
    int runningFrames = 0;
    int pausedFrames = 0;
    int pausedAt = -1;
};

// Logs the touch manager's events, one line each (the per-frame hold and move events aside): where a
// touch began and whether it landed on the UI, where it ended, and drag gestures. Silent unless
// `enabled` (the runner's --log-touches).
class TouchLog : public Groundwork::AbstractBehaviour,
                 public Groundwork::Observes<Groundwork::IOnTouchBegin>,
                 public Groundwork::Observes<Groundwork::IOnTouchEnd>,
                 public Groundwork::Observes<Groundwork::IOnTouchBeginHorizontal>,
                 public Groundwork::Observes<Groundwork::IOnTouchEndHorizontal>,
                 public Groundwork::Observes<Groundwork::IOnTouchBeginVertical>,
                 public Groundwork::Observes<Groundwork::IOnTouchEndVertical> {
public:
    static inline bool enabled = false;

    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Handle(Groundwork::Event<Groundwork::IOnTouchBegin>, eng::Vector2 screenPoint, bool isUI) override;
    void Handle(Groundwork::Event<Groundwork::IOnTouchEnd>, eng::Vector2 screenPoint) override;
    void Handle(Groundwork::Event<Groundwork::IOnTouchBeginHorizontal>, bool isToRight) override;
    void Handle(Groundwork::Event<Groundwork::IOnTouchEndHorizontal>) override;
    void Handle(Groundwork::Event<Groundwork::IOnTouchBeginVertical>, bool isToTop) override;
    void Handle(Groundwork::Event<Groundwork::IOnTouchEndVertical>) override;

private:
    Groundwork::ITouchManager* touchManager = nullptr;
};

// On a button: each click recolours the button's image and counts the clicks in its label.
class ClickCounter : public eng::Component {
public:
    eng::Ref<eng::TextLabel> label;
    eng::Color clickedColor{0.18f, 0.61f, 0.86f, 1};

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;

private:
    int clicks = 0;
};

void RegisterDemoComponents(eng::ComponentRegistry& registry);
