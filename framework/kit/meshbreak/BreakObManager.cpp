/*
 * Breaks an object's mesh into pieces cut out by boxes and spawned through a factory, at once or
 * spread over frames. A whole-object break lays a grid over the mesh bounds; a point break visits
 * boxes around the hit and, if the object is to stay, rebuilds its mesh from what the boxes left.
 * The spread form parks its pieces as they are built and shows them together once the building has
 * ended and the caller has asked to finish, in either order. The list of lazy handles tells which
 * spread breaks are still open.
 */
#include "framework/kit/meshbreak/BreakObManager.h"

#include "platform/app/Engine.h"
#include "platform/di/MemoryPool.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

#include <algorithm>
#include <cmath>

namespace Groundwork {

using eng::GameObject;
using eng::Vector3;

void BreakObFactory::InstallBindings(eng::Container& container) {
    eng::BindFactoryPool<AbstractBreakOb::Factory>(container, "", poolSize, PrefabBreakOb, &transform());
}

void HandleLazyBreakOb::Init(IBreakObTarget* target, GameObject* go) {
    // Two flags must meet before the end step acts: isLazyActiv turns false when the caller asks
    // to finish, isAllMeshRedy turns true when the building ends. isMeshStand says whether a
    // rebuilt remainder is waiting in the handle.
    isLazyActiv = true;
    isAllMeshRedy = false;
    isMeshStand = false;
    ListBreakOb.clear();
    breakObTarget = target;
    GOB = go;
}

void SetMeshFrom(eng::Mesh& mesh, const ParamMeshBreakOb& param) {
    // Clearing first drops the old triangles, which could otherwise index past the end of a
    // shorter new vertex list. Normals and bounds depend on the new data, so they are recalculated
    // after it is set.
    mesh.Clear();
    if (param.newVertices) mesh.SetVertices(*param.newVertices);
    if (param.newTriangles) mesh.SetTriangles(*param.newTriangles);
    if (param.newSubMesh) mesh.SetSubMeshes(*param.newSubMesh);
    if (param.newUV1) mesh.SetUVs(0, *param.newUV1);
    mesh.RecalculateNormals();
    mesh.RecalculateBounds();
    mesh.Optimize();
}

namespace {

// The object's local scale times its parent's, per axis.
Vector3 ScaleWithParent(const eng::Transform& t) {
    // Only the direct parent counts, not objects further up. A local x scale of 2 under a parent
    // with 3 gives 6.
    const Vector3 parent = t.parent() ? t.parent()->localScale() : Vector3::one();
    return Vector3::Scale(t.localScale(), parent);
}

// The box edge in mesh units: the world edge over the x scale of the object and its parent.
float MeshUnits(float lengthPowerBox, const eng::Transform& t) {
    // An edge of 3 on a combined x scale of 6 is 0.5 in mesh units. The same length then serves
    // all three axes.
    return lengthPowerBox / ScaleWithParent(t).x;
}

// Cells along each axis of a whole-object break: all three from the x extent.
int GridCells(float sizeX, float L) {
    const double cells = std::ceil(static_cast<double>(sizeX) / static_cast<double>(L));
    // The negated test also catches NaN. A mesh with no x extent gets 0 cells.
    if (!(cells > 0)) return 0;
    // The cap is applied while the value is still a double, because casting one too large for an
    // int is undefined.
    return static_cast<int>(std::min<double>(cells, BreakObManager::kMaxGridCells));
}

void SetBackWallsToNot(GameObject& GOB) {
    // This looks for the concrete BreakObTarget, so an object whose target is another
    // implementation of the interface is left unchanged.
    if (auto* target = GOB.GetComponent<BreakObTarget>()) {
        target->typeBackWallOskol = TypeBackWall::not_;
        target->typeBackWallStand = TypeBackWall::not_;
    }
}

SharedArray<eng::MaterialPtr> MaterialsOf(const GameObject& GOB) {
    auto* renderer = GOB.GetComponent<eng::Renderer>();
    return std::make_shared<std::vector<eng::MaterialPtr>>(renderer ? renderer->sharedMaterials()
                                                                    : std::vector<eng::MaterialPtr>{});
}

// What a whole-object break needs of the object: its grid over the mesh's local bounds.
struct Grid {
    eng::MeshFilter* filter = nullptr;
    SharedArray<eng::MaterialPtr> materials;
    eng::Bounds b;
    int PoX = 0, PoY = 0, PoZ = 0;
    float ShagX = 0, ShagY = 0, ShagZ = 0;

