/*
 * Moves a rig down the street in a loop and turns touches into blasts on the plane y = 0. The
 * blast component has two paths: a touch calls the managers and reports the drop in passers out as
 * its hits, while the frame update ages the fly-offs and refreshes the label. Both paths use
 * `shownOut` and `blasts`, which decide when the update may log or write.
 */
#include "apps/kit-showcase/PassersShowcase.h"

#include "platform/render/Camera.h"
#include "platform/scene/Transform.h"
#include "platform/services/Log.h"

#include <fmt/format.h>
#include <vector>

namespace showcase {

using eng::Vector2;
using eng::Vector3;

// ---- the rig ----

void ShowcaseStreetRig::Start() { start = transform().position(); }

void ShowcaseStreetRig::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe(sceneState->OnUpdate());
}

void ShowcaseStreetRig::Do(float timeDelta) {
    eng::Transform& t = transform();
    Vector3 p = t.position() + Vector3(0, 0, speed * timeDelta);
    // Only z is measured, and the overshoot is dropped, so each lap begins exactly at `start`.
    if (p.z - start.z > length) {
        p = start;
        eng::Log::Info("passers: the rig is back at the start of the street");
    }
    t.SetPosition(p);
}

// ---- the blast ----

void ShowcasePasserBlast::Inject(eng::Injector& in) {
    in(touchManager);
    in(passerManager);
    in(deadManager);
    in(fireBoomManager);
    in(kljksaManager);
    in(sceneState);
}

void ShowcasePasserBlast::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnTouchBegin>(touchManager->OnTouchBegin());
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

// The list is read from the concrete manager, so any other implementation of the interface counts
// as 0.
int ShowcasePasserBlast::PassersOut() const {
    const auto* m = dynamic_cast<const Groundwork::PasserManager*>(passerManager);
    if (!m) return 0;
    int n = 0;
    for (const Groundwork::AbstractPasser* p : m->ListPasser) n += p->isOut() ? 1 : 0;
    return n;
}

void ShowcasePasserBlast::Do(Vector2 screenPoint, bool isUI) {
    eng::Camera* camera = eng::Camera::main();
    if (isUI || !camera) return;
    const eng::Ray ray = camera->ScreenPointToRay(screenPoint);
    if (ray.direction.y > -1e-4f) return;
    // From height 12 with a direction y of -0.8, the ground lies 12 / 0.8 = 15 units along the
    // ray.
    const Vector3 ground = ray.origin + ray.direction * (-ray.origin.y / ray.direction.y);
    const int before = PassersOut();
    passerManager->BigBoom(ground - Vector3(0, depth, 0));
    fireBoomManager->FireBoom(ground);
    kljksaManager->Creat(ground + Vector3(0, 0.03f, 0), Vector3(5, 1, 5), Vector3(0.75f, 0.12f, 0.1f));
    ++blasts;
    const int hit = before - PassersOut();
    const std::string line = fmt::format("blast {} at ({:.1f}, {:.1f}): {} passers hit", blasts, ground.x, ground.z, hit);
    eng::Log::Info("passers: " + line);
    if (status) status->SetText(line);
    // -1 makes the next update take the new count as its baseline without logging it.
    shownOut = -1;
}

void ShowcasePasserBlast::Do(float timeDelta) {
    if (const auto* m = dynamic_cast<const Groundwork::DeadManager*>(deadManager)) {
        // Expired entries are gathered first so that ListDead is not being walked while Del runs.
        std::vector<Groundwork::AbstractDead*> old;
        for (Groundwork::AbstractDead* d : m->ListDead)
            if ((deadAge[d] += timeDelta) > deadLife) old.push_back(d);
        for (Groundwork::AbstractDead* d : old) {
            // Without this an object that enters the list again would carry on from its old age.
            deadAge.erase(d);
            deadManager->Del(d);
        }
    }
    const int out = PassersOut();
    if (out == shownOut) return;
    if (shownOut >= 0 && out > shownOut) eng::Log::Info(fmt::format("passers: {} out", out));
    shownOut = out;
    // After the first blast, the label is left to the blast results.
    if (status && blasts == 0) status->SetText(fmt::format("{} passers out: click or tap to blast", out));
}

void RegisterPassersShowcase(eng::ComponentRegistry& registry) {
    registry.Register<ShowcaseStreetRig>("ShowcaseStreetRig");
    registry.Register<ShowcasePasserBlast>("ShowcasePasserBlast");
}

} // namespace showcase
