#pragma once
// The mesh slicer: builds the mesh of one broken-off piece from a source mesh and a selection of its
// vertices. The piece holds every source triangle that touches the selection; corners outside it are
// pulled part of the way towards a selected neighbour, so the piece gets a ragged edge. Pure
// computation on arrays: the source mesh is only read.
#include "platform/io/Fields.h"
#include "platform/math/Vector.h"
#include "platform/render/Mesh.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Groundwork {

// How far an outside corner moves towards its inside partner.
enum class Razrezaem : int32_t {
    rovno_5 = 0,    // exactly halfway
    random_3_7 = 1, // its own random factor in [0.3, 0.7]
};

// What closes a piece at the back. `not` is a C++ operator word, so that value is `not_` here;
// files name it "not".
enum class TypeBackWall : int32_t {
    not_ = 0,  // front faces only
    thin = 10, // a back copy of every vertex in place, with reversed triangles
    fat = 20,  // a back copy moved in by the wall width, reversed triangles, side walls on the broken edge
};

template <class T>
using SharedArray = std::shared_ptr<std::vector<T>>;

// One piece's mesh. Copies share the arrays. Positions are in the source mesh's local space minus
// offsetCenter; a back wall doubles the vertices (front copies first).
struct ParamMeshBreakOb {
    SharedArray<eng::Vector3> newVertices;
    SharedArray<int32_t> newTriangles;
    SharedArray<eng::SubMeshDescriptor> newSubMesh;
    // The six extreme vertices: min x, min y, min z, max x, max y, max z (minus offsetCenter).
    SharedArray<eng::Vector3> verticesForCol;
    eng::Vector3 offsetCenter;
    SharedArray<eng::Vector2> newUV1;
};

// A vertex selection: source vertex index to piece vertex index. Piece indices are 0, 1, 2, ... in
// the order entries were added, and the map is walked in that order.
class VerticesOldNew {
public:
    int32_t size() const { return static_cast<int32_t>(keys.size()); }
    bool empty() const { return keys.empty(); }
    // Adds source index `old` with the next piece index unless it is there; returns its piece index.
    int32_t Add(int32_t old);
    // The piece index of `old`, or -1.
    int32_t Find(int32_t old) const;
    bool Contains(int32_t old) const { return Find(old) >= 0; }
    // Source indices in insertion order: entry k has piece index k.
    const std::vector<int32_t>& Keys() const { return keys; }

private:
    friend class MeshSlicer;
    std::vector<int32_t> keys;
    // Built on the first look-up; the slicer appends to keys directly and drops it.
    mutable std::unordered_map<int32_t, int32_t> index;
    mutable bool indexed = false;
};

// Every vertex whose x, y and z each lie in [OtDoMin, OtDoMax] (both ends inclusive), in index order.
VerticesOldNew Get_VerticesOldNew(const std::vector<eng::Vector3>& verticesOld, eng::Vector3 OtDoMin,
                                  eng::Vector3 OtDoMax);
// The same, also appending each taken source index to buf_ListAllVerticesOld (duplicates and all).
VerticesOldNew Get_VerticesOldNew(const std::vector<eng::Vector3>& verticesOld, eng::Vector3 OtDoMin,
                                  eng::Vector3 OtDoMax, std::vector<int32_t>& buf_ListAllVerticesOld);

// Builds pieces. It keeps working memory and a look-up index of the last source mesh between calls
// (rebuilt when the mesh or its version changes), so repeated cuts of one mesh cost in proportion to
// the piece, not to the whole mesh. Results are identical to cutting without the index.
class MeshSlicer {
public:
    MeshSlicer();
    ~MeshSlicer();
    MeshSlicer(const MeshSlicer&) = delete;
    MeshSlicer& operator=(const MeshSlicer&) = delete;

    // The piece of OldMesh around the selection, which is extended in place with the outside corners
    // the piece pulls in. widthWall is used by fat only. A mesh without UV channel 0 gets zero UVs;
    // triangles with an index outside the vertices are left out.
    ParamMeshBreakOb CreatMesh(const eng::Mesh& OldMesh, VerticesOldNew& VerticesOldNew, Razrezaem razrezaem,
                               TypeBackWall typeBackWall, bool isChangeCenter, float widthWall);

    // The same selection as Get_VerticesOldNew over mesh.vertices(), found through a grid of cells
    // the size of the box. Taken indices are appended to buf when it is given.
    VerticesOldNew Select(const eng::Mesh& mesh, eng::Vector3 OtDoMin, eng::Vector3 OtDoMax,
                          std::vector<int32_t>* buf = nullptr);
    // Every vertex of mesh whose index is not in taken, in index order.
    VerticesOldNew SelectAllBut(const eng::Mesh& mesh, const std::vector<int32_t>& taken);

private:
    struct Index;
    struct Scratch;
    Index& IndexFor(const eng::Mesh& mesh);
    std::unique_ptr<Index> index;
    std::unique_ptr<Scratch> scratch;
};

// A one-off cut with a slicer of its own.
ParamMeshBreakOb CreatMesh(const eng::Mesh& OldMesh, VerticesOldNew& VerticesOldNew, Razrezaem razrezaem,
                           TypeBackWall typeBackWall, bool isChangeCenter, float widthWall);

} // namespace Groundwork

ENG_ENUM_NAMES(Groundwork::Razrezaem, {"rovno_5", 0}, {"random_3_7", 1});
ENG_ENUM_NAMES(Groundwork::TypeBackWall, {"not", 0}, {"thin", 10}, {"fat", 20});
