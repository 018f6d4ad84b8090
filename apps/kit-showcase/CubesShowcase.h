#pragma once
// The merging-cubes scene of the kit showcase: a launcher holds a numbered cube and shoots it where
// the field is clicked or tapped; equal cubes merge into the next level and hop towards a figure or a
// friend, and a cube that strikes a figure of its level pays coins that fly to the counter.
#include "framework/core/AbstractBehaviour.h"
#include "framework/input/ITouchManager.h"
#include "framework/kit/counters/FigurManager.h"
#include "framework/kit/cubes/ICubeManager.h"
#include "framework/states/ISceneState.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/scene/Ref.h"
#include "platform/scene/Transform.h"
#include "platform/ui/TextLabel.h"

namespace showcase {

// Holds a cube of a random level from 1 to maxLevel at `hand` and launches it towards the field
// point under a touch that begins off the UI; the next cube appears `reload` seconds later.
class ShowcaseCubeLauncher : public Groundwork::AbstractBehaviour,
                             public Groundwork::IOnTouchBegin,
                             public Groundwork::IOnUpdate,
                             public Groundwork::IOnCubeStopFar {
public:
    eng::Ref<eng::Transform> hand;
    eng::Ref<eng::TextLabel> status;
    float reload = 0.6f;
    int maxLevel = 3;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Start() override;
    void Do(eng::Vector2 screenPoint, bool isUI) override;
    void Do(float timeDelta) override;
    void Do() override;

private:
    void Reload();

    Groundwork::ITouchManager* touchManager = nullptr;
    Groundwork::ICubeManager* cubeManager = nullptr;
    Groundwork::ISceneState* sceneState = nullptr;
    Groundwork::AbstractCube* held = nullptr;
    float wait = 0;
    int shots = 0;
    int farStops = 0;
};

// Puts a resting cube of `level` at its own place when the scene starts.
class ShowcaseCubeSeed : public Groundwork::AbstractBehaviour {
public:
    int level = 1;
    void Fields(eng::FieldVisitor& f) override { f("level", level); }
    void Inject(eng::Injector& in) override { in(cubeManager); }
    void Start() override;

private:
    Groundwork::ICubeManager* cubeManager = nullptr;
};

// Shows how many figures are left, and says so when none is.
class ShowcaseFigurCount : public Groundwork::AbstractBehaviour,
                           public Groundwork::IOnChangeCountFigur,
                           public Groundwork::IOnAllFigursDie {
public:
    eng::Ref<eng::TextLabel> label;
    void Fields(eng::FieldVisitor& f) override { f("label", label); }
    void Inject(eng::Injector& in) override { in(figurManager); }
    void OnEnable() override;
    void Start() override;
    void Do(int32_t CountFigur) override;
    void Do() override;

private:
    Groundwork::IFigurManager* figurManager = nullptr;
};

void RegisterCubesShowcase(eng::ComponentRegistry& registry);

} // namespace showcase
