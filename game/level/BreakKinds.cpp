/*
 * Stages the debris of an eaten thing by moving a pre-built object to the source and setting its
 * parts in motion. Each kind hides itself in Awake, and the house and the car also record the
 * poses of their parts there. Creat_break puts the parts back into a start pose, so one object can
 * serve break after break. Loose pieces and houses are left to their physics bodies, while the
 * lamp and the car move by tweens, which have to be killed before a reset and on destruction.
 */
#include "game/level/BreakKinds.h"

#include "framework/core/Rand.h"
#include "game/flow/GameManager.h"
#include "game/level/Subject.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_Mesh.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Effects.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

namespace Runner {

using eng::Quaternion;
using eng::Vector3;

namespace {
// Puts a body back to rest where its transform now is.
void Restart(eng::Rigidbody& rb) {
    rb.SetVelocity(Vector3::zero());
    rb.SetAngularVelocity(Vector3::zero());
}

// Gathers the components under an object as Refs, so the break loops can test each one again
// before use.
template <class T>
std::vector<eng::Ref<T>> RefsInChildren(const eng::GameObject& go) {
    std::vector<eng::Ref<T>> out;
    for (T* c : go.GetComponentsInChildren<T>(true)) out.emplace_back(c);
    return out;
}
} // namespace

// ---- Break_standart, Break_ball_1 ----

void Break_standart::Awake() {
    rigidbodyS = RefsInChildren<eng::Rigidbody>(gameObject());
    gameObject().SetActive(false);
}

void Break_standart::Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr) {
    // Hidden first, so a debris still in view restarts with fresh bodies at the new place.
    gameObject().SetActive(false);
    const eng::Transform& src = gameObject_Oreg->transform();
    // Break_ball_1 answers false here, so its object keeps the rotation it already has.
    if (TakesRotation())
        transform().SetPositionAndRotation(src.position(), src.rotation());
    else
        transform().SetPosition(src.position());
    for (const auto& ref : rigidbodyS) {
        eng::Rigidbody* rb = ref.get();
        if (!rb) continue;
        // Every piece starts from the parent's origin without rotation; no pose is recorded for
        // this kind, unlike the house.
        rb->transform().SetLocalPosition(Vector3::zero());
        rb->transform().SetLocalRotation(Quaternion::identity());
        rb->isKinematic = false;
        Restart(*rb);
    }
    gameObject().SetActive(true);
}

// ---- Break_house_1 ----

void Break_house_1::Awake() {
    // The four vectors run in parallel: index i means the same piece in each of them. They are
    // refilled together, so nothing may be added to or removed from just one.
    rigidbodyS = RefsInChildren<eng::Rigidbody>(gameObject());
    localPosition11.clear();
    localRotation11.clear();
    rendererS.clear();
    for (const auto& ref : rigidbodyS) {
        eng::Rigidbody* rb = ref.get();
        eng::Transform& t = rb->transform();
        localPosition11.push_back(t.localPosition());
        localRotation11.push_back(t.localRotation());
        // The pieces stay kinematic until a break releases them.
        rb->isKinematic = true;
        // Stored even when no renderer is found, because skipping the entry would shift the
        // indices of the pieces after it.
        rendererS.emplace_back(rb->gameObject().GetComponentInChildren<eng::Renderer>(true));
        rb->gameObject().SetLayer(kLayerLoose);
    }
    gameObject().SetActive(false);
}

// The timer's callback uses this object, so it must not outlive it.
void Break_house_1::OnDestroy() { DOVirtual1.Kill(); }

void Break_house_1::Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) {
    // Only the latest break's timer may hide the house.
    DOVirtual1.Kill();
    gameObject().SetActive(false);
    const eng::Transform& src = gameObject_Oreg->transform();
    transform().SetPositionAndRotation(src.position(), src.rotation());
    for (size_t i = 0; i < rigidbodyS.size(); ++i) {
        eng::Rigidbody* rb = rigidbodyS[i].get();
        if (!rb) continue;
        // Back to the pose recorded in Awake, which puts the house together again before it falls.
        rb->transform().SetLocalPosition(localPosition11[i]);
        rb->transform().SetLocalRotation(localRotation11[i]);
        rb->isKinematic = false;
        Restart(*rb);
        // Without a material the piece keeps the one it last had.
        if (eng::Renderer* r = rendererS[i].get(); r && material) r->SetSharedMaterial(material);
    }
    gameObject().SetActive(true);
    // Breaks at 0 s and 1.5 s hide the house once, at 3.5 s, as the first timer was killed above.
    DOVirtual1 = eng::Tweens::DelayedCall(
        kHideAfter, [this] { gameObject().SetActive(false); }, true);
    DOVirtual1.SetTarget(&transform());
}

// ---- Break_objLamp ----

