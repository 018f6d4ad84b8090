/*
 * Moves a cube through its life: held by a parent, launched on ice, stopped by a hit or by coming
 * to rest, and reset on disposal. Physics and update callbacks only detect events; the cube
 * manager decides what a hit or a stop means. The flag isCubePlay tells the manager whether the
 * cube may merge, so holding, launching and disposal each set it.
 */
#include "framework/kit/cubes/Cube.h"

#include "framework/core/Rand.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Effects.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/tween/Shortcuts.h"

namespace Groundwork {

void Cube::Awake() {
    _rigidbody = GetComponent<eng::Rigidbody>();
    _collider = GetComponent<eng::Collider>();
    _trailRenderer = GetComponentInChildren<eng::TrailRenderer>(true);
    _meshRenderer = GetComponentInChildren<eng::MeshRenderer>(true);
    ShowTrail(false);
}

void Cube::ShowTrail(bool show) {
    eng::TrailRenderer* trail = _trailRenderer.get();
    if (!trail) return;
    // A trail on the cube's own object is switched on its component, not by hiding the cube.
    if (&trail->gameObject() == &gameObject()) {
        trail->SetEnabled(show);
    } else {
        trail->gameObject().SetActive(show);
    }
    // Drops points left from an earlier flight, which would otherwise be joined to the new
    // position.
    if (show) trail->Clear();
}

bool Cube::TrailShown() const {
    const eng::TrailRenderer* trail = _trailRenderer.get();
    return trail && trail->isActiveAndEnabled();
}

void Cube::OnSpawned(eng::IMemoryPool* from) {
    pool = from;
    home.Remember(transform());
    isCubePlay = true;
}

void Cube::OnDespawned() {
    home.Return(transform());
    pool = nullptr;
}

// Undoes what holding, flight and hopping changed, so the next use from the pool starts clean.
void Cube::Dispose() {
    if (eng::Rigidbody* body = _rigidbody.get()) {
        // A held cube is kinematic, so this is switched off before the velocities are cleared.
        body->isKinematic = false;
        body->SetVelocity(eng::Vector3::zero());
        body->SetAngularVelocity(eng::Vector3::zero());
    }
    transform().SetPositionAndRotation(eng::Vector3::zero(), eng::Quaternion::identity());
    if (eng::Collider* c = _collider.get()) c->material = PhysicMaterial_Std;
    ShowTrail(false);
    isCubePlay = false;
    // A cube disposed in mid-flight is still watching updates; without this, Do would go on
    // running for a cube out of play.
    if (handle) Unobserve(handle);
    // Hand-placed cubes have this flag cleared by CubeManager::Start and belong to no pool, so
    // they are destroyed instead.
    if (isCubeFromFabrika) {
        if (eng::IMemoryPool* p = pool) p->Despawn(this);
    } else {
        scene().world().Destroy(&gameObject());
    }
}

void Cube::ShowSize(float dur) {
    // Starts at half size and grows to full size over dur.
    transform().SetLocalScale(eng::Vector3::one() * 0.5f);
    eng::DOScale(&transform(), 1.0f, dur);
}

void Cube::InHold(eng::Transform* parent) {
    // Kinematic while held, so that physics does not pull the cube off its parent.
    if (eng::Rigidbody* body = _rigidbody.get()) body->isKinematic = true;
    eng::Transform& t = transform();
    t.SetParent(parent, false);
    t.SetLocalPosition(eng::Vector3::zero());
    t.SetLocalRotation(eng::Quaternion::identity());
    isCubePlay = false;
}

void Cube::GoForward() {
    eng::Transform& t = transform();
    // Keeps the world pose on leaving the parent, so the forward direction used below is the one
    // the cube was held in.
    t.SetParent(nullptr, true);
    if (eng::Collider* c = _collider.get()) c->material = PhysicMaterial_Ice;
    if (eng::Rigidbody* body = _rigidbody.get()) {
        body->isKinematic = false;
        body->SetVelocity(t.forward() * SPEED_GoForward);
    }
    ShowTrail(true);
    isCubePlay = true;
    // The body already has its launch speed here, so Do does not take the start for a stop.
    Observe(handle, sceneState->OnUpdate());
}

void Cube::Do(float) {
    eng::Rigidbody* body = _rigidbody.get();
    if (!body || !(body->velocity() == eng::Vector3::zero())) return;
    // Ends the watch before reporting, so each launch reports at most one stop.
    Unobserve(handle);
    cubeManager->CubeStop(this);
}

void Cube::OnCollisionEnter(const eng::Collision& collision) {
    eng::GameObject* other = collision.gameObject.get();
    if (!other || other->layer() != kCubeFieldLayer) return;
    if (eng::Collider* c = _collider.get()) c->material = PhysicMaterial_Std;
    ShowTrail(false);
    // Comes last because the manager may dispose this cube during the call.
    cubeManager->CubeToGameElement(this, other);
}

void Cube::Jump() {
    const eng::Vector3 pos = transform().position();
    eng::Vector3 target = figurManager->FindByFigur(pos, levelCube);
    // A figure of the same level is preferred; another cube of that level is the second choice.
    // With neither, the target stays the zero vector and the hop leans towards the world origin.
    if (target == eng::Vector3::zero()) target = cubeManager->FindByFriendCube(this);
    const eng::Vector3 d = eng::Vector3(target.x - pos.x, 0, target.z - pos.z).normalized();
    eng::Rigidbody* body = _rigidbody.get();
    if (!body) return;
    // The sideways part has length 1 at most. From (0, 0, 0) to a target at (3, 1, 4) the change
    // is (0.6, 7, 0.8).
    body->AddForce(d + eng::Vector3::up() * SPEED_GoJump, eng::ForceMode::VelocityChange);
    const float x = Rand::Float(-5, 5);
    const float y = Rand::Float(-5, 5);
    const float z = Rand::Float(-5, 5);
    body->SetAngularVelocity({x, y, z});
}

void Cube::SetLevelCube(int32_t newLevelCube) {
    // Disposal leaves levelCube and the material alone, so a reused cube asked for the same level
    // needs no change.
    if (newLevelCube == levelCube) return;
    levelCube = newLevelCube;
    const auto& levels = cubeManager->cubeConfig().LevelMaterialS;
    eng::MeshRenderer* r = _meshRenderer.get();
    // A level without a material keeps the one the cube has.
    if (r && newLevelCube >= 0 && static_cast<size_t>(newLevelCube) < levels.size())
        r->SetSharedMaterial(levels[static_cast<size_t>(newLevelCube)].ptr());
}

} // namespace Groundwork
