#pragma once
// The concrete subjects other than people: what each sets up when created and how it vanishes.
#include "game/level/BreakManager.h"
#include "game/level/Subject.h"
#include "platform/render/RenderAssets.h"
#include "platform/scene/Transform.h"

#include <vector>

namespace eng {
class Collider;
class ParticleSystem;
class Rigidbody;
} // namespace eng

namespace Runner {

// Destruction delays of the kinds that leave something behind, in seconds.
inline constexpr float kDelLooseBody = 5;
inline constexpr float kDelBottle = 2;
inline constexpr float kDelAnimated = 1;

// A subject whose size is its height: PointTop's local y times 1.25.
class SubjectSized : public Subject {
public:
    SubjectManager* subjectManager = nullptr;
    // Child marker at the top of the model.
    eng::Ref<eng::Transform> PointTop;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;

    float Height() const;

protected:
    // Kind-specific set-up after the common creation step.
    virtual void Creat() {}
    // Remove_Subject, then not edible.
    void MarkDeleted();
    void Destroy(float delay = 0);
};

class SubjectStandart : public SubjectSized {
public:
    bool Del(bool needBoom) override;
};

// Cars and houses: a random paint from materialS and pre-built debris.
class SubjectCar : public Subject {
public:
    SubjectManager* subjectManager = nullptr;
    BreakManager* breakManager = nullptr;
    std::vector<eng::MaterialRef> materialS;
    BreakManager::TypeBreak typeBreak = BreakManager::TypeBreak::car_1;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    bool Del(bool needBoom) override;
};

class SubjectHouse : public Subject {
public:
    SubjectManager* subjectManager = nullptr;
    BreakManager* breakManager = nullptr;
    BreakManager::TypeBreak typeBreak = BreakManager::TypeBreak::house_1;
    std::vector<eng::MaterialRef> materialS;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    void Awake() override;
    // Breaks into debris even when run over as too small.
    bool Del(bool needBoom) override;
};

// A bin: flung away as a loose body.
class Subject_Bak : public SubjectSized {
public:
    eng::Ref<eng::Rigidbody> _rigidbody;
    eng::Ref<eng::Collider> _collider;

    bool Del(bool needBoom) override;

protected:
    void Creat() override;
};

// The side test of balls and bottles: inside the blob's scaled half-width (edge included) it is
// eaten; outside it flies off sideways and is not.
struct SideTest {
    // Distance of p from the line through P along forward.
    static float LateralDistance(eng::Vector3 p, eng::Vector3 P, eng::Vector3 forward);
    static bool Inside(float lateral, float halfWidth) { return lateral <= halfWidth; }
};

class Subject_Ball : public SubjectSized {
public:
    static constexpr float kForward = 1.5f;
    static constexpr float kForce = 1200;

    BreakManager* breakManager = nullptr;
    eng::Ref<eng::Rigidbody> _rigidbody;
    eng::Ref<eng::Collider> _collider;

    void Inject(eng::Injector& in) override;
    bool Del(bool needBoom) override;

protected:
    void Creat() override;
};

class Subject_Bottle : public SubjectSized {
public:
    static constexpr float kForward = 2;
    static constexpr float kForce = 1300;

    BreakManager* breakManager = nullptr;
    eng::Ref<eng::GameObject> mesh;
    eng::Ref<eng::ParticleSystem> particleSystem_effect;
    eng::Ref<eng::Rigidbody> _rigidbody;
    eng::Ref<eng::Collider> _collider;

    void Fields(eng::FieldVisitor& f) override;
    void Inject(eng::Injector& in) override;
    bool Del(bool needBoom) override;

protected:
    void Creat() override;
};

class Subject_Cola : public SubjectSized {
public:
    eng::Ref<eng::ParticleSystem> particleSystem_effect;
    eng::Ref<eng::Transform> transform_mesh1;
    eng::Ref<eng::Transform> transform_mesh2;

    void Fields(eng::FieldVisitor& f) override;
    bool Del(bool needBoom) override;

protected:
    void Creat() override;
};

class Subject_Hydrant : public SubjectSized {
public:
    eng::Ref<eng::Transform> meshFall;
    eng::Ref<eng::ParticleSystem> particleSystem_effect;

    void Fields(eng::FieldVisitor& f) override;
    bool Del(bool needBoom) override;
};

class Subject_Pasta : public SubjectSized {
public:
    eng::Ref<eng::Transform> transform_Front;
    eng::Ref<eng::Transform> transform_Cap;
    eng::Ref<eng::Transform> transform_Tube;

    void Fields(eng::FieldVisitor& f) override;
    bool Del(bool needBoom) override;

protected:
    void Creat() override;
};

class Subject_TirePile : public SubjectSized {
public:
    std::vector<eng::Ref<eng::Rigidbody>> _rigidbodyS;
    std::vector<eng::Ref<eng::Collider>> _colliderS;
    eng::Ref<eng::Collider> _colliderMain;

    bool Del(bool needBoom) override;

protected:
    void Creat() override;
};

class Subject_Tomato : public SubjectSized {
public:
    eng::Ref<eng::ParticleSystem> particleSystem_effect;
    eng::Ref<eng::Transform> transform_mesh;
    // The splash left behind.
    eng::Ref<eng::GameObject> smjtka;

    void Fields(eng::FieldVisitor& f) override;
    bool Del(bool needBoom) override;

protected:
    void Creat() override;
};

} // namespace Runner
