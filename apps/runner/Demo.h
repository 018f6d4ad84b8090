#pragma once
// The headless demo scene's director: pushes and pops a pause state, runs a tween and a routine,
// and prints what happens, frame by frame in summary.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "framework/states/SceneState.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Ref.h"
#include "platform/routine/Routine.h"
#include "platform/tween/Tween.h"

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

void RegisterDemoComponents(eng::ComponentRegistry& registry);
