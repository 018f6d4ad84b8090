#pragma once
// The break services: break an object apart at run time, at once or spread over frames, into pooled
// physical pieces. A scene binds one of BreakObManager (a diamond of boxes around the impact) and
// BreakObManager_ZY (a slab through the object), both as IBreakObManager.
#include "framework/core/AbstractBehaviour.h"
#include "framework/kit/meshbreak/AbstractBreakOb.h"
#include "framework/kit/meshbreak/BreakObTarget.h"
#include "framework/kit/meshbreak/MeshSlicer.h"
#include "platform/di/Container.h"
#include "platform/routine/Routine.h"
#include "platform/scene/Prefab.h"
#include "platform/scene/Ref.h"

#include <map>
#include <memory>
#include <unordered_set>
#include <vector>

namespace eng {
class Mesh;
}

namespace Groundwork {

// Binds AbstractBreakOb::Factory, backed by a pool of poolSize instances of PrefabBreakOb placed
// under this object. The pool grows on demand.
class BreakObFactory : public eng::Installer {
public:
    int poolSize = 100;
    eng::Prefab PrefabBreakOb;

    void Fields(eng::FieldVisitor& f) override {
        f("poolSize", poolSize);
        f("PrefabBreakOb", PrefabBreakOb);
    }
    void InstallBindings(eng::Container& container) override;
};

// A frame-spread break, shared by the service and its caller.
class HandleLazyBreakOb {
public:
    // Set until the finish is requested; while set, the building routine pauses on its budget.
    bool isLazyActiv = false;
    // Set when every piece (and the stand) is built.
    bool isAllMeshRedy = false;
    // Null once the target is gone.
    eng::Ref<IBreakObTarget> breakObTarget;
    // The pieces spawned for this break, in spawn order.
    std::vector<AbstractBreakOb*> ListBreakOb;
    // The stand, built by a local break that leaves the object in place.
    ParamMeshBreakOb paramMeshBreakOb_stand;
    bool isMeshStand = false;
    // Null once the object is gone.
    eng::Ref<eng::GameObject> GOB;

    void Init(IBreakObTarget* breakObTarget, eng::GameObject* GOB);
};

using HandleLazyBreakObPtr = std::shared_ptr<HandleLazyBreakOb>;

class IBreakObManager {
public:
    virtual ~IBreakObManager() = default;
    // Breaks GOB at once; posMirBoom is the world point of impact (local breaks only). An object
    // without an IBreakObTarget is left alone.
    virtual void BreakObject(eng::GameObject* GOB, eng::Vector3 posMirBoom) = 0;
    // Starts the same break spread over frames, its pieces parked out of sight; null for an object
    // without an IBreakObTarget. The first frame's work is done when it returns.
    virtual HandleLazyBreakObPtr BreakObject_LazyStart(eng::GameObject* GOB, eng::Vector3 posMirBoom) = 0;
    // Lets a frame-spread break show its pieces; an unknown or completed handle is ignored.
    virtual void BreakObject_LazyFinish(const HandleLazyBreakObPtr& handleLazyBreakOb) = 0;
};

// One box of a local break: its centre's offset from the impact, in boxes.
struct BoxStep {
    int32_t dx = 0, dy = 0, dz = 0;
    bool operator==(const BoxStep&) const = default;
};

class BreakObManager : public AbstractService<IBreakObManager>, public IBreakObManager {
public:
    using TypeBreakOb = Groundwork::TypeBreakOb;
    using TypeBackWall = Groundwork::TypeBackWall;
    using Razrezaem = Groundwork::Razrezaem;

    // Work units of the frame-spread budget: a box that yields a piece, an empty box, and the count
    // at which a building routine waits for the next frame.
    static constexpr int kCostPiece = 5;
    static constexpr int kCostEmpty = 1;
    static constexpr int kBudget = 21;
    // Beyond these a configuration would take minutes or gigabytes; larger values are clamped.
    static constexpr int kMaxCountPowerBox = 64;
    static constexpr int kMaxGridCells = 128;

