/*
 * Carries a person from creation to being eaten. Awake collects the companion components,
 * registers the subject and fixes its size; Del later directs the ragdoll, the idle sequence and
 * the burst, marks the subject deleted and schedules the object's destruction.
 */
#include "game/level/SubjectPeople.h"

#include "framework/pools/AbstractEffect.h"
#include "game/level/SubjectManager.h"
#include "game/level/SubjectPeople_RagBoll.h"
#include "game/level/SubjectPeople_anim.h"
#include "game/player/PL_Main.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace Runner {

using eng::Vector3;

void SubjectPeople::Inject(eng::Injector& in) {
    Subject::Inject(in);
    in(subjectManager);
}

void SubjectPeople::Awake() {
    subjectPeople_RagBoll = GetComponent<SubjectPeople_RagBoll>();
    subjectPeople_Anim = GetComponent<SubjectPeople_anim>();
    // The renderer and the registration.
    CreatSubject(*subjectManager);
    // Needed before the manager's Start, which sorts by scaleSize. Measured against S / 5 and S /
    // 2, a size of 1.875 is edible for blob sizes from 3.75 to 9.375.
    scaleSize = kScaleSize;
    koff_width_LightCanEat = kLightWidth;
}

bool SubjectPeople::Del(bool) {
    // A second call would fling, burst and grow the blob again for the same person.
    if (isDel) return false;
    const Vector3 p = transform().position();
    const PL_Main* player = pl_Main();
    const Vector3 P = player ? player->transform().position() : p;
    const Vector3 d = (p - P).normalized();
    if (SubjectPeople_RagBoll* ragdoll = subjectPeople_RagBoll.get()) ragdoll->DA_RagBoll(d);
    if (SubjectPeople_anim* anim = subjectPeople_Anim.get()) anim->mySequence.Kill();
    effectManager->Show(Groundwork::TypeEffect::KaPow, p - d * kBoomBack + Vector3::up() * kBoomUp);
    // Sets isDel, on which the guard above relies while the object waits for its delayed
    // destruction.
    subjectManager->Remove_Subject(this);
    isMeCanEat = false;
    scene().world().Destroy(&gameObject(), kDestroyDelay);
    return true;
}

} // namespace Runner
