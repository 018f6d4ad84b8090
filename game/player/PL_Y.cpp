/*
 * Moves the player's root up and down over the level's ramps, changing only its y. Start collects
 * the ramps that have both ends and sorts them by the z of their near ends; Do then works on the
 * single ramp at index. Progress runs one way: index grows until the next Start, so a ramp already
 * passed is not looked at again if the root goes back. CheckScene looks at the ramps of a scene on
 * its own and shares no state with the rest.
 */
#include "game/player/PL_Y.h"

#include "framework/core/Matt.h"
#include "game/flow/GameManager.h"
#include "game/level/PosY.h"
#include "game/player/PL_Main.h"
#include "platform/io/SceneFile.h"
#include "platform/scene/World.h"

#include <algorithm>

namespace Runner {

void PL_Y::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
    in(gameManager);
}

void PL_Y::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_Y::Start() {
    std::vector<PosY*> found = eng::World::Current().FindObjectsOfType<PosY>();
    // A ramp without both ends cannot lift anything; the scene check names it at load.
    std::erase_if(found, [](const PosY* r) { return !r->pos1.get() || !r->pos2.get(); });
    if (found.empty()) {
        isWork = false;
        All_PosY.clear();
        return;
    }
    // Do looks at one ramp at a time, so the list must be in the order the root meets them. Ramps
    // with equal z keep the order in which they were found.
    std::stable_sort(found.begin(), found.end(), [](const PosY* a, const PosY* b) {
        return a->pos1->position().z < b->pos1->position().z;
    });
    All_PosY.assign(found.begin(), found.end());
    index = 0;
    isWork = true;
}

void PL_Y::Do(float) {
    if (!isWork || !gameManager->isStatusGame_Game) return;
    if (index < 0 || static_cast<size_t>(index) >= All_PosY.size()) {
        isWork = false;
        return;
    }
    const PosY* r = All_PosY[static_cast<size_t>(index)].get();
    eng::Transform& root = pl_Main->transform();
    eng::Vector3 pos = root.position();
    const float z = pos.z;
    if (r && r->pos1.get() && r->pos2.get()) {
        const eng::Vector3 p1 = r->pos1->position(), p2 = r->pos2->position();
        // Before the ramp begins y stays untouched, so between two ramps the root keeps the height
        // the last one gave it.
        if (z <= p1.z) return;
        if (z <= p2.z) {
            pos.y = Groundwork::Matt::Get_Y2(p1.z, z, p2.z, p1.y, p2.y);
            root.SetPosition(pos);
            return;
        }
        // One step can jump over the far end: with p2 at z 20, going from 19 to 21 skips the last
        // stretch. Setting the end height here keeps the root from staying slightly too low or too
        // high. The next ramp gets its turn in the following call.
        pos.y = p2.y;
        root.SetPosition(pos);
    }
    // A ramp destroyed during play is passed over.
    ++index;
    if (static_cast<size_t>(index) >= All_PosY.size()) isWork = false;
}

void PL_Y::CheckScene(const eng::Scene& scene, std::vector<std::string>& problems) const {
    scene.ForEachObject([&](eng::GameObject& go) {
        if (!go.activeInHierarchy()) return;
        const PosY* r = go.GetComponent<PosY>();
        if (!r) return;
        const std::string who = "the ramp '" + eng::ObjectPath(go) + "'";
        if (!r->pos1.get() || !r->pos2.get()) {
            problems.push_back(who + " lacks " +
                               (r->pos1.get() ? "its far end (PosY.pos2)" : "its near end (PosY.pos1)"));
            return;
        }
        const float z1 = r->pos1->position().z, z2 = r->pos2->position().z;
        // Written as a negation so that equal ends and NaN are reported too.
        if (!(z1 < z2))
            problems.push_back(who + " has its ends in the wrong order: pos1 at z " + std::to_string(z1) +
                               " must lie before pos2 at z " + std::to_string(z2));
    });
}

} // namespace Runner
