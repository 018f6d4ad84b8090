/*
 * Decides what a trigger contact does from the tag of the object touched, and carries out enemy
 * hits. OnTriggerEnter runs the first branch whose tag matches; enemies, and objects that could
 * not be removed by their own Del, go on to Player_vs_enemy, which spends a shield or throws the
 * body and schedules the loss. Do keeps the collider's depth in step with the visible body's width
 * factor. Find_Subject stands apart from the contacts: it is a query that returns a distance and
 * changes only its own hitInfo.
 */
#include "game/player/PL_Collider.h"

#include "framework/core/Rand.h"
#include "framework/input/VibroManager.h"
#include "framework/pools/AbstractEffect.h"
#include "framework/pools/AbstractText.h"
#include "game/flow/GameManager.h"
#include "game/level/ObjSubject.h"
#include "game/level/Subject.h"
#include "game/level/ZoneBasic.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "game/player/PL_MeshJump.h"
#include "game/player/PL_MeshMorf.h"
#include "platform/io/SceneFile.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Layers.h"
#include "platform/tween/Shortcuts.h"

#include <cmath>

namespace Runner {

// ---- PL_Collider ----

int32_t PL_Collider::SizeInTenths(float sizePlayer) {
    // nearbyint rounds halves to the even neighbour in the default rounding mode.
    return static_cast<int32_t>(std::nearbyint(sizePlayer * 10.0f));
}

void PL_Collider::Inject(eng::Injector& in) {
    in(sceneState);
    in(pl_Main);
    in(gameManager);
    in(vibroManager);
}

void PL_Collider::OnEnable() {
    AbstractBehaviour::OnEnable();
    Observe<Groundwork::IOnUpdate>(sceneState->OnUpdate());
}

void PL_Collider::OnTriggerEnter(eng::Collider& other) {
    // Handled whatever the game or run status is: the flow's transitions guard themselves.
    eng::GameObject& G = other.gameObject();
    if (G.CompareTag(kTagS[0])) { // "Subject"
        Subject* subject = G.GetComponent<Subject>();
        if (!subject || !subject->isMeCanEat) return;
        // Del's result decides whether the contact counts: on false there is no hop, growth or
        // vibration.
        if (!subject->Del(true)) return;
        pl_Main->pl_MeshJump->GoJumpDvig(subject->scaleSize, subject->koff_pawerJump);
        // The flag holds back growth from eating only; the gate branch below adds its change
        // regardless.
        if (!pl_Main->isFixSizePlayer_SET) pl_Main->AddSize(subject->plusSize);
        vibroManager->Vibro(eng::HapticTypes::RigidImpact);
    } else if (G.CompareTag(kTagS[1]) || G.CompareTag(kTagS[2])) { // "Enemy", "Subject_right"
        pl_Main->pl_Ememy->Player_vs_enemy(G);
    } else if (G.CompareTag(kTagS[3])) { // "Subject_left"
        if (Subject* subject = G.GetComponent<Subject>()) subject->Del(false);
    } else if (G.CompareTag(kTagS[4])) { // "ObjSubject"
        ObjSubject* obj = G.GetComponent<ObjSubject>();
        // Del returning true settles the contact. Otherwise, or when the component is absent, the
        // object counts as an enemy and costs a shield.
        if (obj && obj->Del()) return;
        pl_Main->pl_Ememy->Player_vs_enemy(G);
    } else if (G.CompareTag(kTagS[5])) { // "ZoneBasic"
        ZoneBasic* zone = G.GetComponent<ZoneBasic>();
        if (!zone) return;
        pl_Main->pl_MeshJump->GoJumpDvig(0, 1);
        const int32_t count = SizeInTenths(pl_Main->sizePlayer);
        // The change is worked out from the rounded size but added to the exact one. At size 1.26
        // a gate of x2 is given 13 tenths and returns 26 - 13 = 13, so the size becomes 1.26 + 1.3
        // = 2.56.
        pl_Main->AddSize(static_cast<float>(zone->Player_to_zona(count)) / 10.0f);
        vibroManager->Vibro(eng::HapticTypes::SoftImpact);
    } else if (G.CompareTag(kTagS[6])) { // "Finish"
        gameManager->Win();
        pl_Main->Change_DoStatus(PL_Main::DoStatus::win);
        vibroManager->Vibro(eng::HapticTypes::Success);
    }
}

void PL_Collider::Do(float) {
    if (!gameManager->isStatusGame_Game) return;
    const float scaleX = pl_Main->pl_MeshMorf->ScaleX;
    // Writes the scale only when the factor has changed. The buffer starts at 1, so the scene's
    // own scale stays until the factor first differs from 1; a factor of 0.5 then gives a z scale
    // of 45.
    if (scaleX == buf_ScaleX) return;
    buf_ScaleX = scaleX;
    transform().SetLocalScale({kScaleXY, kScaleXY, sizeZ * scaleX});
}

void PL_Collider::CheckScene(const eng::Scene&, std::vector<std::string>& problems) const {
    const eng::Collider* c = GetComponent<eng::Collider>();
    if (!c || !c->isTrigger)
        problems.push_back("the blob's collider object '" + eng::ObjectPath(gameObject()) +
                           "' lacks its trigger collider (PL_Collider needs one on its own object)");
}

// ---- PL_Ememy ----

void PL_Ememy::Inject(eng::Injector& in) {
    in(pl_Main);
    in(gameManager);
    in(effectManager);
    in(textManager);
}

void PL_Ememy::Awake() {
    _rigidbody = GetComponent<eng::Rigidbody>();
    _collider = GetComponent<eng::Collider>();
    // Until the fatal hit the body is kinematic and its collider a trigger, so physics neither
    // moves it nor lets it push others. Player_vs_enemy reverses both.
    if (_rigidbody) _rigidbody->isKinematic = true;
    if (_collider) _collider->isTrigger = true;
    Chance = 3;
}

void PL_Ememy::Player_vs_enemy(eng::GameObject& G) {
    if (Chance > 0) {
        --Chance;
        // Switched off so that the same enemy cannot take a second shield.
        G.SetActive(false);
        const float J = pl_Main->sizePlayerDurringJump;
        textManager->Creat(&pl_Main->transform(), pl_Main->pl_Mesh->PointTopInfo->position(), "<sprite=10>",
                           6 * J, J);
        return;
    }
    // Points from the enemy to the blob, so the throw leads away from what was hit.
    eng::Vector3 d = (pl_Main->transform().position() - G.transform().position()).normalized();
    pl_Main->Change_DoStatus(PL_Main::DoStatus::fall);
    // The visible body becomes a child of this rigid body, so the throw carries it along.
    pl_Main->pl_MeshMorf->transform().SetParent(&transform(), true);
    _collider->isTrigger = false;
    // Must come before the force and torque, since a kinematic body does not respond to them.
    _rigidbody->isKinematic = false;
    // Acceleration mode leaves the mass out. At size 2 the factor is 200: 200 along d and 60
    // upwards.
    _rigidbody->AddForce((d + eng::Vector3(0, 1, 0) * 0.3f) * (pl_Main->sizePlayer * 100),
                         eng::ForceMode::Acceleration);
    gameObject().SetLayer(eng::Physics::kLooseBodiesLayer);
    // Subtracting half the range centres the torque on zero, so the body can tumble either way
    // round on each axis.
    const float tx = Groundwork::Rand::Float(1000) - 500;
    const float ty = Groundwork::Rand::Float(1000) - 500;
    const float tz = Groundwork::Rand::Float(1000) - 500;
    _rigidbody->AddTorque({tx, ty, tz}, eng::ForceMode::Acceleration);
    effectManager->Show(Groundwork::TypeEffect::KaPow, pl_Main->pl_Mesh->PointForward->position());
    // Real time: a slowed-down game still ends two seconds after the throw.
    // Targeted at the flow, so a scene unloaded in the meantime takes the call with it.
    GameManager* flow = gameManager;
    eng::Tweens::DelayedCall(
        kLostDelay, [flow] { flow->Lost(); }, true)
        .SetTarget(flow);
}

// The fatal hit needs both components, so a scene without them is reported here.
void PL_Ememy::CheckScene(const eng::Scene&, std::vector<std::string>& problems) const {
    const std::string who = "the blob's enemy-hit body '" + eng::ObjectPath(gameObject()) + "'";
    if (!GetComponent<eng::Rigidbody>()) problems.push_back(who + " lacks its rigid body");
    if (!GetComponent<eng::Collider>()) problems.push_back(who + " lacks its collider");
}

// ---- PL_FindSub ----

void PL_FindSub::Awake() {
    Mask_Subject = static_cast<int32_t>(eng::Layers::Mask(eng::Layers::NameToLayer("Subject")));
}

bool PL_FindSub::Find_Subject(const eng::Vector3& posMirStart, const eng::Vector3& direction, float scale,
                              float oldDistance, float& newDistance) {
    // A miss leaves this at 0, so callers must go by the returned bool and not by the distance.
    newDistance = 0;
    // With scale 2 and oldDistance 10 the box reaches 0.5 to each side, starts 5 ahead and travels
    // at most 5 more. This holds for a direction of length 1.
    const eng::Vector3 half = eng::Vector3::one() * (0.25f * scale);
    const eng::Vector3 center = posMirStart + direction * (oldDistance * 0.5f);
    if (!eng::Physics::BoxCast(center, half, direction, hitInfo, eng::Quaternion::identity(),
                               oldDistance * 0.5f, Mask_Subject))
        return false;
    // Measured from posMirStart because the sweep itself begins further ahead, at center.
    newDistance = eng::Vector3::Distance(posMirStart, hitInfo.point);
    return true;
}

} // namespace Runner