    AbstractBreakOb::Factory* breakObFactory = nullptr;
    // Every piece this service spawned; nothing here reads or removes entries.
    std::unordered_set<AbstractBreakOb*> ListActivBreakOb;
    // Frame-spread breaks in progress.
    std::vector<HandleLazyBreakObPtr> handlesLazy;

    BreakObManager();
    void Inject(eng::Injector& in) override { in(breakObFactory); }

    void BreakObject(eng::GameObject* GOB, eng::Vector3 posMirBoom) override;
    HandleLazyBreakObPtr BreakObject_LazyStart(eng::GameObject* GOB, eng::Vector3 posMirBoom) override;
    void BreakObject_LazyFinish(const HandleLazyBreakObPtr& handleLazyBreakOb) override;

    // The whole-object break: a grid of equal cells over the mesh's bounds.
    void BreakObject(IBreakObTarget* breakObTarget, eng::GameObject* GOB);
    // The local break around posMirBoom.
    void BreakObjectPoint(IBreakObTarget* breakObTarget, eng::GameObject* GOB, eng::Vector3 posMirBoom);

    // The boxes of a local break with cluster size N, in visiting order: every offset with
    // |dx| + |dy| + |dz| <= N - 1 once (129 for N = 5).
    static std::vector<BoxStep> DiamondOrder(int N);
    // This service's order.
    virtual std::vector<BoxStep> BoxOrder(int N) const { return DiamondOrder(N); }

    // The impact point in the object's mesh space, as the local breaks find their cluster centre.
    static eng::Vector3 PosLocBoom(const eng::GameObject& GOB, eng::Vector3 posMirBoom);

    // Frame-spread breaks started and not yet completed.
    int CountLazy() const { return static_cast<int>(handlesLazy.size()); }

protected:
    // After an immediate local break rebuilt the stand.
    virtual void OnStandRebuilt(eng::GameObject&) {}

    eng::Routine BreakObject_Lazy(HandleLazyBreakObPtr handle, IBreakObTarget* breakObTarget,
                                  eng::GameObject* GOB);
    eng::Routine BreakObjectPoint_Lazy(HandleLazyBreakObPtr handle, IBreakObTarget* breakObTarget,
                                       eng::GameObject* GOB, eng::Vector3 posMirBoom);
    void BreakObjectPoint_Lazy_END(const HandleLazyBreakObPtr& handle);

private:
    struct Local;
    bool SetUpLocal(Local& local, IBreakObTarget* breakObTarget, eng::GameObject* GOB,
                    eng::Vector3 posMirBoom);
    // One box of a local break; the piece, or null when the box holds no vertex.
    AbstractBreakOb* CreatBox(Local& local, eng::Vector3 cen);
    AbstractBreakOb* Spawn(const ParamMeshBreakOb& piece, const eng::GameObject& GOB, eng::Vector3 scale,
                           const SharedArray<eng::MaterialPtr>& materials);
    ParamMeshBreakOb BuildStand(Local& local);
    const std::vector<BoxStep>& CachedOrder(int N);
    bool InLazy(const HandleLazyBreakOb* handle) const;

    MeshSlicer slicer;
    std::map<int, std::vector<BoxStep>> orders;
};

// Breaks out a slab: at most N - 1 boxes to each side along local x, and 19 to each side along y
// and z, which punches through a wall-like object. After an immediate break rebuilds the stand, the
// object's collider is made solid and the object joins the loose-bodies layer.
class BreakObManager_ZY : public BreakObManager {
public:
    using Razrezaem = Groundwork::Razrezaem;

    // How far the slab reaches along y and z, whatever the cluster size.
    static constexpr int countBoxBoom_Y = 20;
    static constexpr int countBoxBoom_Z = 20;

    // The slab's boxes in visiting order: (2N - 1) layers of 39 x 39 (13,689 for N = 5).
    static std::vector<BoxStep> SlabOrder(int N);
    std::vector<BoxStep> BoxOrder(int N) const override { return SlabOrder(N); }

protected:
    void OnStandRebuilt(eng::GameObject& GOB) override;
};

// Replaces mesh's contents with a piece or stand mesh, in the order the pieces use.
void SetMeshFrom(eng::Mesh& mesh, const ParamMeshBreakOb& param);

} // namespace Groundwork
