/*
 * Defines how each kind of subject is set up and how it vanishes. Awake registers the subject and
 * sets its size; for kinds based on SubjectSized, Creat then adds their own setup. Each Del
 * returns false at once if isDel is set. Otherwise it starts its own effect, such as debris,
 * tweens or a physics push, takes the subject off the service and destroys the object, often after
 * a delay so that the effect can be seen. Ball and Bottle also return false when they are knocked
 * aside instead of eaten.
 */
#include "game/level/SubjectKinds.h"

#include "framework/core/Rand.h"
#include "framework/pools/EffectKinds.h"
#include "game/level/SubjectManager.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "game/player/PL_MeshMorf.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Effects.h"
#include "platform/render/Renderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/Shortcuts.h"

namespace Runner {

using eng::Vector3;

namespace {
constexpr float kPushForce = 5000;
// Added to a unit direction before scaling by kPushForce: a level push gets 5000 sideways and 1500
// upwards.
constexpr float kPushUp = 0.3f;

// The collider stops being a trigger, the body falls under physics on the loose layer.
void MakeLoose(eng::Rigidbody* rb, eng::Collider* collider, eng::GameObject& go) {
    if (collider) collider->isTrigger = false;
    // A kinematic body ignores forces, so this has to come before any AddForce or AddTorque.
    if (rb) rb->isKinematic = false;
    go.SetLayer(kLayerLoose);
}

// Each component lies between -500 and 500. Drawing them in separate statements fixes the order in
// which random numbers are used.
Vector3 RandomTorque() {
    const float x = Groundwork::Rand::Float(1000) - 500;
    const float y = Groundwork::Rand::Float(1000) - 500;
    const float z = Groundwork::Rand::Float(1000) - 500;
    return {x, y, z};
}

// Replaces the whole local rotation, so any pitch or roll set on the object is lost.
void RandomYaw(eng::Transform& t) { t.SetLocalEulerAngles(Vector3(0, Groundwork::Rand::Float(360), 0)); }

void Play(const eng::Ref<eng::ParticleSystem>& ps) {
    if (ps) ps->Play();
}

// Where the blob is and how it faces; a scene without a player sees the blob at the subject.
struct PlayerPose {
    Vector3 P;
    Vector3 forward = Vector3::forward();
    Vector3 right = Vector3::right();
    float halfWidth = 0;
};

// Without a player the pose sits at fallback with world axes and zero half width, so the offset a
// caller computes from it is zero. Without a mesh the position is real, but the axes and width
// keep those defaults.
PlayerPose PoseOf(const PL_Main* player, Vector3 fallback) {
    PlayerPose pose{fallback};
    if (!player) return pose;
    pose.P = player->transform().position();
    if (const PL_Mesh* mesh = player->pl_Mesh.get()) {
        pose.forward = mesh->transform().forward();
        pose.right = mesh->transform().right();
        if (const eng::Transform* left = mesh->PointLeft.get()) {
            const float scaleX = player->pl_MeshMorf ? player->pl_MeshMorf->ScaleX : 1.0f;
            // Distance from the blob's centre to its left marker, multiplied by ScaleX to follow
            // the stretching of the mesh. A distance of 1 with ScaleX 1.5 gives 1.5.
            pose.halfWidth = Vector3::Distance(pose.P, left->position()) * scaleX;
        }
    }
    return pose;
}
} // namespace

// ---- SubjectSized ----

void SubjectSized::Fields(eng::FieldVisitor& f) {
    Subject::Fields(f);
    f("PointTop", PointTop);
}

void SubjectSized::Inject(eng::Injector& in) {
    Subject::Inject(in);
    in(subjectManager);
}

// Local height of the top marker, so scaling on the subject itself is not included. It is 0
// without a marker, which makes scaleSize 0 as well.
float SubjectSized::Height() const { return PointTop ? PointTop->localPosition().y : 0.0f; }

void SubjectSized::Awake() {
    CreatSubject(*subjectManager);
    // A top marker at height 2 gives a scaleSize of 2.5. Creat runs last, so a kind can rely on
    // its renderer, registration and size being in place, and may override them.
    scaleSize = Height() * 1.25f;
    Creat();
}

// Takes the subject out of the service before the object goes. With a delayed Destroy the object
// lives on for a while, and must not be offered as food in that time.
void SubjectSized::MarkDeleted() {
    subjectManager->Remove_Subject(this);
    isMeCanEat = false;
}

void SubjectSized::Destroy(float delay) { scene().world().Destroy(&gameObject(), delay); }

// ---- SubjectStandart ----

bool SubjectStandart::Del(bool needBoom) {
    if (isDel) return false;
    if (needBoom) {
        // Half the height above the subject's position, so the effect appears around its middle,
        // not at its foot.
        const Vector3 at = transform().position() + Vector3::up() * (Height() * 0.5f);
        if (auto* magic = dynamic_cast<Groundwork::Effect_magic*>(effectManager->Show(Groundwork::TypeEffect::Magic, at)))
            magic->Go_NewScale(scaleSize / 1.2f);
    }
    MarkDeleted();
    Destroy();
    return true;
}

// ---- SubjectCar, SubjectHouse ----

namespace {
void RandomPaint(const std::vector<eng::MaterialRef>& materialS, eng::Renderer* r) {
    // The list must not be empty when an index is drawn from its size. An empty slot that gets
    // picked leaves the present material in place.
    if (materialS.empty() || !r) return;
    const auto i = static_cast<size_t>(Groundwork::Rand::Int(static_cast<int32_t>(materialS.size())));
    if (materialS[i]) r->SetSharedMaterial(materialS[i].ptr());
}
} // namespace

void SubjectCar::Fields(eng::FieldVisitor& f) {
    Subject::Fields(f);
    f("materialS", materialS);
    f("typeBreak", typeBreak);
}

void SubjectCar::Inject(eng::Injector& in) {
    Subject::Inject(in);
    in(subjectManager);
    in(breakManager);
}

void SubjectCar::Awake() {
    CreatSubject(*subjectManager);
    // A fixed size: this kind has no top marker to measure, and gets its subjectManager in its own
    // Inject.
    scaleSize = 3.75f;
    RandomPaint(materialS, _renderer.get());
}

bool SubjectCar::Del(bool needBoom) {
    if (isDel) return false;
    // Debris is made while the object still exists, as it is built from the object and its
    // material. A car run over as too small leaves none.
    if (needBoom) breakManager->Creat_break(typeBreak, &gameObject(), OwnMaterial());
    subjectManager->Remove_Subject(this);
    isMeCanEat = false;
    scene().world().Destroy(&gameObject());
    return true;
}

void SubjectHouse::Fields(eng::FieldVisitor& f) {
    Subject::Fields(f);
    f("typeBreak", typeBreak);
    f("materialS", materialS);
}

void SubjectHouse::Inject(eng::Injector& in) {
    Subject::Inject(in);
    in(subjectManager);
    in(breakManager);
}

void SubjectHouse::Awake() {
    CreatSubject(*subjectManager);
    scaleSize = 7.5f;
    // Widens the ring: 1.5 * 7.5 * 2.5 makes its scale 28.125.
    koff_width_LightCanEat = 1.5f;
    RandomPaint(materialS, _renderer.get());
}

bool SubjectHouse::Del(bool) {
    if (isDel) return false;
    // Unlike the car, a house leaves debris whatever the argument says.
    breakManager->Creat_break(typeBreak, &gameObject(), OwnMaterial());
    subjectManager->Remove_Subject(this);
    isMeCanEat = false;
    scene().world().Destroy(&gameObject());
    return true;
}

// ---- Subject_Bak ----

void Subject_Bak::Creat() {
    _rigidbody = GetComponent<eng::Rigidbody>();
    _collider = GetComponent<eng::Collider>();
}

bool Subject_Bak::Del(bool) {
    if (isDel) return false;
    const Vector3 p = transform().position();
    // Points from the blob to the subject, so the push below drives it away from the blob.
    const Vector3 d = p - PoseOf(pl_Main(), p).P;
    MakeLoose(_rigidbody.get(), _collider.get(), gameObject());
    if (eng::Rigidbody* rb = _rigidbody.get()) {
        rb->AddForce((d.normalized() + Vector3::up() * kPushUp) * kPushForce);
        rb->AddTorque(RandomTorque());
    }
    MarkDeleted();
    // The delay lets the loose body be seen flying off before it is removed.
    Destroy(kDelLooseBody);
    return true;
}

// ---- side test ----

float SideTest::LateralDistance(Vector3 p, Vector3 P, Vector3 forward) {
    // Removes the part of the offset that lies along forward and measures the rest. For an offset
    // of (3, 0, 4) and forward (0, 0, 1) the result is 3. A height difference counts too: (3, 4,
    // 0) gives 5.
    const Vector3 along = Vector3::Project(p - P, forward);
    return Vector3::Distance(p, P + along);
}

namespace {
// Knocked aside: flies off to the side it was grazed on and is not eaten.
void KnockAside(eng::Rigidbody* rb, eng::Collider* collider, eng::GameObject& go, const PlayerPose& pose,
                Vector3 d, float f, float K) {
    MakeLoose(rb, collider, go);
    if (!rb) return;
    // The sign tells the side: negative is left of the blob, positive is right. At exactly 0 the
    // body is loosened but gets no push.
    const float s = Vector3::Dot(d, pose.right);
    if (s < 0) {
        rb->AddForce((pose.forward * f - pose.right + Vector3::up()) * K);
        rb->AddTorque(Vector3(100, 0, 100));
    } else if (s > 0) {
        rb->AddForce((pose.forward * f + pose.right + Vector3::up()) * K);
        rb->AddTorque(Vector3(100, 0, -100));
    }
}
} // namespace

// ---- Subject_Ball ----

void Subject_Ball::Inject(eng::Injector& in) {
    SubjectSized::Inject(in);
    in(breakManager);
}

void Subject_Ball::Creat() {
    koff_pawerJump = 0.5f;
    _rigidbody = GetComponent<eng::Rigidbody>();
    _collider = GetComponent<eng::Collider>();
}

bool Subject_Ball::Del(bool) {
    if (isDel) return false;
    const Vector3 p = transform().position();
    const PlayerPose pose = PoseOf(pl_Main(), p);
    const Vector3 d = p - pose.P;
    // Compares the sideways distance with the blob's half width to tell a full hit from a graze.
    const bool inside = SideTest::Inside(SideTest::LateralDistance(p, pose.P, pose.forward), pose.halfWidth);
    // Done for both outcomes: a ball that is only grazed leaves the service too, and cannot be
    // eaten later.
    MarkDeleted();
    if (inside) {
        breakManager->Creat_break(BreakManager::TypeBreak::ball_1, &gameObject(), nullptr);
        Destroy();
        return true;
    }
    Destroy(kDelLooseBody);
    KnockAside(_rigidbody.get(), _collider.get(), gameObject(), pose, d, kForward, kForce);
    // Not eaten, though the ball is already on its way out.
    return false;
}

// ---- Subject_Bottle ----

void Subject_Bottle::Fields(eng::FieldVisitor& f) {
    SubjectSized::Fields(f);
    f("mesh", mesh);
    f("particleSystem_effect", particleSystem_effect);
}

void Subject_Bottle::Inject(eng::Injector& in) {
    SubjectSized::Inject(in);
    in(breakManager);
}

void Subject_Bottle::Creat() {
    koff_pawerJump = 0.5f;
    _rigidbody = GetComponent<eng::Rigidbody>();
    _collider = GetComponent<eng::Collider>();
    // Turns the whole bottle, so identical ones in a row do not look alike.
    RandomYaw(transform());
}

bool Subject_Bottle::Del(bool) {
    if (isDel) return false;
    const Vector3 p = transform().position();
    const PlayerPose pose = PoseOf(pl_Main(), p);
    const Vector3 d = p - pose.P;
    const bool inside = SideTest::Inside(SideTest::LateralDistance(p, pose.P, pose.forward), pose.halfWidth);
    MarkDeleted();
    if (inside) {
        breakManager->Creat_break(BreakManager::TypeBreak::bottle_1, &gameObject(), nullptr);
        Play(particleSystem_effect);
        // Only the mesh is hidden. The object stays until the delay ends, so that the particles
        // can play.
        if (mesh) mesh->SetActive(false);
        Destroy(kDelBottle);
        return true;
    }
    Destroy(kDelLooseBody);
    KnockAside(_rigidbody.get(), _collider.get(), gameObject(), pose, d, kForward, kForce);
    return false;
}

// ---- Subject_Cola ----

void Subject_Cola::Fields(eng::FieldVisitor& f) {
    SubjectSized::Fields(f);
    f("particleSystem_effect", particleSystem_effect);
    f("transform_mesh1", transform_mesh1);
    f("transform_mesh2", transform_mesh2);
}

void Subject_Cola::Creat() {
    koff_pawerJump = 0.5f;
    // Here only the spray direction is varied; the can itself keeps its rotation.
    if (particleSystem_effect) RandomYaw(particleSystem_effect->transform());
}

bool Subject_Cola::Del(bool) {
    if (isDel) return false;
    Play(particleSystem_effect);
    // Squashes the can to a tenth of its height while the second mesh tilts back.
    if (transform_mesh1) eng::DOScale(transform_mesh1, Vector3(1, 0.1f, 1), 0.3f);
    if (transform_mesh2) eng::DOLocalRotate(transform_mesh2, Vector3(-50, 0, 0), 0.3f);
    MarkDeleted();
    Destroy(kDelAnimated);
    return true;
}

// ---- Subject_Hydrant ----

void Subject_Hydrant::Fields(eng::FieldVisitor& f) {
    SubjectSized::Fields(f);
    f("meshFall", meshFall);
    f("particleSystem_effect", particleSystem_effect);
}

bool Subject_Hydrant::Del(bool) {
    if (isDel) return false;
    const Vector3 p = transform().position();
    const PlayerPose pose = PoseOf(pl_Main(), p);
    const Vector3 d = p - pose.P;
    if (meshFall) {
        // The side the blob comes from picks the direction of the fall, mirrored as -25 or 25
        // degrees. In the exact centre the part only moves and does not turn.
        const float s = Vector3::Dot(d, pose.right);
        if (s < 0)
            eng::DOLocalRotate(meshFall, Vector3(90, -25, 0), 0.3f);
        else if (s > 0)
            eng::DOLocalRotate(meshFall, Vector3(90, 25, 0), 0.3f);
        eng::DOLocalMove(meshFall, d.normalized(), 0.3f);
    }
    Play(particleSystem_effect);
    MarkDeleted();
    Destroy(kDelAnimated);
    return true;
}

// ---- Subject_Pasta ----

void Subject_Pasta::Fields(eng::FieldVisitor& f) {
    SubjectSized::Fields(f);
    f("transform_Front", transform_Front);
    f("transform_Cap", transform_Cap);
    f("transform_Tube", transform_Tube);
}

void Subject_Pasta::Creat() { koff_pawerJump = 0.5f; }

bool Subject_Pasta::Del(bool) {
    if (isDel) return false;
    if (transform_Front) {
        eng::DOScale(transform_Front, Vector3(1.3f, 1, 0.3f), 0.3f);
        eng::DOLocalRotate(transform_Front, Vector3(0, 30, 0), 0.3f);
    }
    if (transform_Tube) {
        eng::DOScale(transform_Tube, Vector3(1, 1, 0.2f), 0.3f);
        eng::DOLocalRotate(transform_Tube, Vector3(0, -4, 0), 0.3f);
    }
    // One hop of 0.6 seconds, the longest tween here, so kDelAnimated has to cover it for the cap
    // to land.
    if (transform_Cap) eng::DOLocalJump(transform_Cap, Vector3(2, 0, 0), 0.25f, 1, 0.6f);
    MarkDeleted();
    Destroy(kDelAnimated);
    return true;
}

// ---- Subject_TirePile ----

void Subject_TirePile::Creat() {
    _rigidbodyS.clear();
    // The true argument takes in inactive children as well. The lists are cleared first, so a
    // second call would not double them.
    for (eng::Rigidbody* rb : gameObject().GetComponentsInChildren<eng::Rigidbody>(true)) _rigidbodyS.emplace_back(rb);
    _colliderS.clear();
    for (eng::Collider* c : gameObject().GetComponentsInChildren<eng::Collider>(true)) _colliderS.emplace_back(c);
    _colliderMain = GetComponent<eng::Collider>();
    RandomYaw(transform());
}

bool Subject_TirePile::Del(bool) {
    if (isDel) return false;
    const Vector3 P = PoseOf(pl_Main(), transform().position()).P;
    for (const auto& ref : _rigidbodyS) {
        eng::Rigidbody* rb = ref.get();
        // A tyre may have been destroyed since Creat; its reference is then null and the others
        // still fly.
        if (!rb) continue;
        // Each tyre's own collider: the pile's trigger on the root has no body of its own, so the
        // two lists do not pair up by index.
        MakeLoose(rb, rb->gameObject().GetComponent<eng::Collider>(), rb->gameObject());
        // Each tyre is pushed from the blob along its own direction, so the pile bursts apart
        // instead of moving as one.
        rb->AddForce(((rb->transform().position() - P).normalized() + Vector3::up() * kPushUp) * kPushForce);
        rb->AddTorque(RandomTorque());
    }
    // As a trigger the root collider does not block the tyres flung out from inside it.
    if (_colliderMain) _colliderMain->isTrigger = true;
    MarkDeleted();
    Destroy(kDelLooseBody);
    return true;
}

// ---- Subject_Tomato ----

void Subject_Tomato::Fields(eng::FieldVisitor& f) {
    SubjectSized::Fields(f);
    f("particleSystem_effect", particleSystem_effect);
    f("transform_mesh", transform_mesh);
    f("smjtka", smjtka);
}

void Subject_Tomato::Creat() {
    koff_pawerJump = 0.5f;
    // Kept hidden until Del shows it.
    if (smjtka) smjtka->SetActive(false);
}

bool Subject_Tomato::Del(bool) {
    if (isDel) return false;
    Play(particleSystem_effect);
    if (transform_mesh) {
        // Spreads the mesh to one and a half times its width and flattens it to a tenth along z,
        // while the move below brings it to its parent's origin.
        eng::DOScale(transform_mesh, Vector3(1.5f, 1.5f, 0.1f), 0.3f).SetEase(eng::Ease::OutSine);
        eng::DOLocalMove(transform_mesh, Vector3::zero(), 0.3f).SetEase(eng::Ease::OutSine);
    }
    MarkDeleted();
    if (smjtka) smjtka->SetActive(true);
    Destroy(kDelAnimated);
    return true;
}

} // namespace Runner
