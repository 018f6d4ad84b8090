#pragma once
// A person: a subject that, when eaten, turns into a flung ragdoll under a burst and is destroyed a
// few seconds later. It works with three companions on the same object: the animation
// (SubjectPeople_anim), the ragdoll (SubjectPeople_RagBoll) and the look (SubjectPeople_view).
#include "game/level/Subject.h"
#include "platform/scene/Ref.h"

namespace Runner {

class SubjectManager;
class SubjectPeople_RagBoll;
class SubjectPeople_anim;

class SubjectPeople : public Subject {
public:
    // Size against the blob, and the width factor of its highlight ring.
    static constexpr float kScaleSize = 1.875f;
    static constexpr float kLightWidth = 0.6f;
    // Seconds the ragdoll lies before the object goes.
    static constexpr float kDestroyDelay = 5;
    // The burst shows this far above the person and this far back towards the blob.
    static constexpr float kBoomUp = 3;
    static constexpr float kBoomBack = 0.2f;

    SubjectManager* subjectManager = nullptr;
    eng::Ref<SubjectPeople_RagBoll> subjectPeople_RagBoll;
    eng::Ref<SubjectPeople_anim> subjectPeople_Anim;

    // Ragdoll flung away from the blob, idle sequence stopped, burst shown, destroyed after
    // kDestroyDelay. True when eaten now; a person already eaten answers false and does nothing.
    bool Del(bool needBoom) override;

    void Inject(eng::Injector& in) override;
    void Awake() override;
};

} // namespace Runner
