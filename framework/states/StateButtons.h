#pragma once
// Buttons that push a state or pop their own. Each sits on an object with a Button and wires its
// click when created.
#include "framework/states/SceneStateManager.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace Groundwork {

class PushStateButton : public eng::Component {
public:
    eng::Ref<SceneState> State;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    // Engine created hook: adds the click listener to the Button on its object.
    void Awake() override;

private:
    ISceneStateManager* manager = nullptr;
};

class PopCurrentStateButton : public eng::Component {
public:
    void Inject(eng::Injector& in) override;
    // Engine created hook: adds the click listener to the Button on its object.
    void Awake() override;

private:
    ISceneStateManager* manager = nullptr;
    ISceneState* state = nullptr;
};

} // namespace Groundwork