    // False means the break cannot run, and the callers then cut nothing. True with zero cells is
    // different: the loops make no pass, but the caller still goes on to its closing steps,
    // including the destruction of the object.
    bool SetUp(IBreakObTarget& target, GameObject& GOB) {
        filter = GOB.GetComponent<eng::MeshFilter>();
        if (!filter || !GOB.GetComponent<eng::Renderer>()) return false;
        const float L = MeshUnits(target.LENGTH_POWER_BOX(), GOB.transform());
        // A zero scale makes the edge infinite or NaN and a negative one makes it negative; all of
        // these stop here.
        if (!(L > 0) || !std::isfinite(L)) return false;
        materials = MaterialsOf(GOB);
        b = filter->mesh()->bounds();
        // The count is shared but the steps are not: bounds of 4 x 2 x 1 with L = 1 give 4 cells
        // per axis, with steps of 1, 0.5 and 0.25.
        PoX = PoY = PoZ = GridCells(b.size().x, L);
        if (PoX == 0) return true;
        ShagX = b.size().x / static_cast<float>(PoX);
        ShagY = b.size().y / static_cast<float>(PoY);
        ShagZ = b.size().z / static_cast<float>(PoZ);
        return true;
    }
    Vector3 Min(int x, int y, int z) const {
        return b.min() + Vector3(ShagX * static_cast<float>(x), ShagY * static_cast<float>(y),
                                 ShagZ * static_cast<float>(z));
    }
    // A cell's upper corner is computed as the lower corner of its diagonal neighbour, so
    // adjoining cells leave no gap between them.
    Vector3 Max(int x, int y, int z) const { return Min(x + 1, y + 1, z + 1); }
};

} // namespace

// ---- box orders ----

std::vector<BoxStep> BreakObManager::DiamondOrder(int N) {
    // Lists each step with |dx| + |dy| + |dz| < N once, the centre first. N = 1 gives the centre
    // alone, N = 2 adds its six face neighbours for 7 boxes, and N = 0 gives none.
    std::vector<BoxStep> out;
    auto CreatBox = [&](int dx, int dy, int dz) { out.push_back({dx, dy, dz}); };
    auto PoZ = [&](int dx, int dy, int countZ) {
        // Counting starts at 1 because the caller has already listed the box at k = 0, or for dx =
        // dy = 0 the centre; starting at 0 would list it twice.
        for (int k = 1; k < countZ; ++k) {
            CreatBox(dx, dy, k);
            CreatBox(dx, dy, -k);
        }
    };
    auto PoY = [&](int dx, int countY) {
        for (int j = 0; j < countY; ++j) {
            // The reach in z shrinks by one for each step taken in y, as countY already shrank for
            // each step in x; that makes the diamond.
            const int countZ = countY - j;
            if (j == 0) {
                PoZ(dx, 0, countZ);
            } else {
                CreatBox(dx, j, 0);
                CreatBox(dx, -j, 0);
                PoZ(dx, j, countZ);
                PoZ(dx, -j, countZ);
            }
        }
    };
    for (int i = 0; i < N; ++i) {
        const int countY = N - i;
        if (i == 0) {
            CreatBox(0, 0, 0);
            PoY(0, countY);
        } else {
            CreatBox(i, 0, 0);
            CreatBox(-i, 0, 0);
            PoY(i, countY);
            PoY(-i, countY);
        }
    }
    return out;
}

std::vector<BoxStep> BreakObManager_ZY::SlabOrder(int N) {
    std::vector<BoxStep> out;
    auto CreatBox = [&](int dx, int dy, int dz) { out.push_back({dx, dy, dz}); };
    // The same nesting as the diamond, with y and z running their full reach.
    auto PoZ = [&](int dx, int dy) {
        for (int k = 1; k < countBoxBoom_Z; ++k) {
            CreatBox(dx, dy, k);
            CreatBox(dx, dy, -k);
        }
    };
    auto PoY = [&](int dx) {
        for (int j = 0; j < countBoxBoom_Y; ++j) {
            if (j == 0) {
                PoZ(dx, 0);
            } else {
                CreatBox(dx, j, 0);
                CreatBox(dx, -j, 0);
                PoZ(dx, j);
                PoZ(dx, -j);
            }
        }
    };
    // N sets only the reach in x: N = 2 gives slices at dx 0, 1 and -1, each with the same spread
    // in y and z.
    for (int i = 0; i < N; ++i) {
        if (i == 0) {
            CreatBox(0, 0, 0);
            PoY(0);
        } else {
            CreatBox(i, 0, 0);
            CreatBox(-i, 0, 0);
            PoY(i);
            PoY(-i);
        }
    }
    return out;
}

const std::vector<BoxStep>& BreakObManager::CachedOrder(int N) {
    // Clamping bounds both the length of a list and the number of cached lists; a negative count
    // becomes 0 and gives an empty list. The frame-spread routine walks the returned list across
    // frames, so cached entries must not be erased or moved while one runs.
    N = std::clamp(N, 0, kMaxCountPowerBox);
    auto it = orders.find(N);
    if (it == orders.end()) it = orders.emplace(N, BoxOrder(N)).first;
    return it->second;
}

// ---- shared steps ----

BreakObManager::BreakObManager() { handlesLazy.reserve(10); }

Vector3 BreakObManager::PosLocBoom(const GameObject& GOB, Vector3 posMirBoom) {
    const eng::Transform& t = GOB.transform();
    Vector3 d = posMirBoom - t.position();
    const Vector3 e = t.eulerAngles();
    d = eng::Quaternion::Euler(-e.x, 0, 0) * d;
    // The object's y angle turns the point about the z axis.
    d = eng::Quaternion::Euler(0, 0, -e.y) * d;
    // The scale is divided out last, which puts the point in the same mesh units as the box edge:
    // 3 units along x at a combined scale of 6 become 0.5.
    const Vector3 s = ScaleWithParent(t);
    return Vector3(d.x / s.x, d.y / s.y, d.z / s.z);
}

// The state of one point break, carried from box to box. A spread break keeps it across frames, so
// the object is held by a Ref that reads null once it is destroyed, and mesh() must be checked
// after each wait.
struct BreakObManager::Local {
    eng::Ref<GameObject> GOB;
    IBreakObTarget* breakObTarget = nullptr;
    eng::MeshFilter* filter = nullptr;
    SharedArray<eng::MaterialPtr> materials;
    Vector3 _Scale;
    float lengthPowerBox = 0;
    float DLINA_BLOKA_half = 0;
    Vector3 posLocBoom;
    // Handed to the slicer with every box and then to SelectAllBut, which builds the remainder
    // from the other vertices.
    std::vector<int32_t> Buf_ListAllVerticesOld;
    // Set once a piece has really been spawned; without one the object keeps its mesh.
    bool isOblomok = false;

