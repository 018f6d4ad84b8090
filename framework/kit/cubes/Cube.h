/*
 * Declares the cube that players of the kit's rules see as one body with a collider, mesh and
 * trail. It listens to scene updates only between a launch and the stop or disposal that ends it,
 * and passes hits and stops to the cube manager.
 */
#pragma once
// The concrete cube: held, launched on ice, resting, hopping after a merge.
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/render/Effects.h"
#include "platform/render/MeshRenderer.h"
#include "framework/kit/counters/FigurManager.h"
#include "framework/kit/cubes/ICubeManager.h"
#include "framework/states/ISceneState.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/scene/Ref.h"

namespace Groundwork {

class Cube : public AbstractCube, public IOnUpdate {
public:
    static constexpr float SPEED_GoForward = 15;
    // Upward part of the hop, applied as a velocity change and therefore independent of the body's
    // mass.
    static constexpr float SPEED_GoJump = 7;

    ICubeManager* cubeManager = nullptr;
    IFigurManager* figurManager = nullptr;
    ISceneState* sceneState = nullptr;
    // Awake fills these four references; a cube may lack any of these parts, so each use checks
    // for null.
    eng::Ref<eng::Rigidbody> _rigidbody;
    eng::Ref<eng::Collider> _collider;
    eng::Ref<eng::MeshRenderer> _meshRenderer;
    eng::Ref<eng::TrailRenderer> _trailRenderer;
    // The update subscription made by GoForward, given up in Do or Dispose.
    ObserverHandlePtr handle;
    // Worn from launch until the first hit on the cube field layer or disposal; then
    // PhysicMaterial_Std takes over.
    eng::PhysicMaterial PhysicMaterial_Ice;
    eng::PhysicMaterial PhysicMaterial_Std;

    void Fields(eng::FieldVisitor& f) override {
        f("PhysicMaterial_Ice", PhysicMaterial_Ice);
        f("PhysicMaterial_Std", PhysicMaterial_Std);
    }
    void Inject(eng::Injector& in) override {
        in(cubeManager);
        in(figurManager);
        in(sceneState);
    }
    void Awake() override;
    void OnCollisionEnter(const eng::Collision& collision) override;

    void OnDespawned() override;
    void OnSpawned(eng::IMemoryPool* pool) override;
    void Dispose() override;
    void ShowSize(float dur) override;
    void InHold(eng::Transform* parent) override;
    void GoForward() override;
    void Jump() override;
    void SetLevelCube(int32_t newLevelCube) override;

    // While launched: reports the stop once the body is still.
    void Do(float timeDelta) override;

    // Whether the flight trail shows.
    bool TrailShown() const;

private:
    void ShowTrail(bool show);
    PoolHome home;
};

} // namespace Groundwork
