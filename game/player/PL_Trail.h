#pragma once
// The scrolling trail behind the blob, as wide as the body; it stops emitting while the blob hops.
#include "framework/core/AbstractBehaviour.h"
#include "framework/states/ISceneState.h"
#include "platform/io/Fields.h"
#include "platform/render/RenderAssets.h"
#include "platform/scene/Ref.h"

namespace eng {
class TrailRenderer;
class Material;
} // namespace eng

namespace Runner {

class PL_Main;

class PL_Trail : public Groundwork::AbstractBehaviour, public Groundwork::IOnUpdate {
public:
    Groundwork::ISceneState* sceneState = nullptr;
    PL_Main* pl_Main = nullptr;
    // Scene-configured. Without materialTrail the renderer's own material scrolls.
    eng::Ref<eng::TrailRenderer> trailRenderer;
    eng::MaterialRef materialTrail;
    float cash_sizePlayer = 0;
    const float sizePlayer_1_width = 0.3f;
    const float speedMove_materialTrail = 2.15f;
    bool isDrowTrail = true;
    float materialTrail_offsetX = 0;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnEnable() override;
    void Do(float timeDelta) override;

    void Trail_off();
    void Trail_on();

    // The material whose texture scrolls: a copy of materialTrail owned by the renderer, so the
    // shared asset never moves.
    eng::Material* scrolled() const { return scrolled_; }

private:
    eng::Material* scrolled_ = nullptr;
    float cash_ScaleX = 0;
};

} // namespace Runner
