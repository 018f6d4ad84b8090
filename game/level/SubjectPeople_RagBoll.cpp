#include "game/level/SubjectPeople_RagBoll.h"

#include "platform/anim/Animator.h"
#include "platform/anim/Spline.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Time.h"

#include <limits>
#include <vector>

namespace Runner {
namespace {
// How far behind the camera every bone must be, and how far a bone's shape reaches from its centre.
constexpr float kRestBehind = 3.0f;
constexpr float kBoneReach = 1.0f;

// The cameras of a frame, for the view test; room made at load.
std::vector<eng::Camera*>& Cameras() {
    static std::vector<eng::Camera*> cameras;
    return cameras;
}
} // namespace

void SubjectPeople_RagBoll::Fields(eng::FieldVisitor& f) {
    f("rigidbodyS_top", rigidbodyS_top);
    f("rigidbodyS_bottom", rigidbodyS_bottom);
}

void SubjectPeople_RagBoll::Awake() {
    animator = GetComponentInParent<eng::Animator>();
    colliderS.clear();
    for (eng::Collider* c : gameObject().GetComponentsInChildren<eng::Collider>(true)) colliderS.emplace_back(c);
    collider_main = GetComponent<eng::Collider>();
    for (auto* list : {&rigidbodyS_top, &rigidbodyS_bottom})
        for (const auto& rb : *list)
            if (rb) rb->isKinematic = true;
    // While alive the person touches the world only through its main collider.
    for (const auto& c : colliderS)
        if (c) c->SetEnabled(false);
    if (eng::Collider* main = collider_main.get()) main->SetEnabled(true);
    bones_.clear();
    for (auto* list : {&rigidbodyS_top, &rigidbodyS_bottom})
        for (const auto& rb : *list) bones_.push_back(rb);
    kept_.assign(bones_.size(), {});
    if (Cameras().capacity() < 8) Cameras().reserve(8);
    // Nothing to watch until the fling.
    SetEnabled(false);
}

void SubjectPeople_RagBoll::DA_RagBoll(eng::Vector3 vektor) {
    for (const auto& c : colliderS)
        if (eng::Collider* collider = c.get()) {
            collider->SetEnabled(true);
            collider->gameObject().SetLayer(eng::Physics::kLooseBodiesLayer);
        }
    for (const auto& rb : rigidbodyS_top)
        if (eng::Rigidbody* body = rb.get()) {
            body->isKinematic = false;
            body->AddForce(vektor * kTopImpulse, eng::ForceMode::Impulse);
        }
    for (const auto& rb : rigidbodyS_bottom)
        if (eng::Rigidbody* body = rb.get()) {
            body->isKinematic = false;
            body->AddForce(eng::Vector3::up() * kBottomImpulse, eng::ForceMode::Impulse);
        }
    if (eng::Animator* a = animator.get()) a->SetEnabled(false);
    if (eng::Collider* main = collider_main.get()) main->SetEnabled(false);
    // A walker's path would drag the flung body along with it.
    if (auto* follower = GetComponent<eng::SplineFollower>()) follower->SetEnabled(false);
    haveCamera_ = false;
    paused_ = false;
    SetEnabled(true);
}

// The camera runs forward with the blob: bones behind it, out of every view and slower than it
// are not seen again, so they are paused (asleep, their motion kept) until the person is
// destroyed. Should a view reach them after all, they fly on as they were; bones that something
// knocks awake go on from there and may be paused again.
void SubjectPeople_RagBoll::Update() {
    const eng::Camera* main = eng::Camera::main();
    if (!main) return;
    const eng::Vector3 at = main->transform().position();
    eng::Vector3 ahead = main->transform().forward();
    ahead.y = 0;
    const float dt = eng::Time::deltaTime();
    const eng::Vector3 before = lastCamera_;
    const bool moved = haveCamera_;
    lastCamera_ = at;
    haveCamera_ = true;
    if (!moved || dt <= 0 || ahead.sqrMagnitude() < 1e-6f) return;
    ahead = ahead.normalized();
    const float cameraSpeed = eng::Vector3::Dot(at - before, ahead) / dt;
    bool awake = false, behind = true, slower = true;
    eng::Vector3 lo = eng::Vector3::one() * std::numeric_limits<float>::max(), hi = -lo;
    for (const auto& rb : bones_) {
        const eng::Rigidbody* body = rb.get();
        if (!body) continue;
        const eng::Vector3 p = body->position();
        awake = awake || !body->IsSleeping();
        behind = behind && eng::Vector3::Dot(p - at, ahead) <= -kRestBehind;
        slower = slower && eng::Vector3::Dot(body->velocity(), ahead) <= cameraSpeed;
        lo = eng::Vector3::Min(lo, p);
        hi = eng::Vector3::Max(hi, p);
    }
    if (lo.x > hi.x) return;
    if (paused_ && awake) paused_ = false; // knocked awake: its own motion now
    if (!paused_ && !(awake && behind && slower)) return;
    eng::Bounds box;
    box.SetMinMax(lo - eng::Vector3::one() * kBoneReach, hi + eng::Vector3::one() * kBoneReach);
    std::vector<eng::Camera*>& cameras = Cameras();
    eng::Camera::AllCameras(cameras);
    const unsigned layerBit = 1u << static_cast<unsigned>(eng::Physics::kLooseBodiesLayer);
    bool seen = false;
    for (const eng::Camera* c : cameras)
        seen = seen || ((static_cast<unsigned>(c->cullingMask) & layerBit) && c->frustum().Intersects(box));
    if (paused_) {
        if (!seen && behind) return;
        for (size_t i = 0; i < bones_.size(); ++i)
            if (eng::Rigidbody* body = bones_[i].get()) {
                body->WakeUp();
                body->SetVelocity(kept_[i].linear);
                body->SetAngularVelocity(kept_[i].angular);
            }
        paused_ = false;
        return;
    }
    if (seen) return;
    for (size_t i = 0; i < bones_.size(); ++i)
        if (eng::Rigidbody* body = bones_[i].get()) {
            kept_[i] = {body->velocity(), body->angularVelocity()};
            body->Sleep();
        }
    paused_ = true;
}

} // namespace Runner
