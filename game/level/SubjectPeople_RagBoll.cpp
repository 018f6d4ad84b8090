/*
 * Holds a person's bones still until the person is eaten, then gives them to physics in one step.
 * Awake gathers the colliders and freezes the bones listed in the template; DA_RagBoll reverses
 * that state, applies the impulses and switches off whatever else would still steer the body.
 */
#include "game/level/SubjectPeople_RagBoll.h"

#include "platform/anim/Animator.h"
#include "platform/anim/Spline.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace Runner {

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
    // The main collider is also in colliderS, so the loop above has just disabled it; enabling it
    // has to come last.
    if (eng::Collider* main = collider_main.get()) main->SetEnabled(true);
}

void SubjectPeople_RagBoll::DA_RagBoll(eng::Vector3 vektor) {
    for (const auto& c : colliderS)
        if (eng::Collider* collider = c.get()) {
            collider->SetEnabled(true);
            collider->gameObject().SetLayer(eng::Physics::kLooseBodiesLayer);
        }
    for (const auto& rb : rigidbodyS_top)
        if (eng::Rigidbody* body = rb.get()) {
            // A kinematic body ignores forces, so the switch must precede the impulse.
            body->isKinematic = false;
            body->AddForce(vektor * kTopImpulse, eng::ForceMode::Impulse);
        }
    for (const auto& rb : rigidbodyS_bottom)
        if (eng::Rigidbody* body = rb.get()) {
            body->isKinematic = false;
            body->AddForce(eng::Vector3::up() * kBottomImpulse, eng::ForceMode::Impulse);
        }
    // A running animator would keep writing the bone poses over the simulated ones.
    if (eng::Animator* a = animator.get()) a->SetEnabled(false);
    // The first loop enabled this collider along with the others, so it is switched off only after
    // that loop.
    if (eng::Collider* main = collider_main.get()) main->SetEnabled(false);
    // A walker's path would drag the flung body along with it.
    if (auto* follower = GetComponent<eng::SplineFollower>()) follower->SetEnabled(false);
}

} // namespace Runner
