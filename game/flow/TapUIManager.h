#pragma once
// Shows and hides the tap-hint screen. Shown from the scene's start; the scene may bind HideTap to
// a control.
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/Fields.h"
#include "platform/scene/Ref.h"

namespace Groundwork {
class ISceneStateManager;
class SceneState;
} // namespace Groundwork

namespace Runner {

class TapUIManager : public Groundwork::AbstractService<TapUIManager> {
public:
    Groundwork::ISceneStateManager* sceneStateManager = nullptr;
    // The tap-hint screen. Scene-configured.
    eng::Ref<Groundwork::SceneState> StateTapUI;
    bool isShow = false;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Start() override;

    void ShowTap();
    void HideTap();
};

// On a UI button: hides the tap hint when a press lands on it (the hint's own full-screen button),
// so a run started by pressing and dragging does not carry the prompt along.
class HideTapButton : public eng::Component {
public:
    void Inject(eng::Injector& in) override;
    // Engine created hook: adds the press listener to the Button on its object.
    void Awake() override;

private:
    TapUIManager* tapUIManager = nullptr;
};

} // namespace Runner
