#pragma once
// The wave-surface scene of the kit showcase: a boat that sails a circle on the sea, sits on the
// surface and tilts with it, dragging the sea's patch along.
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/waves/SandManager.h"
#include "framework/kit/waves/SeaManager.h"
#include "framework/states/ISceneState.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/io/Fields.h"

namespace showcase {

// Sails a circle around `centre`, each update putting the hull on the surface under it: height
// from the mean of the surface under bow, stern and both sides, tilt from their normals.
template <class IWaves>
class SurfaceRider : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    eng::Vector3 centre{0, 0, 0};
    float radius = 3;
    // Degrees per second around the circle.
    float speed = 25;
    // Half the hull's length and width: where the surface is sampled.
    float halfLength = 0.8f;
    float halfWidth = 0.4f;
    // How far the hull sits below the surface.
    float draft = 0.05f;
    // Seconds for the hull to settle two thirds of the way to the surface's tilt.
    float settle = 0.25f;

    IWaves* waves = nullptr;
    Groundwork::ISceneState* sceneState = nullptr;

    void Fields(eng::FieldVisitor& f) override {
        f("centre", centre);
        f("radius", radius);
        f("speed", speed);
        f("halfLength", halfLength);
        f("halfWidth", halfWidth);
        f("draft", draft);
        f("settle", settle);
    }
    void Inject(eng::Injector& in) override {
        in(waves);
        in(sceneState);
    }
    void OnEnable() override {
        AbstractBehaviour::OnEnable();
        Observe(sceneState->OnUpdate());
    }
    void Do(float timeDelta) override;

private:
    float angle = 0;
    bool placed = false;
};

// Registers the scene's own components (idempotent).
void RegisterWavesShowcase(eng::ComponentRegistry& registry);

} // namespace showcase