Break_objLamp::Bend Break_objLamp::BendFor(float yaw) {
    const Vector3 right = Vector3::right();
    const Vector3 forward = Vector3::forward();
    // The limits lie 5 degrees above the right angles, so a post at 91 still counts as 90. Yaw 90
    // takes the second case, 180 the third and 270 the last. In each case the halves turn about
    // one shared axis by opposite angles.
    if (yaw < 5) return {Quaternion::AngleAxis(-90, right), Quaternion::AngleAxis(90, right)};
    if (yaw < 95) return {Quaternion::AngleAxis(-90, forward), Quaternion::AngleAxis(90, forward)};
    if (yaw < 185) return {Quaternion::AngleAxis(90, right), Quaternion::AngleAxis(-90, right)};
    return {Quaternion::AngleAxis(90, forward), Quaternion::AngleAxis(-90, forward)};
}

void Break_objLamp::Fields(eng::FieldVisitor& f) {
    f("transform_bottom", transform_bottom);
    f("transform_top", transform_top);
}

void Break_objLamp::Inject(eng::Injector& in) { in(gameManager); }

void Break_objLamp::Awake() { gameObject().SetActive(false); }

void Break_objLamp::OnDestroy() {
    if (transform_top) eng::DOKill(*transform_top);
    if (transform_bottom) eng::DOKill(*transform_bottom);
}

void Break_objLamp::Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr) {
    gameObject().SetActive(true);
    const eng::Transform& src = gameObject_Oreg->transform();
    transform().SetPositionAndRotation(src.position(), src.rotation());
    const Bend bend = BendFor(src.eulerAngles().y);
    for (auto [half, to] : {std::pair{transform_top.get(), bend.top}, std::pair{transform_bottom.get(), bend.bottom}}) {
        if (!half) continue;
        // An earlier bend still running would overwrite the reset below. Killing it first lets a
        // reused lamp start upright again.
        eng::DOKill(*half);
        half->SetLocalPosition(Vector3::zero());
        half->SetLocalRotation(Quaternion::identity());
        eng::DOLocalRotateQuaternion(eng::Ref<eng::Transform>(half), to, kBendTime);
    }
}

// ---- Break_car_1 ----

std::array<int, 3> Break_car_1::NearestThree(const std::vector<float>& dist) {
    std::array<int, 3> idx{-1, -1, -1};
    for (int i = 0; i < static_cast<int>(dist.size()); ++i) {
        const float d = dist[static_cast<size_t>(i)];
        for (int slot = 0; slot < 3; ++slot) {
            // Insertion into a sorted list of three: an empty slot or a strictly larger distance
            // gives way, and the entries behind it move back by one. For distances 5, 2, 9, 2 the
            // slots become {0}, {1, 0}, {1, 0, 2} and finally {1, 3, 0}; the second 2 ranks behind
            // the first because it is not smaller.
            if (idx[static_cast<size_t>(slot)] < 0 || d < dist[static_cast<size_t>(idx[static_cast<size_t>(slot)])]) {
                for (int k = 2; k > slot; --k) idx[static_cast<size_t>(k)] = idx[static_cast<size_t>(k - 1)];
                idx[static_cast<size_t>(slot)] = i;
                break;
            }
        }
    }
    return idx;
}

void Break_car_1::Fields(eng::FieldVisitor& f) {
    f("KostiS", KostiS);
    f("shiniS", shiniS);
    f("MainKost", MainKost);
    f("MainMesh", MainMesh);
}

void Break_car_1::Inject(eng::Injector& in) { in(gameManager); }

void Break_car_1::Awake() {
    cashKostiS_rot.clear();
    // An empty entry still gets a placeholder, which keeps the recorded rotations at the same
    // indices as the bones.
    for (const auto& k : KostiS) cashKostiS_rot.push_back(k ? k->localRotation() : Quaternion::identity());
    cashShiniS_pos.clear();
    for (const auto& s : shiniS) cashShiniS_pos.push_back(s ? s->localPosition() : Vector3::zero());
    cashKostiS_dist.assign(KostiS.size(), 0.0f);
    particleSystem_effect = RefsInChildren<eng::ParticleSystem>(gameObject());
    // Bind the skin to the bones as built, before any break bends them.
    if (eng::SkinnedMeshRenderer* m = MainMesh.get()) m->UpdateSkin();
    gameObject().SetActive(false);
}

void Break_car_1::OnDestroy() {
    // Covers the three targets that Creat_break animates: the wreck itself, its wheels and its
    // root bone.
    eng::DOKill(transform());
    for (const auto& s : shiniS)
        if (s) eng::DOKill(*s);
    if (MainKost) eng::DOKill(*MainKost);
}

