/*
 * Holds the state the blob's parts share: its size, its run status and the links through which
 * they reach each other. The game's begin event takes the status from standStart to run, and
 * contacts later set it to win or fall through Change_DoStatus. Size changes from eating and from
 * gates come in through AddSize, and the camera and fog pick them up by comparing sizes on their
 * own updates. CheckScene reports missing links, which the parts otherwise follow without a test.
 */
#include "game/player/PL_Main.h"

#include "game/player/PL_Camera.h"
#include "game/player/PL_Collider.h"
#include "game/player/PL_Control.h"
#include "game/player/PL_Mesh.h"
#include "game/player/PL_MeshJump.h"
#include "game/player/PL_MeshMorf.h"
#include "game/player/PL_Move.h"
#include "game/player/PL_Trail.h"
#include "game/player/PL_X.h"
#include "game/player/PL_Y.h"
#include "platform/input/Input.h"
#include "platform/io/ComponentRegistry.h"
#include "platform/io/SceneFile.h"

namespace Runner {

void PL_Main::Fields(eng::FieldVisitor& f) {
    f("pl_Mesh", pl_Mesh);
    f("pl_Control", pl_Control);
    f("pl_MeshMorf", pl_MeshMorf);
    f("pl_FindSub", pl_FindSub);
    f("pl_MeshJump", pl_MeshJump);
    f("pl_Move", pl_Move);
    f("pl_Trail", pl_Trail);
    f("pl_X", pl_X);
    f("pl_Ememy", pl_Ememy);
    f("sizePlayer", sizePlayer);
    f("sizePlayerDurringJump", sizePlayerDurringJump);
    f("sekJumping", sekJumping);
    f("isFixSizePlayer_SET", isFixSizePlayer_SET);
    f("isNotWhite_SET", isNotWhite_SET);
}

void PL_Main::Inject(eng::Injector& in) {
    in(sceneState);
    in(gameManager);
}

void PL_Main::OnEnable() {
    AbstractService::OnEnable();
    Observe<IOnGameBegin>(gameManager->OnGameBegin());
    Observe<IOnGameLost>(gameManager->OnGameLost());
    Observe<IOnGameWin>(gameManager->OnGameWin());
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

// Status changes must go through here: isDoStatus_run is a stored copy of the comparison and would
// go stale if doStatus were set directly.
void PL_Main::Change_DoStatus(DoStatus newDoStatus) {
    doStatus = newDoStatus;
    isDoStatus_run = doStatus == DoStatus::run;
}

void PL_Main::JumpStart() {
    // Once the blob has fallen or won, the direction and size of the last hop are kept.
    if (!isDoStatus_run) return;
    VectorMirForward = pl_Mesh->transform().forward();
    // A copy taken at the start of the hop, so size gained or lost in mid-air does not alter it.
    sizePlayerDurringJump = sizePlayer;
}

void PL_Main::AddSize(float delta) {
    sizePlayer += delta;
    // The lower limit applies to losses only. At size 1.2 a gate of -20 passes -2.0, which would
    // leave -0.8, so the size is set to the minimum. Growth does not lift a size that is still
    // below the limit.
    if (delta < 0 && sizePlayer < kMinSizePlayer) sizePlayer = kMinSizePlayer;
}

void PL_Main::Do() {
    // Only the first begin event counts; a later one cannot turn a fall or a win back into a run.
    if (doStatus != DoStatus::standStart) return;
    Change_DoStatus(DoStatus::run);
}

void PL_Main::Do(float) {
    // A desktop testing aid.
    if (eng::Input::Current().GetKeyDown(eng::KeyCode::Z)) isFixSizePlayer_SET = !isFixSizePlayer_SET;
}

// Nothing is left to do for either event here: PL_Collider sets the win status and PL_Ememy the
// fall status at the contact itself.
void PL_Main::Handle(Groundwork::Event<IOnGameWin>, int32_t) {}
void PL_Main::Handle(Groundwork::Event<IOnGameLost>, int32_t) {}

void PL_Main::CheckScene(const eng::Scene&, std::vector<std::string>& problems) const {
    const std::string who = "the blob '" + eng::ObjectPath(gameObject()) + "'";
    // Adds one problem for each missing item and carries on, so a single check lists them all.
    auto need = [&](bool present, const char* what) {
        if (!present) problems.push_back(who + " lacks " + what);
    };
    need(pl_Mesh.get() != nullptr, "its turned body (PL_Main.pl_Mesh, a PL_Mesh)");
    need(pl_Control.get() != nullptr, "its steering (PL_Main.pl_Control, a PL_Control)");
    need(pl_MeshMorf.get() != nullptr, "its visible body (PL_Main.pl_MeshMorf, a PL_MeshMorf)");
    need(pl_FindSub.get() != nullptr, "its subject finder (PL_Main.pl_FindSub, a PL_FindSub)");
    need(pl_MeshJump.get() != nullptr, "its hop object (PL_Main.pl_MeshJump, a PL_MeshJump)");
    need(pl_Move.get() != nullptr, "its motion (PL_Main.pl_Move, a PL_Move)");
    need(pl_Trail.get() != nullptr, "its trail (PL_Main.pl_Trail, a PL_Trail)");
    need(pl_X.get() != nullptr, "its track edges (PL_Main.pl_X, a PL_X)");
    need(pl_Ememy.get() != nullptr, "its enemy-hit body (PL_Main.pl_Ememy, a PL_Ememy)");
    // The points can be looked at only if the body itself is linked; a missing body has already
    // been reported above.
    if (const PL_Mesh* mesh = pl_Mesh.get()) {
        need(mesh->PointLeft.get() != nullptr, "the body's left point (PL_Mesh.PointLeft)");
        need(mesh->PointForward.get() != nullptr, "the body's front point (PL_Mesh.PointForward)");
        need(mesh->PointTopInfo.get() != nullptr, "the body's top point (PL_Mesh.PointTopInfo)");
    }
    if (const PL_MeshMorf* morf = pl_MeshMorf.get()) {
        need(morf->transform_R20.get() != nullptr, "the R20 body variant (PL_MeshMorf.transform_R20)");
        need(morf->transform_R40.get() != nullptr, "the R40 body variant (PL_MeshMorf.transform_R40)");
        // The visible body has to start outside the enemy-hit body, because Player_vs_enemy moves
        // it there only at the throw.
        if (pl_Ememy.get() && morf->transform().IsChildOf(pl_Ememy->transform()))
            problems.push_back(
                who + ": its visible body lies under its enemy-hit body, which it joins when thrown");
    }
    if (const PL_Trail* trail = pl_Trail.get())
        need(trail->trailRenderer.get() != nullptr, "the trail renderer (PL_Trail.trailRenderer)");
}

// Covers more than the links in Fields: PL_Camera, PL_Fog and PL_Collider, for example, are not
// named there. A new player component needs its own line here and its header included above.
void RegisterPlayerComponents(eng::ComponentRegistry& registry) {
    registry.Register<PL_Main>("PL_Main");
    registry.Register<PL_Control>("PL_Control");
    registry.Register<PL_Move>("PL_Move");
    registry.Register<PL_X>("PL_X");
    registry.Register<PL_Mesh>("PL_Mesh");
    registry.Register<PL_MeshMorf>("PL_MeshMorf");
    registry.Register<PL_MeshSize>("PL_MeshSize");
    registry.Register<PL_MeshTwist>("PL_MeshTwist");
    registry.Register<PL_MeshJump>("PL_MeshJump");
    registry.Register<PL_Trail>("PL_Trail");
    registry.Register<PL_Camera>("PL_Camera");
    registry.Register<PL_Fog>("PL_Fog");
    registry.Register<PL_Y>("PL_Y");
    registry.Register<PL_Collider>("PL_Collider");
    registry.Register<PL_Ememy>("PL_Ememy");
    registry.Register<PL_FindSub>("PL_FindSub");
}

} // namespace Runner
