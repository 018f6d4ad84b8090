/*
 * Decides from the player's size whether an obstacle breaks, and removes it if so. Del relies on
 * Inject having filled both managers.
 */
#include "game/level/ObjSubject.h"

#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace Runner {

void ObjSubject::Fields(eng::FieldVisitor& f) { f("scaleSize", scaleSize); }

void ObjSubject::Inject(eng::Injector& in) { in(gameManager); }

void ObjSubject_Std::Fields(eng::FieldVisitor& f) {
    ObjSubject::Fields(f);
    f("typeBreak", typeBreak);
}

void ObjSubject_Std::Inject(eng::Injector& in) {
    ObjSubject::Inject(in);
    in(breakManager);
}

bool ObjSubject_Std::Del() {
    const PL_Main* player = gameManager->pl_Main.get();
    if (!player) return false;
    const float S = player->sizePlayer;
    // With scaleSize 4, a size of 3 leaves the obstacle standing, 4 up to just under 16 gives
    // debris, and 16 or more removes it without any.
    if (S < scaleSize) return false;
    if (S < scaleSize * 4) breakManager->Creat_break(typeBreak, &gameObject(), nullptr);
    scene().world().Destroy(&gameObject());
    return true;
}

} // namespace Runner
