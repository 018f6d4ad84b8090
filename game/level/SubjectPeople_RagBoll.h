#pragma once
// A person's ragdoll. While alive the bones are kinematic and only the main collider touches the
// world; DA_RagBoll hands the bones to physics and flings them: the upper body away from the blob,
// the legs upward.
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/scene/Ref.h"

#include <vector>

namespace eng {
class Animator;
class Collider;
class Rigidbody;
} // namespace eng

namespace Runner {

class SubjectPeople_RagBoll : public Groundwork::AbstractBehaviour {
public:
    // Impulses of the fling: along the given direction for the upper body, straight up for the legs.
    static constexpr float kTopImpulse = 50;
    static constexpr float kBottomImpulse = 60;

    // On the object or above it.
    eng::Ref<eng::Animator> animator;
    // Every collider on the object or below it.
    std::vector<eng::Ref<eng::Collider>> colliderS;
    // Upper-body and lower-body bones, set in the template.
    std::vector<eng::Ref<eng::Rigidbody>> rigidbodyS_top;
    std::vector<eng::Ref<eng::Rigidbody>> rigidbodyS_bottom;
    // The object's own collider.
    eng::Ref<eng::Collider> collider_main;

    // Turns the person into a ragdoll flung along vektor (a unit direction).
    void DA_RagBoll(eng::Vector3 vektor);

    void Fields(eng::FieldVisitor& f) override;
    void Awake() override;
    // Switched on by the fling: pauses the bones once the camera has left them behind.
    void Update() override;

private:
    struct Motion {
        eng::Vector3 linear, angular;
    };
    std::vector<eng::Ref<eng::Rigidbody>> bones_; // the top bones, then the bottom ones
    std::vector<Motion> kept_;                    // each bone's motion when it was paused
    eng::Vector3 lastCamera_{};
    bool haveCamera_ = false;
    bool paused_ = false;
};

} // namespace Runner
