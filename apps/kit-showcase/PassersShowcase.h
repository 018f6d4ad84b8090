#pragma once
// The passers scene of the kit showcase: a camera rig drives down a street; its view box enters
// run zones (runners cross the street from zone to zone) and walk zones (strollers in the plazas),
// and a click or tap blows up the passers around the clicked point, for coins.
#include "framework/core/AbstractBehaviour.h"
#include "framework/input/ITouchManager.h"
#include "framework/kit/counters/DeadManager.h"
#include "framework/kit/counters/KljksaManager.h"
#include "framework/kit/passers/PasserManager.h"
#include "framework/kit/projectiles/FireBoom.h"
#include "framework/states/ISceneState.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/scene/Ref.h"
#include "platform/ui/TextLabel.h"

#include <unordered_map>

namespace showcase {

// Moves its object along +z at `speed` from its start, back to the start after `length` units.
class ShowcaseStreetRig : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    float speed = 4;
    float length = 110;

    void Fields(eng::FieldVisitor& f) override {
        f("speed", speed);
        f("length", length);
    }
    void Inject(eng::Injector& in) override { in(sceneState); }
    void Start() override;
    void OnEnable() override;
    void Do(float timeDelta) override;

private:
    Groundwork::ISceneState* sceneState = nullptr;
    eng::Vector3 start;
};

// Blows up the passers around the street point under a touch that begins off the UI; the blast's
// centre lies `depth` below the ground so bodies fly up and out. Fly-offs are taken back after
// `deadLife` seconds. The label shows how many passers are out.
class ShowcasePasserBlast : public Groundwork::AbstractBehaviour,
                            public Groundwork::IOnTouchBegin,
                            public Groundwork::IOnUpdate {
public:
    eng::Ref<eng::TextLabel> status;
    float depth = 1.5f;
    float deadLife = 3;

    void Fields(eng::FieldVisitor& f) override {
        f("status", status);
        f("depth", depth);
        f("deadLife", deadLife);
    }
    void Inject(eng::Injector& in) override;
    void OnEnable() override;
    void Do(eng::Vector2 screenPoint, bool isUI) override;
    void Do(float timeDelta) override;

private:
    int PassersOut() const;

    Groundwork::ITouchManager* touchManager = nullptr;
    Groundwork::IPasserManager* passerManager = nullptr;
    Groundwork::IDeadManager* deadManager = nullptr;
    Groundwork::IFireBoomManager* fireBoomManager = nullptr;
    Groundwork::IKljksaManager* kljksaManager = nullptr;
    Groundwork::ISceneState* sceneState = nullptr;
    std::unordered_map<Groundwork::AbstractDead*, float> deadAge;
    int shownOut = -1;
    int blasts = 0;
};

void RegisterPassersShowcase(eng::ComponentRegistry& registry);

} // namespace showcase