void Break_car_1::Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) {
    const PL_Main* player = gameManager->pl_Main.get();
    const PL_Mesh* mesh = player ? player->pl_Mesh.get() : nullptr;
    const eng::Transform* front = mesh ? mesh->PointForward.get() : nullptr;
    // P is the player's position and F its front point. Without a player P falls back to the
    // source, and without a front point F falls back to P, so the geometry below has values in
    // both cases.
    const Vector3 P = player ? player->transform().position() : gameObject_Oreg->transform().position();
    const Vector3 F = front ? front->position() : P;

    if (eng::SkinnedMeshRenderer* m = MainMesh.get(); m && material) m->SetSharedMaterial(material);
    for (const auto& ps : particleSystem_effect)
        if (ps) ps->Play();

    eng::Transform& self = transform();
    // A turn left over from the previous break would keep changing the rotation set below.
    eng::DOKill(self);
    const eng::Transform& src = gameObject_Oreg->transform();
    self.SetPositionAndRotation(src.position(), src.rotation());
    const Vector3 C = self.position();
    // The sign depends on which side of the wreck the front point lies: F.x = 2 against C.x = 0
    // turns it by -30 degrees, relative to the source's rotation.
    const float turn = F.x > C.x ? -30.0f : 30.0f;
    eng::DORotate(self, Vector3(0, turn, 0), 0.5f).SetRelative();

    for (size_t i = 0; i < KostiS.size(); ++i) {
        eng::Transform* k = KostiS[i].get();
        if (!k) {
            // A missing bone never counts as near.
            cashKostiS_dist[i] = std::numeric_limits<float>::infinity();
            continue;
        }
        // Rotation and scale are reset first, since the last break left the bones bent and
        // crushed. The distance uses world positions, so the wreck must already stand at the
        // source.
        k->SetLocalRotation(cashKostiS_rot[i]);
        k->SetLocalScale(Vector3::one());
        cashKostiS_dist[i] = Vector3::Distance(k->position(), F);
    }
    const std::array<int, 3> near = NearestThree(cashKostiS_dist);
    for (int slot = 0; slot < 3; ++slot) {
        const int i = near[static_cast<size_t>(slot)];
        // With fewer than three bones a slot holds -1, and with fewer than three present ones an
        // empty entry can still fill a slot at infinite distance.
        if (i < 0 || !KostiS[static_cast<size_t>(i)]) continue;
        // The nearest bone shrinks to 0.3 along its local y, the other two to 0.6.
        KostiS[static_cast<size_t>(i)]->SetLocalScale(slot == 0 ? Vector3(1, 0.3f, 1) : Vector3(1, 0.6f, 1));
    }
    for (const auto& k : KostiS) {
        if (!k) continue;
        // Subtracting 10 centres the draw on zero: 13 gives a turn of 3 degrees, 4 gives -6.
        // Separate statements fix the order of the draws, which C++ leaves open between function
        // arguments.
        const float x = Groundwork::Rand::Float(20) - 10;
        const float y = Groundwork::Rand::Float(20) - 10;
        const float z = Groundwork::Rand::Float(20) - 10;
        k->Rotate(Vector3(x, y, z), eng::Space::Self);
    }

    for (size_t i = 0; i < shiniS.size(); ++i) {
        eng::Transform* w = shiniS[i].get();
        if (!w) continue;
        eng::DOKill(*w);
        w->SetLocalPosition(cashShiniS_pos[i]);
        w->SetLocalRotation(Quaternion::identity());
        const Vector3 W = w->position();
        // Adds the directions away from the player and from the wreck's centre, so a wheel flies
        // outwards and onwards. With P = (0, 0, 0), C = (0, 0, 4) and W = (1, 0, 5) the sum is (2,
        // 0, 6), and the wheel travels about (2.5, 0, 7.6).
        const Vector3 d = ((W - P) + (W - C)).normalized();
        eng::DOMove(shiniS[i], d * 8, 0.9f).SetRelative();
        const float rx = Groundwork::Rand::Float(360);
        const float ry = Groundwork::Rand::Float(360);
        const float rz = Groundwork::Rand::Float(360);
        eng::DOLocalRotate(shiniS[i], Vector3(rx, ry, rz), 0.7f);
    }

    if (eng::Transform* root = MainKost.get()) {
        eng::DOKill(*root);
        root->SetLocalPosition(Vector3::zero());
        root->SetLocalEulerAngles(Vector3(-90, 0, 0));
        // The goal lies 3 units beyond the centre, as seen from the player, and half a unit lower:
        // P = (0, 0, 0) and C = (0, 0, 4) give (0, -0.5, 7).
        eng::DOMove(MainKost, C + (C - P).normalized() * 3 - Vector3::up() * 0.5f, 0.5f);
    }
    // Shown last, once all parts have their start pose.
    gameObject().SetActive(true);
}

} // namespace Runner