    // The object's own mesh, read afresh for every box; null once the object is gone.
    eng::Mesh* mesh() const { return GOB ? filter->mesh() : nullptr; }
};

bool BreakObManager::SetUpLocal(Local& local, IBreakObTarget* breakObTarget, GameObject* GOB,
                                Vector3 posMirBoom) {
    local.GOB = GOB;
    local.breakObTarget = breakObTarget;
    local.filter = GOB->GetComponent<eng::MeshFilter>();
    if (!local.filter || !GOB->GetComponent<eng::Renderer>()) return false;
    local.materials = MaterialsOf(*GOB);
    local._Scale = ScaleWithParent(GOB->transform());
    local.lengthPowerBox = MeshUnits(breakObTarget->LENGTH_POWER_BOX(), GOB->transform());
    local.DLINA_BLOKA_half = local.lengthPowerBox * 0.5f;
    local.posLocBoom = PosLocBoom(*GOB, posMirBoom);
    // The result guards the box centres, which are multiples of this edge. On false the callers
    // neither cut nor destroy the object.
    return std::isfinite(local.lengthPowerBox) && local.lengthPowerBox > 0;
}

AbstractBreakOb* BreakObManager::Spawn(const ParamMeshBreakOb& piece, const GameObject& GOB, Vector3 scale,
                                       const SharedArray<eng::MaterialPtr>& materials) {
    // Null comes back when there is no factory or it yields nothing, so callers test the result. A
    // piece returned here is loaded but not placed: the caller must show it or park it.
    if (!breakObFactory) return nullptr;
    const eng::Transform& t = GOB.transform();
    AbstractBreakOb* ob =
        breakObFactory->Create(ParamBreakObFactory(piece, t.position(), t.rotation(), scale, materials));
    if (ob) ListActivBreakOb.insert(ob);
    return ob;
}

AbstractBreakOb* BreakObManager::CreatBox(Local& local, Vector3 cen) {
    eng::Mesh* mesh = local.mesh();
    // Null has three causes: the object is gone, the box holds nothing, or no piece could be
    // spawned. Callers treat them alike and go on with the next box.
    if (!mesh) return nullptr;
    const float h = local.DLINA_BLOKA_half;
    // With a half edge of 0.25, a centre at (1, 0, 0) selects from (0.75, -0.25, -0.25) to (1.25,
    // 0.25, 0.25).
    VerticesOldNew selection =
        slicer.Select(*mesh, cen - Vector3(h, h, h), cen + Vector3(h, h, h), &local.Buf_ListAllVerticesOld);
    if (selection.empty()) return nullptr;
    const IBreakObTarget& target = *local.breakObTarget;
    const ParamMeshBreakOb piece = slicer.CreatMesh(*mesh, selection, Razrezaem::random_3_7,
                                                    target.TYPE_BACK_WALL_OSKOL(), true, target.WIDTH_WALL());
    AbstractBreakOb* ob = Spawn(piece, *local.GOB, local._Scale, local.materials);
    if (ob) local.isOblomok = true;
    return ob;
}

ParamMeshBreakOb BreakObManager::BuildStand(Local& local) {
    // Needs a living object, since the mesh is dereferenced unchecked, and must follow the last
    // CreatBox, when the buffer covers all the boxes.
    eng::Mesh& mesh = *local.mesh();
    VerticesOldNew selection = slicer.SelectAllBut(mesh, local.Buf_ListAllVerticesOld);
    const IBreakObTarget& target = *local.breakObTarget;
    return slicer.CreatMesh(mesh, selection, Razrezaem::random_3_7, target.TYPE_BACK_WALL_STAND(), false,
                            target.WIDTH_WALL());
}

// ---- immediate breaks ----

void BreakObManager::BreakObject(GameObject* GOB, Vector3 posMirBoom) {
    // A null object, or one without a target component, is ignored. The hit point matters only to
    // a point break.
    if (!GOB) return;
    IBreakObTarget* target = GOB->GetComponent<IBreakObTarget>();
    if (!target) return;
    switch (target->TYPE_BREAK_OB()) {
    case TypeBreakOb::all:
        BreakObject(target, GOB);
        break;
    case TypeBreakOb::part:
        BreakObjectPoint(target, GOB, posMirBoom);
        break;
    }
}

void BreakObManager::BreakObject(IBreakObTarget* breakObTarget, GameObject* GOB) {
    Grid grid;
    // A failed set-up leaves the object standing even if it is marked for deletion.
    if (!grid.SetUp(*breakObTarget, *GOB)) return;
    const Vector3 ownScale = GOB->transform().localScale();
    for (int x = 0; x < grid.PoX; ++x)
        for (int y = 0; y < grid.PoY; ++y)
            for (int z = 0; z < grid.PoZ; ++z) {
                eng::Mesh& mesh = *grid.filter->mesh();
                VerticesOldNew selection = slicer.Select(mesh, grid.Min(x, y, z), grid.Max(x, y, z));
                if (selection.empty()) continue;
                const ParamMeshBreakOb piece = slicer.CreatMesh(mesh, selection, Razrezaem::random_3_7,
                                                                breakObTarget->TYPE_BACK_WALL_OSKOL(), true,
                                                                breakObTarget->WIDTH_WALL());
                if (AbstractBreakOb* ob = Spawn(piece, *GOB, ownScale, grid.materials)) ob->ShowOnScane();
            }
    // Destruction comes last because every cell reads the object's mesh and each piece takes its
    // pose.
    if (breakObTarget->IS_NEED_DEL_OB()) GOB->scene().world().Destroy(GOB);
}

void BreakObManager::BreakObjectPoint(IBreakObTarget* breakObTarget, GameObject* GOB, Vector3 posMirBoom) {
    Local local;
    if (!SetUpLocal(local, breakObTarget, GOB, posMirBoom)) return;
    const float L = local.lengthPowerBox;
    const Vector3 c = local.posLocBoom;
    for (const BoxStep& step : CachedOrder(breakObTarget->COUNT_POWER_BOX())) {
        // Steps count whole box edges: with L = 0.5, step (1, 0, -1) shifts the centre by (0.5, 0,
        // -0.5).
        const Vector3 cen(c.x + static_cast<float>(step.dx) * L, c.y + static_cast<float>(step.dy) * L,
                          c.z + static_cast<float>(step.dz) * L);
        if (AbstractBreakOb* ob = CreatBox(local, cen)) ob->ShowOnScane();
    }
    // An object about to go needs no remainder, so the rebuild is skipped.
    if (breakObTarget->IS_NEED_DEL_OB()) {
        GOB->scene().world().Destroy(GOB);
        return;
    }
    if (!local.isOblomok) return;
    // The remainder is built completely before SetMeshFrom clears the mesh it is read from.
    const ParamMeshBreakOb stand = BuildStand(local);
    SetMeshFrom(*local.mesh(), stand);
    SetBackWallsToNot(*GOB);
    OnStandRebuilt(*GOB);
}

void BreakObManager_ZY::OnStandRebuilt(GameObject& GOB) {
    // Reached after an immediate point break that spawned at least one piece and kept its object.
    // The layer changes even when there is no collider.
    if (auto* collider = GOB.GetComponent<eng::Collider>()) collider->isTrigger = false;
    GOB.SetLayer(eng::Physics::kLooseBodiesLayer);
}

// ---- frame-spread breaks ----

HandleLazyBreakObPtr BreakObManager::BreakObject_LazyStart(GameObject* GOB, Vector3 posMirBoom) {
    if (!GOB) return nullptr;
    IBreakObTarget* target = GOB->GetComponent<IBreakObTarget>();
    if (!target) return nullptr;
    auto handle = std::make_shared<HandleLazyBreakOb>();
    handle->Init(target, GOB);
    // The handle must be listed before the routine starts: the end step ignores unlisted handles,
    // so a build that finished first would never show its pieces.
    handlesLazy.push_back(handle);
    // With several base classes the plain address depends on which base it is taken from, so the
    // Component base is fixed before the type is lost.
    const void* owner = static_cast<eng::Component*>(this);
    switch (target->TYPE_BREAK_OB()) {
    case TypeBreakOb::all:
        eng::Engine::Current().StartRoutine(BreakObject_Lazy(handle, target, GOB), owner);
        break;
    case TypeBreakOb::part:
        eng::Engine::Current().StartRoutine(BreakObjectPoint_Lazy(handle, target, GOB, posMirBoom), owner);
        break;
    }
    return handle;
}

bool BreakObManager::InLazy(const HandleLazyBreakOb* handle) const {
    return std::any_of(handlesLazy.begin(), handlesLazy.end(),
                       [handle](const HandleLazyBreakObPtr& h) { return h.get() == handle; });
}

void BreakObManager::BreakObject_LazyFinish(const HandleLazyBreakObPtr& handleLazyBreakOb) {
    // A handle that has already finished is no longer listed, so asking again does nothing.
    if (!handleLazyBreakOb || !InLazy(handleLazyBreakOb.get())) return;
    // This also stops the routine from waiting again, so once resumed it builds the rest in one
    // go. If building is still under way, the call below returns at once and the routine makes it
    // again at its end.
    handleLazyBreakOb->isLazyActiv = false;
    BreakObjectPoint_Lazy_END(handleLazyBreakOb);
}

// The handle is taken by value so that the coroutine holds its own share of it across frames; a
// reference could dangle after the first wait.
eng::Routine BreakObManager::BreakObject_Lazy(HandleLazyBreakObPtr handle, IBreakObTarget* breakObTarget,
                                              GameObject* GOB) {
    Grid grid;
    if (grid.SetUp(*breakObTarget, *GOB)) {
        // The object may be destroyed during a wait. The loop conditions test this Ref before each
        // cell, which keeps the raw target and filter pointers from being used afterwards.
        const eng::Ref<GameObject> alive(GOB);
        const Vector3 ownScale = GOB->transform().localScale();
        int BallWait = 0;
        for (int x = 0; x < grid.PoX && alive; ++x)
            for (int y = 0; y < grid.PoY && alive; ++y)
                for (int z = 0; z < grid.PoZ && alive; ++z) {
                    eng::Mesh& mesh = *grid.filter->mesh();
                    VerticesOldNew selection = slicer.Select(mesh, grid.Min(x, y, z), grid.Max(x, y, z));
                    if (selection.empty()) {
                        BallWait += kCostEmpty; // empty cells never make the whole-object routine wait
                        continue;
                    }
                    const ParamMeshBreakOb piece = slicer.CreatMesh(mesh, selection, Razrezaem::random_3_7,
                                                                    breakObTarget->TYPE_BACK_WALL_OSKOL(),
                                                                    true, breakObTarget->WIDTH_WALL());
                    if (AbstractBreakOb* ob = Spawn(piece, *GOB, ownScale, grid.materials)) {
                        ob->LazyStart();
                        handle->ListBreakOb.push_back(ob);
                    }
                    BallWait += kCostPiece;
                    // Work is counted in cost points, and reaching the budget gives up the rest of
                    // the frame. After a finish request the wait is skipped.
                    if (BallWait >= kBudget && handle->isLazyActiv) {
                        BallWait = 0;
                        co_await eng::NextFrame{};
                    }
                }
    }
    // Set even when the set-up failed or the object vanished, so that the handle can still finish
    // and leave the list.
    handle->isAllMeshRedy = true;
    BreakObjectPoint_Lazy_END(handle);
}

eng::Routine BreakObManager::BreakObjectPoint_Lazy(HandleLazyBreakObPtr handle, IBreakObTarget* breakObTarget,
                                                   GameObject* GOB, Vector3 posMirBoom) {
    Local local;
    if (SetUpLocal(local, breakObTarget, GOB, posMirBoom)) {
        const float L = local.lengthPowerBox;
        const Vector3 c = local.posLocBoom;
        int BallWait = 0;
        for (const BoxStep& step : CachedOrder(breakObTarget->COUNT_POWER_BOX())) {
            // An object destroyed while its break is built ends the building.
            if (!local.GOB) break;
            const Vector3 cen(c.x + static_cast<float>(step.dx) * L, c.y + static_cast<float>(step.dy) * L,
                              c.z + static_cast<float>(step.dz) * L);
            if (AbstractBreakOb* ob = CreatBox(local, cen)) {
                ob->LazyStart();
                handle->ListBreakOb.push_back(ob);
                BallWait += kCostPiece;
            } else {
                BallWait += kCostEmpty;
            }
            // Tested after empty boxes too, so a long run of misses also yields to the next frame.
            if (BallWait >= kBudget && handle->isLazyActiv) {
                BallWait = 0;
                co_await eng::NextFrame{};
            }
        }
        // The object is tested first because the raw target pointer is good only while the object
        // lives.
        if (local.GOB && !breakObTarget->IS_NEED_DEL_OB() && local.isOblomok) {
            // The remainder is only stored here; the object keeps its full mesh until the end
            // step, when the parked pieces appear as well.
            handle->paramMeshBreakOb_stand = BuildStand(local);
            handle->isMeshStand = true;
        }
    }
    handle->isAllMeshRedy = true;
    BreakObjectPoint_Lazy_END(handle);
}

void BreakObManager::BreakObjectPoint_Lazy_END(const HandleLazyBreakObPtr& handle) {
    // Called both by the finish request and by the end of the building. The earlier call finds one
    // flag not yet set and returns; the later one does the work.
    if (!handle || !InLazy(handle.get()) || !handle->isAllMeshRedy || handle->isLazyActiv) return;
    for (AbstractBreakOb* ob : handle->ListBreakOb)
        if (ob->isOut()) ob->LazyFinish_ShowOnScane();
    // The object may be gone by now; its pieces are still shown, and only the steps on the object
    // itself fall away.
    GameObject* GOB = handle->GOB.get();
    IBreakObTarget* target = handle->breakObTarget.get();
    if (GOB && target) {
        if (target->IS_NEED_DEL_OB()) {
            GOB->scene().world().Destroy(GOB);
        } else if (handle->isMeshStand) {
            if (auto* filter = GOB->GetComponent<eng::MeshFilter>())
                SetMeshFrom(*filter->mesh(), handle->paramMeshBreakOb_stand);
            SetBackWallsToNot(*GOB);
        }
    }
    // handle may be an element of handlesLazy itself: compare by the object it points to.
    const HandleLazyBreakOb* done = handle.get();
    // Removing the handle closes the break: InLazy is false for it from here on.
    handlesLazy.erase(std::remove_if(handlesLazy.begin(), handlesLazy.end(),
                                     [done](const HandleLazyBreakObPtr& h) { return h.get() == done; }),
                      handlesLazy.end());
}

} // namespace Groundwork
