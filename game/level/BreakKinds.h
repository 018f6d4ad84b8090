#pragma once
// The debris kinds: loose pieces that fall under physics, a house that hides itself again, a lamp
// post that bends over, and a crumpled car wreck with flying wheels.
#include "game/level/BreakManager.h"
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"
#include "platform/scene/Transform.h"
#include "platform/tween/Tween.h"

#include <array>
#include <vector>

namespace eng {
class ParticleSystem;
class Renderer;
class Rigidbody;
class SkinnedMeshRenderer;
} // namespace eng

namespace Runner {

class GameManager;

// Pieces at the source's place and rotation, falling under physics.
class Break_standart : public BreakOne {
public:
    std::vector<eng::Ref<eng::Rigidbody>> rigidbodyS;

    void Awake() override;
    void Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) override;

protected:
    // Whether the debris takes the source's rotation too.
    virtual bool TakesRotation() const { return true; }
};

// As the plain debris, but at the source's position only.
class Break_ball_1 : public Break_standart {
protected:
    bool TakesRotation() const override { return false; }
};

// A house's pieces in the house's paint; hidden again 2 s (real time) after the latest break.
class Break_house_1 : public BreakOne {
public:
    static constexpr float kHideAfter = 2;

    std::vector<eng::Ref<eng::Rigidbody>> rigidbodyS;
    std::vector<eng::Ref<eng::Renderer>> rendererS;
    std::vector<eng::Vector3> localPosition11;
    std::vector<eng::Quaternion> localRotation11;
    eng::Tween DOVirtual1;

    void Awake() override;
    void OnDestroy() override;
    void Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) override;
};

// A lamp post whose two halves bend over away from each other, by the source's yaw.
class Break_objLamp : public BreakOne {
public:
    static constexpr float kBendTime = 0.7f;

    GameManager* gameManager = nullptr;
    eng::Ref<eng::Transform> transform_bottom;
    eng::Ref<eng::Transform> transform_top;

    // The local rotations of the two halves for a source yaw in degrees (0 to 360).
    struct Bend {
        eng::Quaternion top;
        eng::Quaternion bottom;
    };
    static Bend BendFor(float yaw);

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnDestroy() override;
    void Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) override;
};

// A skinned wreck: the three bones nearest the blob's front are crushed, the body slides away and
// sinks, and the wheels fly off.
class Break_car_1 : public BreakOne {
public:
    GameManager* gameManager = nullptr;
    std::vector<eng::Ref<eng::Transform>> KostiS;
    std::vector<eng::Ref<eng::Transform>> shiniS;
    eng::Ref<eng::Transform> MainKost;
    eng::Ref<eng::SkinnedMeshRenderer> MainMesh;
    std::vector<eng::Ref<eng::ParticleSystem>> particleSystem_effect;
    std::vector<eng::Quaternion> cashKostiS_rot;
    std::vector<float> cashKostiS_dist;
    std::vector<eng::Vector3> cashShiniS_pos;

    // Indices of the three smallest distances, nearest first, in one pass in index order; a later
    // entry replaces a kept one only when strictly smaller. -1 where there are fewer than three.
    static std::array<int, 3> NearestThree(const std::vector<float>& dist);

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    void OnDestroy() override;
    void Creat_break(eng::GameObject* gameObject_Oreg, eng::MaterialPtr material) override;
};

} // namespace Runner
