#include "game/level/SubjectWhite.h"

#include "game/flow/GameManager.h"
#include "game/level/Subject.h"
#include "game/player/PL_Main.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace Runner {

void SubjectWhite::Inject(eng::Injector& in) { in(gameManager); }

void SubjectWhite::Awake() {
    // The flow finds the player when it is created itself, which may come after this object.
    const PL_Main* player = gameManager->pl_Main.get();
    if (!player) player = scene().world().FindObjectOfType<PL_Main>();
    if (player && player->isNotWhite_SET) return;
    for (eng::Renderer* r : gameObject().GetComponentsInChildren<eng::Renderer>())
        r->material()->SetColor(kSpecColor, colorOff);
}

} // namespace Runner
