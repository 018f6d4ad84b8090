#pragma once
// Broken-off pieces: their spawn parameters and the pooled base of both piece kinds.
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/meshbreak/MeshSlicer.h"
#include "framework/pools/Pooled.h"
#include "platform/di/MemoryPool.h"
#include "platform/math/Quaternion.h"
#include "platform/render/Material.h"

namespace Groundwork {

// What a piece needs to appear where it was cut from.
struct ParamBreakObFactory {
    ParamMeshBreakOb paramMeshBreakOb;
    // The broken object's world position and rotation.
    eng::Vector3 posOldOb;
    eng::Quaternion rotOldOb;
    // The scale the piece takes.
    eng::Vector3 scaleOldOb;
    // The broken object's renderer materials, one per submesh; shared by every piece of a break.
    SharedArray<eng::MaterialPtr> materials;

    ParamBreakObFactory() = default;
    ParamBreakObFactory(ParamMeshBreakOb paramMeshBreakOb_, eng::Vector3 posOldOb_, eng::Quaternion rotOldOb_,
                        eng::Vector3 scaleOldOb_, SharedArray<eng::MaterialPtr> materials_)
        : paramMeshBreakOb(std::move(paramMeshBreakOb_)), posOldOb(posOldOb_), rotOldOb(rotOldOb_),
          scaleOldOb(scaleOldOb_), materials(std::move(materials_)) {}
};

// Base of both piece kinds. A piece is in its pool (inactive, pool null) or out (active, pool set);
// it comes back only through Dispose. Nothing in the mesh-breaking module disposes of pieces.
class AbstractBreakOb : public AbstractBehaviour,
                        public eng::IPoolable<ParamBreakObFactory>,
                        public IDisposable {
public:
    // Hands out pieces, loaded with a spawn parameter, from the pool its installer binds it to.
    class Factory : public eng::PlaceholderFactory<AbstractBreakOb, ParamBreakObFactory> {};

    // Runs before the pool deactivates the object; forgets the pool.
    void OnDespawned() override = 0;
    // Runs after the pool activated the object: loads the piece's mesh, collider and pose. The
    // piece is not placed yet.
    void OnSpawned(ParamBreakObFactory paramBreakObFactory, eng::IMemoryPool* pool) override = 0;
    // Empties the piece and sends it back to its pool; does nothing while it is not out.
    void Dispose() override = 0;
    // Places the piece where it was cut from and lets it fall.
    virtual void ShowOnScane() = 0;
    // Parks the piece out of sight, frozen.
    virtual void LazyStart() = 0;
    // Places a parked piece where it was cut from and lets it fall.
    virtual void LazyFinish_ShowOnScane() = 0;

    bool isOut() const { return pool != nullptr; }

protected:
    void TakePool(eng::IMemoryPool* from) {
        pool = from;
        home.Remember(transform());
    }
    void ReleasePool() {
        home.Return(transform());
        pool = nullptr;
    }

    eng::IMemoryPool* pool = nullptr;

private:
    PoolHome home;
};

} // namespace Groundwork
