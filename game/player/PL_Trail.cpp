/*
 * Matches the trail's width to the body and scrolls its texture while the blob runs. Awake settles
 * which material scrolls, and Do then updates width and scroll. PL_MeshJump calls Trail_off when a
 * hop starts and Trail_on when it ends, which controls both emission and scrolling.
 */
#include "game/player/PL_Trail.h"

#include "game/player/PL_Main.h"
#include "game/player/PL_MeshMorf.h"
#include "platform/render/Effects.h"

#include <memory>

namespace Runner {

void PL_Trail::Fields(eng::FieldVisitor& f) {
    f("trailRenderer", trailRenderer);
    f("materialTrail", materialTrail);
}

void PL_Trail::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
}

void PL_Trail::Awake() {
    eng::TrailRenderer* trail = trailRenderer.get();
    if (!trail) return;
    if (materialTrail) {
        auto own = std::make_shared<eng::Material>(*materialTrail);
        trail->SetMaterial(own);
        // The renderer is given the shared pointer; this plain one is valid only while something
        // still owns the copy.
        scrolled_ = own.get();
    } else {
        scrolled_ = trail->material();
    }
}

void PL_Trail::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_Trail::Do(float timeDelta) {
    if (!pl_Main->isDoStatus_run) return;
    eng::TrailRenderer* trail = trailRenderer.get();
    if (!trail) return;
    // The width factor is watched too: the body may take its new width after this in the same frame.
    const float scaleX = pl_Main->pl_MeshMorf->ScaleX;
    if (pl_Main->sizePlayer != cash_sizePlayer || scaleX != cash_ScaleX) {
        cash_sizePlayer = pl_Main->sizePlayer;
        cash_ScaleX = scaleX;
        // Size 2 with a width factor of 0.8 gives 2 * 0.3 * 0.8 = 0.48.
        const float width = cash_sizePlayer * sizePlayer_1_width * scaleX;
        trail->startWidth = width;
        trail->endWidth = width;
    }
    if (isDrowTrail && scrolled_) {
        // A hop pauses the offset without resetting it, so the texture continues from where it
        // stopped.
        materialTrail_offsetX += speedMove_materialTrail * timeDelta;
        scrolled_->SetMainTextureOffset({materialTrail_offsetX, 0});
    }
}

void PL_Trail::Trail_off() {
    isDrowTrail = false;
    if (eng::TrailRenderer* trail = trailRenderer.get()) trail->emitting = false;
}

void PL_Trail::Trail_on() {
    isDrowTrail = true;
    if (eng::TrailRenderer* trail = trailRenderer.get()) trail->emitting = true;
}

} // namespace Runner
