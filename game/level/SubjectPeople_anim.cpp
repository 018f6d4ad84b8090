/*
 * Drives the animator according to whatDo, which is read from the template. Awake either starts an
 * endless idle sequence or sets a gait once; being eaten, the end of the game, an animation event
 * and destruction all end in killing that sequence. Walkers and runners never create one, so for
 * them Kill meets a default-constructed handle.
 */
#include "game/level/SubjectPeople_anim.h"

#include "framework/core/Rand.h"
#include "platform/anim/Spline.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Shortcuts.h"

namespace Runner {

void SubjectPeople_anim::Fields(eng::FieldVisitor& f) { f("whatDo", whatDo); }

void SubjectPeople_anim::Inject(eng::Injector& in) { in(gameManager); }

void SubjectPeople_anim::OnEnable() {
    AbstractBehaviour::OnEnable();
    // Both observations arrive at the same Do, since the two interfaces share its signature.
    Observe<IOnGameLost>(gameManager->OnGameLost());
    Observe<IOnGameWin>(gameManager->OnGameWin());
}

void SubjectPeople_anim::Awake() {
    animator = GetComponentInParent<eng::Animator>();
    eng::Animator* a = animator.get();
    switch (whatDo) {
    case WhatDo::stand: {
        if (a) a->SetBool(Static_b, true);
        // The pick comes first in every loop, so a new idle starts every kIdlePeriod seconds.
        eng::Ref<eng::Animator> target = animator;
        // The callbacks hold refs instead of raw pointers because the endless sequence could
        // otherwise outlive the objects it touches.
        eng::Ref<SubjectPeople_anim> self = this;
        mySequence = eng::Tweens::CreateSequence();
        mySequence
            .AppendCallback([target] {
                if (eng::Animator* an = target.get()) an->SetInteger(Animation_int, Groundwork::Rand::Int(kIdleCount));
            })
            .AppendInterval(kIdlePeriod);
        mySequence.SetLoops(-1).SetTarget(this).SetLink([self] { return self.get() != nullptr; });
        // A random heading keeps standing people from all facing the same way.
        transform().SetLocalEulerAngles(eng::Vector3(0, Groundwork::Rand::Float(360), 0));
        break;
    }
    case WhatDo::walk:
    case WhatDo::run:
        if (a) {
            a->SetBool(Static_b, true);
            a->SetInteger(Animation_int, 0);
            a->SetFloat(Speed_f, whatDo == WhatDo::walk ? 0.5f : 1.0f);
        }
        break;
    }
}

void SubjectPeople_anim::Start() {
    if (auto* follower = GetComponent<eng::SplineFollower>()) follower->SetStartPosition(Groundwork::Rand::Float(1));
}

void SubjectPeople_anim::EndAnim() { mySequence.Kill(); }

void SubjectPeople_anim::Do(int32_t) { mySequence.Kill(); }

void SubjectPeople_anim::OnDestroy() { mySequence.Kill(); }

} // namespace Runner
