/*
 * Cuts a piece, or the remaining stand, out of a source mesh. A selection step picks source
 * vertices by box or by exclusion, and CreatMesh turns that selection into a new mesh: it collects
 * the touching triangles, adds their outside corners, pulls those corners towards the inside, and
 * can add back faces and side walls. A piece vertex's number is its position in the selection's
 * key list, and every later step relies on that. MeshSlicer keeps an index of its last source mesh
 * and reusable working memory, so successive cuts of one unchanged mesh avoid a full scan for
 * triangles.
 */
#include "framework/kit/meshbreak/MeshSlicer.h"

#include "framework/core/Rand.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Groundwork {

using eng::Vector2;
using eng::Vector3;

// ---- VerticesOldNew ----

int32_t VerticesOldNew::Find(int32_t old) const {
    // The look-up table is built on first use, because Select, SelectAllBut and CreatMesh write
    // keys directly and leave indexed false. If a key occurs twice, emplace keeps its first
    // position.
    if (!indexed) {
        index.clear();
        index.reserve(keys.size());
        for (size_t k = 0; k < keys.size(); ++k) index.emplace(keys[k], static_cast<int32_t>(k));
        indexed = true;
    }
    auto it = index.find(old);
    return it == index.end() ? -1 : it->second;
}

// Returns the existing position for a vertex already present, so keys gains no duplicate here.
// Find runs first and brings the table up to date, which is why a single emplace is enough
// afterwards.
int32_t VerticesOldNew::Add(int32_t old) {
    const int32_t found = Find(old);
    if (found >= 0) return found;
    const int32_t k = size();
    keys.push_back(old);
    index.emplace(old, k);
    return k;
}

// ---- selection ----

namespace {

// Both faces are inclusive, so a vertex lying exactly on the face shared by two adjacent boxes is
// inside both. A NaN coordinate fails the comparisons and is outside.
bool InBox(const Vector3& p, const Vector3& mn, const Vector3& mx) {
    return p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z;
}

// Plain scan over all vertices, giving keys in ascending order; taken is called once per selected
// vertex in that same order. Select must produce the same result through its grid.
template <class Taken>
VerticesOldNew SelectLinear(const std::vector<Vector3>& verticesOld, const Vector3& mn, const Vector3& mx,
                            Taken&& taken) {
    VerticesOldNew out;
    for (size_t i = 0; i < verticesOld.size(); ++i)
        if (InBox(verticesOld[i], mn, mx)) {
            out.Add(static_cast<int32_t>(i));
            taken(static_cast<int32_t>(i));
        }
    return out;
}

} // namespace

VerticesOldNew Get_VerticesOldNew(const std::vector<Vector3>& verticesOld, Vector3 OtDoMin, Vector3 OtDoMax) {
    return SelectLinear(verticesOld, OtDoMin, OtDoMax, [](int32_t) {});
}

// Appends to the buffer without clearing it, so one buffer can gather the vertices of several
// boxes; a vertex on a shared face then appears more than once.
VerticesOldNew Get_VerticesOldNew(const std::vector<Vector3>& verticesOld, Vector3 OtDoMin, Vector3 OtDoMax,
                                  std::vector<int32_t>& buf_ListAllVerticesOld) {
    return SelectLinear(verticesOld, OtDoMin, OtDoMax,
                        [&](int32_t i) { buf_ListAllVerticesOld.push_back(i); });
}

// ---- the slicer's index and working memory ----

namespace {

constexpr int32_t kCellRange = 1 << 20; // cell coordinates are clamped to [-2^20, 2^20)

// Floor of a coordinate divided by the cell size, clamped: monotone, so a vertex inside a box always
// lands in one of the cells the box's corners land in.
int64_t CellCoord(float q) {
    // The negated comparison also sends NaN to the lowest cell. Both limits are tested before the
    // cast because converting an out-of-range float to an integer is undefined.
    if (!(q >= -static_cast<float>(kCellRange))) return -kCellRange;
    if (!(q < static_cast<float>(kCellRange))) return kCellRange - 1;
    return static_cast<int64_t>(std::floor(q));
}

// Adding 2^20 turns a clamped coordinate into 0 .. 2^21 - 1, which fits 21 bits, so x, y and z
// occupy separate bit ranges and different cells cannot share a key. For z = -1 the low field is
// 1048575.
uint64_t CellKey(int64_t x, int64_t y, int64_t z) {
    return (static_cast<uint64_t>(x + kCellRange) << 42) | (static_cast<uint64_t>(y + kCellRange) << 21) |
           static_cast<uint64_t>(z + kCellRange);
}

// Rejects zero, negative, infinite and NaN sizes; a cell size has to pass this before anything is
// divided by it.
bool Positive(float c) { return c > 0 && std::isfinite(c); }

} // namespace

// What the slicer knows about its last source mesh: which triangles use each vertex, and a grid of
// the vertices for box look-ups.
struct MeshSlicer::Index {
    // These four values identify the mesh state the index was built from; IndexFor rebuilds when
    // one of them differs.
    uint32_t meshId = 0;
    uint64_t version = 0;
    size_t vertexCount = 0;
    size_t indexCount = 0;
    // Triangle numbers (start / 3) of each vertex, ascending: adjTri[adjStart[v] .. adjStart[v + 1]).
    std::vector<int32_t> adjStart;
    std::vector<int32_t> adjTri;
    // Vertices by cell: cellKeys sorted, cellVerts[cellStart[k] .. cellStart[k + 1]) ascending.
    bool hasGrid = false;
    // The cell size the grid was built with. Select must divide by this value, not by the current
    // box size, or its keys would not match the stored ones.
    Vector3 cell;
    std::vector<uint64_t> cellKeys;
    std::vector<int32_t> cellStart;
    std::vector<int32_t> cellVerts;

    // Builds the adjacency in two passes: count the triangles per vertex, turn the counts into
    // start positions, then fill. For triangles (0,1,2) and (2,1,3), adjStart becomes 0,1,3,5,6
    // and adjTri becomes 0, 0,1, 0,1, 1. Both passes must skip the same triangles, or the fill
    // would run past a vertex's range.
    void Build(const eng::Mesh& mesh) {
        meshId = mesh.id();
        version = mesh.version();
        const auto& pos = mesh.vertices();
        const auto& ids = mesh.triangles();
        vertexCount = pos.size();
        indexCount = ids.size();
        // The old grid refers to the previous vertices, so it is dropped here and rebuilt only
        // when Select next needs it.
        hasGrid = false;
        const size_t V = vertexCount;
        adjStart.assign(V + 1, 0);
        // A triangle naming a vertex that does not exist stays out of the adjacency, so CreatMesh
        // never reaches it and can index its arrays by corner without checking.
        auto valid = [&](size_t t) {
            for (size_t j = 0; j < 3; ++j)
                if (ids[t + j] < 0 || static_cast<size_t>(ids[t + j]) >= V) return false;
            return true;
        };
        // A triangle that names one vertex twice is listed once for it.
        auto repeated = [&](size_t t, size_t j) {
            return (j > 0 && ids[t + j] == ids[t]) || (j > 1 && ids[t + j] == ids[t + 1]);
        };
        // The bound t + 2 ignores an incomplete group of indexes at the end of the list.
        for (size_t t = 0; t + 2 < ids.size(); t += 3) {
            if (!valid(t)) continue;
            for (size_t j = 0; j < 3; ++j)
                if (!repeated(t, j)) ++adjStart[static_cast<size_t>(ids[t + j]) + 1];
        }
        // Counts were stored one place to the right, so this running sum leaves adjStart[v] at the
        // first entry of v and adjStart[V] at the total.
        for (size_t v = 0; v < V; ++v) adjStart[v + 1] += adjStart[v];
        adjTri.assign(static_cast<size_t>(adjStart[V]), 0);
        // A moving write position per vertex, copied so that adjStart itself stays intact.
        // Triangles are visited in order, which makes each vertex's list ascending.
        std::vector<int32_t> fill(adjStart.begin(), adjStart.end() - 1);
        for (size_t t = 0; t + 2 < ids.size(); t += 3) {
            if (!valid(t)) continue;
            for (size_t j = 0; j < 3; ++j)
                if (!repeated(t, j))
                    adjTri[static_cast<size_t>(fill[static_cast<size_t>(ids[t + j])]++)] =
                        static_cast<int32_t>(t / 3);
        }
    }

    // Replaces the grid with one for the given cell size, whose components must be positive and
    // finite.
    void BuildGrid(const std::vector<Vector3>& pos, const Vector3& cellSize) {
        cell = cellSize;
        hasGrid = true;
        std::vector<std::pair<uint64_t, int32_t>> keyed;
        keyed.reserve(pos.size());
        for (size_t i = 0; i < pos.size(); ++i) {
            const Vector3& p = pos[i];
            // A vertex with a NaN coordinate is never inside a box.
            if (std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) continue;
            keyed.emplace_back(
                CellKey(CellCoord(p.x / cell.x), CellCoord(p.y / cell.y), CellCoord(p.z / cell.z)),
                static_cast<int32_t>(i));
        }
        // Pairs sort by cell key first and vertex number second, which gives both the sorted keys
        // for binary search and the ascending vertices within a cell.
        std::sort(keyed.begin(), keyed.end());
        cellKeys.clear();
        cellStart.clear();
        cellVerts.resize(keyed.size());
        for (size_t i = 0; i < keyed.size(); ++i) {
            if (i == 0 || keyed[i].first != keyed[i - 1].first) {
                cellKeys.push_back(keyed[i].first);
                cellStart.push_back(static_cast<int32_t>(i));
            }
            cellVerts[i] = keyed[i].second;
        }
        // Closing entry: it lets the last cell read its end from cellStart[k + 1] like the others.
        cellStart.push_back(static_cast<int32_t>(keyed.size()));
    }
};

// Working memory reused by every call. Per-vertex marks carry the number of the call that set them,
// so nothing is cleared between calls.
struct MeshSlicer::Scratch {
    // A mark counts as set only if it equals this number. Begin increments it before use, so 0
    // always means unmarked.
    uint32_t stamp = 0;
    std::vector<uint32_t> inStamp;  // source vertex is in the inside set
    std::vector<uint32_t> mapStamp; // source vertex is in the map, at pieceOf
    // Meaningful only where mapStamp equals the current stamp; elsewhere it holds leftovers of
    // earlier calls.
    std::vector<int32_t> pieceOf;
    std::vector<uint32_t> triStamp; // triangle already collected
    std::vector<int32_t> candidates;
    // End of each submesh's range in the source index list, exclusive.
    std::vector<int32_t> ends;
    // One list per submesh. T holds the output triangles. A triangle with one corner outside adds
    // two entries to IN1 and one to OUT1; with two corners outside, it adds one to IN2 and two to
    // OUT2. Triangle l's entries are therefore found at l and at 2l, 2l + 1.
    std::vector<std::vector<int32_t>> T, IN1, OUT1, IN2, OUT2;
    std::vector<uint8_t> paired; // by piece index
    // Parallel arrays: the outside corner pairOut[p] is pulled towards the inside corner
    // pairIn[p].
    std::vector<int32_t> pairOut, pairIn;
    // Open-addressed table: (outside corner, inside corner) of a one-out triangle -> its first number.
    std::vector<uint64_t> hashKeys;
    std::vector<int32_t> hashVals;
    std::vector<int32_t> selected;

    // Starts a new set of marks, which invalidates those of the previous call. The arrays only
    // grow, and new elements are 0, hence unmarked.
    void Begin(size_t vertexCount, size_t triangleCount) {
        // Once the counter wraps, old marks could equal a new stamp, so they are wiped and
        // counting restarts.
        if (stamp == std::numeric_limits<uint32_t>::max()) {
            std::fill(inStamp.begin(), inStamp.end(), 0u);
            std::fill(mapStamp.begin(), mapStamp.end(), 0u);
            std::fill(triStamp.begin(), triStamp.end(), 0u);
            stamp = 0;
        }
        ++stamp;
        if (inStamp.size() < vertexCount) {
            inStamp.resize(vertexCount, 0);
            mapStamp.resize(vertexCount, 0);
            pieceOf.resize(vertexCount, 0);
        }
        if (triStamp.size() < triangleCount) triStamp.resize(triangleCount, 0);
    }

    // Clears the first S lists but keeps their capacity. Lists beyond S may hold data of an
    // earlier mesh and must not be read.
    void Lists(size_t S) {
        for (auto* lists : {&T, &IN1, &OUT1, &IN2, &OUT2}) {
            if (lists->size() < S) lists->resize(S);
            for (size_t s = 0; s < S; ++s) (*lists)[s].clear();
        }
    }

    // A real key never equals this value: that would need both halves to be -1, and piece numbers
    // are not negative.
    static constexpr uint64_t kEmpty = ~0ull;
    static uint64_t Key(int32_t out, int32_t in) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(out)) << 32) | static_cast<uint32_t>(in);
    }
    // The mask works as a modulo only because HashReset keeps the table size a power of two.
    size_t Slot(uint64_t key) const {
        uint64_t h = key * 0x9E3779B97F4A7C15ull;
        return static_cast<size_t>(h >> 32) & (hashKeys.size() - 1);
    }
    // The table is at least twice as large as the number of entries, so a free slot always remains
    // and the probing loops end. Ten one-out triangles ask for 20 entries and get 64 slots.
    void HashReset(size_t entries) {
        size_t cap = 16;
        while (cap < entries * 2) cap <<= 1;
        hashKeys.assign(cap, kEmpty);
        hashVals.resize(cap);
    }
    // Keeps the first number stored for a key.
    void HashPut(uint64_t key, int32_t value) {
        for (size_t i = Slot(key);; i = (i + 1) & (hashKeys.size() - 1)) {
            if (hashKeys[i] == key) return;
            if (hashKeys[i] == kEmpty) {
                hashKeys[i] = key;
                hashVals[i] = value;
                return;
            }
        }
    }
    // Returns -1 for an unknown key: the first free slot ends the probe, which holds because
    // entries are never removed singly.
    int32_t HashGet(uint64_t key) const {
        for (size_t i = Slot(key);; i = (i + 1) & (hashKeys.size() - 1)) {
            if (hashKeys[i] == key) return hashVals[i];
            if (hashKeys[i] == kEmpty) return -1;
        }
    }
};

// The constructor and destructor are defined here because unique_ptr needs the complete Index and
// Scratch types, and these are defined in this file.
MeshSlicer::MeshSlicer() : index(std::make_unique<Index>()), scratch(std::make_unique<Scratch>()) {}
MeshSlicer::~MeshSlicer() = default;

// The reference stays valid, but its contents are overwritten when another mesh, or a changed
// version of this one, is passed in.
MeshSlicer::Index& MeshSlicer::IndexFor(const eng::Mesh& mesh) {
    Index& ix = *index;
    if (ix.meshId != mesh.id() || ix.version != mesh.version() || ix.vertexCount != mesh.vertices().size() ||
        ix.indexCount != mesh.triangles().size())
        ix.Build(mesh);
    return ix;
}

// Gives the same ascending selection as the linear scan, but looks only at the grid cells the box
// overlaps. Selected vertices are also appended to buf when it is not null.
VerticesOldNew MeshSlicer::Select(const eng::Mesh& mesh, Vector3 OtDoMin, Vector3 OtDoMax,
                                  std::vector<int32_t>* buf) {
    auto append = [buf](int32_t i) {
        if (buf) buf->push_back(i);
    };
    const Vector3 cellSize = OtDoMax - OtDoMin;
    const auto& pos = mesh.vertices();
    // A box that is flat, inverted or not finite cannot define a cell size, so it takes the linear
    // scan, which still finds vertices lying on a flat box.
    const bool usable = Positive(cellSize.x) && Positive(cellSize.y) && Positive(cellSize.z) &&
                        std::isfinite(OtDoMin.x) && std::isfinite(OtDoMin.y) && std::isfinite(OtDoMin.z) &&
                        std::isfinite(OtDoMax.x) && std::isfinite(OtDoMax.y) && std::isfinite(OtDoMax.z);
    if (!usable) return SelectLinear(pos, OtDoMin, OtDoMax, append);

    Index& ix = IndexFor(mesh);
    // Boxes of one break share their size to within rounding; a grid within a tenth of it serves.
    if (!ix.hasGrid || std::fabs(ix.cell.x - cellSize.x) > cellSize.x * 0.1f ||
        std::fabs(ix.cell.y - cellSize.y) > cellSize.y * 0.1f ||
        std::fabs(ix.cell.z - cellSize.z) > cellSize.z * 0.1f)
        ix.BuildGrid(pos, cellSize);
    const Vector3 c = ix.cell;
    // The cells of the two corners bound the search. With cells of size 1, a box from 1.5 to 2.5
    // on each axis covers cells 1 and 2, so eight cells are looked up.
    const int64_t x0 = CellCoord(OtDoMin.x / c.x), x1 = CellCoord(OtDoMax.x / c.x);
    const int64_t y0 = CellCoord(OtDoMin.y / c.y), y1 = CellCoord(OtDoMax.y / c.y);
    const int64_t z0 = CellCoord(OtDoMin.z / c.z), z1 = CellCoord(OtDoMax.z / c.z);
    if ((x1 - x0 + 1) * (y1 - y0 + 1) * (z1 - z0 + 1) > 64)
        return SelectLinear(pos, OtDoMin, OtDoMax, append);

    Scratch& w = *scratch;
    w.selected.clear();
    for (int64_t x = x0; x <= x1; ++x)
        for (int64_t y = y0; y <= y1; ++y)
            for (int64_t z = z0; z <= z1; ++z) {
                const uint64_t key = CellKey(x, y, z);
                auto it = std::lower_bound(ix.cellKeys.begin(), ix.cellKeys.end(), key);
                if (it == ix.cellKeys.end() || *it != key) continue;
                const size_t k = static_cast<size_t>(it - ix.cellKeys.begin());
                for (int32_t i = ix.cellStart[k]; i < ix.cellStart[k + 1]; ++i) {
                    const int32_t v = ix.cellVerts[static_cast<size_t>(i)];
                    // A cell usually reaches beyond the box, so each vertex is still tested
                    // exactly.
                    if (InBox(pos[static_cast<size_t>(v)], OtDoMin, OtDoMax)) w.selected.push_back(v);
                }
            }
    // Cells are visited in spatial order. Sorting restores ascending vertex order, on which the
    // piece's vertex numbering depends.
    std::sort(w.selected.begin(), w.selected.end());
    VerticesOldNew out;
    // Keys can be copied without a duplicate check, because each vertex was filed under exactly
    // one cell.
    out.keys.assign(w.selected.begin(), w.selected.end());
    for (int32_t v : w.selected) append(v);
    return out;
}

// The complement of taken, in ascending order. Duplicates in taken do no harm, and numbers outside
// the mesh are ignored.
VerticesOldNew MeshSlicer::SelectAllBut(const eng::Mesh& mesh, const std::vector<int32_t>& taken) {
    const size_t V = mesh.vertices().size();
    Scratch& w = *scratch;
    w.Begin(V, 0);
    for (int32_t v : taken)
        if (v >= 0 && static_cast<size_t>(v) < V) w.inStamp[static_cast<size_t>(v)] = w.stamp;
    VerticesOldNew out;
    for (size_t v = 0; v < V; ++v)
        if (w.inStamp[v] != w.stamp) out.keys.push_back(static_cast<int32_t>(v));
    return out;
}

// The map is both input and output: it comes in as the selected vertices, expected to be unique,
// and leaves extended by the outside corners of the triangles they touch. Afterwards keys[k] is
// the source vertex of piece vertex k. The steps below depend on their order.
ParamMeshBreakOb MeshSlicer::CreatMesh(const eng::Mesh& OldMesh, VerticesOldNew& VerticesOldNew,
                                       Razrezaem razrezaem, TypeBackWall typeBackWall, bool isChangeCenter,
                                       float widthWall) {
    // 1. The source arrays and where each submesh ends.
    const std::vector<Vector3>& pos = OldMesh.vertices();
    const std::vector<int>& ids = OldMesh.triangles();
    const std::vector<Vector2>& uvs = OldMesh.uv();
    // If the UV count does not match the vertex count, the UVs are not read and the new ones keep
    // their default value.
    const bool hasUV = uvs.size() == pos.size();
    const size_t V = pos.size();
    const size_t S = static_cast<size_t>(OldMesh.subMeshCount());
    const Index& ix = IndexFor(OldMesh);
    Scratch& w = *scratch;
    w.Begin(V, ids.size() / 3);
    w.ends.resize(S);
    for (size_t s = 0; s < S; ++s) {
        const eng::SubMeshDescriptor& d = OldMesh.GetSubMesh(static_cast<int>(s));
        w.ends[s] = d.indexStart + d.indexCount;
    }

    // 2. The inside set is the selection as passed in; the map grows from here.
    w.Lists(S);
    std::vector<int32_t>& keys = VerticesOldNew.keys;
    // The keys are about to grow without the look-up table being updated, so the next Find has to
    // rebuild it.
    VerticesOldNew.indexed = false;
    const uint32_t stamp = w.stamp;
    for (size_t k = 0; k < keys.size(); ++k) {
        const int32_t v = keys[k];
        // An invalid key keeps its place, so that positions and piece numbers still agree, but it
        // is never marked and selects no triangle.
        if (v < 0 || static_cast<size_t>(v) >= V) continue;
        w.inStamp[static_cast<size_t>(v)] = stamp;
        w.mapStamp[static_cast<size_t>(v)] = stamp;
        w.pieceOf[static_cast<size_t>(v)] = static_cast<int32_t>(k);
    }

    // 3. The triangles that touch the inside set, in index-list order: only those around inside
    // vertices can, so only those are visited.
    w.candidates.clear();
    const size_t inside = keys.size();
    for (size_t k = 0; k < inside; ++k) {
        const int32_t v = keys[k];
        if (v < 0 || static_cast<size_t>(v) >= V) continue;
        for (int32_t a = ix.adjStart[static_cast<size_t>(v)]; a < ix.adjStart[static_cast<size_t>(v) + 1];
             ++a) {
            const int32_t tri = ix.adjTri[static_cast<size_t>(a)];
            // A triangle with two or three inside corners is met once per corner; the mark keeps
            // it from being output twice.
            if (w.triStamp[static_cast<size_t>(tri)] == stamp) continue;
            w.triStamp[static_cast<size_t>(tri)] = stamp;
            w.candidates.push_back(tri);
        }
    }
    // Index-list order lets the submesh number s only move forward in the loop below, given that
    // the submesh ranges ascend.
    std::sort(w.candidates.begin(), w.candidates.end());
    size_t s = 0;
    if (S == 0) w.candidates.clear(); // no submesh to put a triangle in
    // Tests the original selection, not the growing map. Otherwise an outside corner added by one
    // triangle would count as inside for the next.
    auto isIn = [&](int32_t v) { return w.inStamp[static_cast<size_t>(v)] == stamp; };
    // Returns the vertex's piece number, assigning the next free one on first sight. Outside
    // corners thus come after all selected vertices: with four selected, the first gets number 4.
    auto piece = [&](int32_t v) -> int32_t {
        if (w.mapStamp[static_cast<size_t>(v)] != stamp) {
            w.mapStamp[static_cast<size_t>(v)] = stamp;
            w.pieceOf[static_cast<size_t>(v)] = static_cast<int32_t>(keys.size());
            keys.push_back(v);
        }
        return w.pieceOf[static_cast<size_t>(v)];
    };
    for (int32_t tri : w.candidates) {
        // With submesh ends 6, 6 and 12, the triangle at t = 6 passes both ends equal to 6 and
        // lands in submesh 2.
        const int t = tri * 3;
        // Empty submeshes are stepped over, so a triangle always lands in the submesh it belongs to.
        while (s + 1 < S && t + 1 >= w.ends[s]) ++s;
        const int32_t c3[3] = {ids[static_cast<size_t>(t)], ids[static_cast<size_t>(t) + 1],
                               ids[static_cast<size_t>(t) + 2]};
        const bool in3[3] = {isIn(c3[0]), isIn(c3[1]), isIn(c3[2])};
        int32_t p3[3];
        for (int j = 0; j < 3; ++j) p3[j] = piece(c3[j]);
        std::vector<int32_t>& Ts = w.T[s];
        // The whole triangle is kept even when corners lie outside; the cut later moves those
        // corners rather than splitting the triangle.
        Ts.insert(Ts.end(), {p3[0], p3[1], p3[2]});
        // Each candidate has at least one inside corner, so this is 0, 1 or 2. Triangles with 0
        // are not on the broken edge and need no pairing.
        const int outs = !in3[0] + !in3[1] + !in3[2];
        if (outs == 1 || outs == 2) {
            std::vector<int32_t>& IN = outs == 1 ? w.IN1[s] : w.IN2[s];
            std::vector<int32_t>& OUT = outs == 1 ? w.OUT1[s] : w.OUT2[s];
            for (int j = 0; j < 3; ++j) (in3[j] ? IN : OUT).push_back(p3[j]);
        }
    }

    // 4. Back faces: each submesh's own sequence reversed, on the back copies.
    const int32_t n = static_cast<int32_t>(keys.size());
    const bool backWall = typeBackWall == TypeBackWall::thin || typeBackWall == TypeBackWall::fat;
    if (backWall)
        for (size_t k = 0; k < S; ++k) {
            std::vector<int32_t>& Ts = w.T[k];
            const size_t front = Ts.size();
            Ts.reserve(front * 2);
            // Reading the front backwards flips the winding: with n = 4, triangle 0,1,2 becomes
            // 6,5,4. The side walls are added later because they already use back numbers, and
            // adding n again would point past the last vertex.
            for (size_t j = front; j-- > 0;) Ts.push_back(Ts[j] + n);
        }

    // Pairings: an outside corner is paired once, with the first partner offered.
    w.paired.assign(static_cast<size_t>(n), 0);
    w.pairOut.clear();
    w.pairIn.clear();
    // As the first partner wins, the order of steps 5 and 6 matters: choices made for two-out
    // triangles take precedence over those for one-out triangles.
    auto pair = [&](int32_t out, int32_t in) {
        uint8_t& done = w.paired[static_cast<size_t>(out)];
        if (done) return;
        done = 1;
        w.pairOut.push_back(out);
        w.pairIn.push_back(in);
    };
    auto CatTreugolnik = [&](int32_t in1, int32_t out1, int32_t in2, int32_t out2) {
        pair(out1, in1);
        pair(out2, in2);
    };
    auto CatTreugolnik2 = [&](int32_t in1, int32_t out1) { pair(out1, in1); };

    // 5. Two-out triangles, each against the first one-out triangle of its submesh that shares an
    // edge from its inside corner to one of its outside corners.
    for (size_t k = 0; k < S; ++k) {
        const std::vector<int32_t>& IN1 = w.IN1[k];
        const std::vector<int32_t>& OUT1 = w.OUT1[k];
        const std::vector<int32_t>& IN2 = w.IN2[k];
        const std::vector<int32_t>& OUT2 = w.OUT2[k];
        if (IN2.empty()) continue;
        const size_t ones = OUT1.size();
        if (ones > 0) {
            w.HashReset(ones * 2);
            // Each one-out triangle is stored under both of its cut edges. The first number is
            // kept, so a look-up yields the earliest triangle with that edge.
            for (size_t l = 0; l < ones; ++l) {
                w.HashPut(Scratch::Key(OUT1[l], IN1[2 * l]), static_cast<int32_t>(l));
                w.HashPut(Scratch::Key(OUT1[l], IN1[2 * l + 1]), static_cast<int32_t>(l));
            }
        }
        for (size_t t2 = 0; t2 < IN2.size(); ++t2) {
            const int32_t I = IN2[t2], A = OUT2[2 * t2], B = OUT2[2 * t2 + 1];
            int32_t l = -1;
            if (ones > 0) {
                const int32_t lA = w.HashGet(Scratch::Key(A, I));
                const int32_t lB = w.HashGet(Scratch::Key(B, I));
                l = lA < 0 ? lB : (lB < 0 ? lA : std::min(lA, lB));
            }
            // Without such a neighbour, both outside corners are pulled towards the only inside
            // corner.
            if (l < 0) {
                CatTreugolnik(I, A, I, B);
                continue;
            }
            // The unshared outside corner goes to I, and the shared one to the neighbour's other
            // inside corner. With I = 0, A = 5, B = 6 and a neighbour with P = 1, Q = 0, O = 5,
            // corner 6 is paired with 0 and corner 5 with 1. The final else is the case O == B, I
            // == Q.
            const int32_t P = IN1[2 * static_cast<size_t>(l)], Q = IN1[2 * static_cast<size_t>(l) + 1];
            const int32_t O = OUT1[static_cast<size_t>(l)];
            if (O == A && I == P)
                CatTreugolnik(I, B, Q, A);
            else if (O == A && I == Q)
                CatTreugolnik(I, B, P, A);
            else if (O == B && I == P)
                CatTreugolnik(I, A, Q, B);
            else
                CatTreugolnik(I, A, P, B);
        }
    }

    // 6. One-out triangles: the outside corner towards the second inside corner.
    for (size_t k = 0; k < S; ++k) {
        const std::vector<int32_t>& IN1 = w.IN1[k];
        const std::vector<int32_t>& OUT1 = w.OUT1[k];
        // Has no effect on a corner that already has a partner from step 5 or from an earlier
        // triangle.
        for (size_t l = 0; l < OUT1.size(); ++l) CatTreugolnik2(IN1[2 * l + 1], OUT1[l]);
    }

    // 7. Side walls along the broken edge, both windings.
    if (typeBackWall == TypeBackWall::fat)
        for (size_t k = 0; k < S; ++k) {
            std::vector<int32_t>& Ts = w.T[k];
            const std::vector<int32_t>& OUT2 = w.OUT2[k];
            // The edge A-B between two outside corners and its back copy A2-B2 span a quad: two
            // triangles, each given in both windings, so twelve indexes. They join the same
            // submesh as the triangle they border.
            for (size_t t2 = 0; t2 + 1 < OUT2.size(); t2 += 2) {
                const int32_t A = OUT2[t2], B = OUT2[t2 + 1], A2 = A + n, B2 = B + n;
                Ts.insert(Ts.end(), {A, B, A2, B, B2, A2, B, A, A2, B2, B, A2});
            }
        }

    // One block holds the five result arrays; each field shares it.
    struct Arrays {
        std::vector<Vector3> vertices;
        std::vector<int32_t> triangles;
        std::vector<eng::SubMeshDescriptor> subMesh;
        std::vector<Vector3> forCol;
        std::vector<Vector2> uv;
    };
    // The fields below point into this block before its arrays are filled. That works because the
    // arrays are filled in place and the block does not move; it lives as long as one field holds
    // it.
    auto block = std::make_shared<Arrays>();
    ParamMeshBreakOb out;
    out.newVertices = SharedArray<Vector3>(block, &block->vertices);
    out.newTriangles = SharedArray<int32_t>(block, &block->triangles);
    out.newSubMesh = SharedArray<eng::SubMeshDescriptor>(block, &block->subMesh);
    out.verticesForCol = SharedArray<Vector3>(block, &block->forCol);
    out.newUV1 = SharedArray<Vector2>(block, &block->uv);

    // 8. and 12. The triangle list and the submesh ranges.
    size_t total = 0;
    for (size_t k = 0; k < S; ++k) total += w.T[k].size();
    block->triangles.reserve(total);
    block->subMesh.resize(S);
    // A submesh that received no triangles still gets a range, with count 0, so submesh numbers
    // match the source. Sizes 6, 0 and 3 give starts 0, 6 and 6.
    for (size_t k = 0; k < S; ++k) {
        eng::SubMeshDescriptor& d = block->subMesh[k];
        d.indexStart = static_cast<int>(block->triangles.size());
        d.indexCount = static_cast<int>(w.T[k].size());
        d.topology = eng::MeshTopology::Triangles;
        block->triangles.insert(block->triangles.end(), w.T[k].begin(), w.T[k].end());
    }

    // 9. Vertices and UVs from the source.
    const size_t count = backWall ? 2 * static_cast<size_t>(n) : static_cast<size_t>(n);
    std::vector<Vector3>& vert = block->vertices;
    std::vector<Vector2>& uv = block->uv;
    vert.resize(count);
    uv.resize(count);
    // Fills only the front half; the back half must wait until the cut has moved the outside
    // corners.
    for (size_t k = 0; k < static_cast<size_t>(n); ++k) {
        const int32_t v = keys[k];
        if (v < 0 || static_cast<size_t>(v) >= V) continue;
        vert[k] = pos[static_cast<size_t>(v)];
        if (hasUV) uv[k] = uvs[static_cast<size_t>(v)];
    }

    // 10. The cut: every pull starts from the partner's unmoved position (partners are inside).
    const bool cut = razrezaem == Razrezaem::rovno_5 || razrezaem == Razrezaem::random_3_7;
    if (cut)
        for (size_t p = 0; p < w.pairOut.size(); ++p) {
            // The fraction of the way to the partner: at 0.5 a corner at x = 2 with its partner at
            // x = 0 ends at x = 1. The random mode draws once per pair, in pairing order.
            const float f =
                razrezaem == Razrezaem::rovno_5 ? 0.5f : std::clamp(Rand::Float(0.3f, 0.7f), 0.0f, 1.0f);
            Vector3& o = vert[static_cast<size_t>(w.pairOut[p])];
            const Vector3& i = vert[static_cast<size_t>(w.pairIn[p])];
            o = o + (i - o) * f;
        }

    // 11. Back copies, after the cut so they repeat the ragged edge.
    if (backWall)
        for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
            // A thin wall's copy coincides with the front. A fat one is shifted by widthWall on
            // every axis towards the mesh origin: with 0.2, x = 1 becomes 0.8 and x = -1 becomes
            // -0.8, while 0.1 crosses over to -0.1. The signs refer to the source origin, so this
            // has to come before re-centring.
            Vector3 b = vert[j];
            if (typeBackWall == TypeBackWall::fat) {
                b.x = b.x < 0 ? b.x + widthWall : b.x - widthWall;
                b.y = b.y < 0 ? b.y + widthWall : b.y - widthWall;
                b.z = b.z < 0 ? b.z + widthWall : b.z - widthWall;
            }
            vert[static_cast<size_t>(n) + j] = b;
            uv[static_cast<size_t>(n) + j] = uv[j];
        }

    // 13. Bounds from fixed starting extremes; the first vertex beyond an extreme wins ties.
    Vector3 mn(100, 100, 100), mx(-100, -100, -100);
    // The vertices that set the extremes: lowest x, y, z, then highest x, y, z. They are whole
    // vertices of the mesh, not corners of its bounding box, and one vertex may appear several
    // times.
    Vector3 ext[6];
    auto below = [&](float c, float& extreme, Vector3& at, const Vector3& v) {
        if (c < extreme) {
            extreme = c;
            at = v;
        }
    };
    auto above = [&](float c, float& extreme, Vector3& at, const Vector3& v) {
        if (c > extreme) {
            extreme = c;
            at = v;
        }
    };
    // Back copies take part too, so a fat wall can influence the centre and the collider points.
    for (const Vector3& v : vert) {
        below(v.x, mn.x, ext[0], v);
        below(v.y, mn.y, ext[1], v);
        below(v.z, mn.z, ext[2], v);
        above(v.x, mx.x, ext[3], v);
        above(v.y, mx.y, ext[4], v);
        above(v.z, mx.z, ext[5], v);
    }
    // The midpoint of the extremes. In both branches below, a result vertex plus offsetCenter
    // gives its position in the source mesh's space, which is why the offset is set to zero when
    // nothing is shifted.
    out.offsetCenter = Vector3((mn.x + mx.x) / 2, (mn.y + mx.y) / 2, (mn.z + mx.z) / 2);

    // 14. and 15. Re-centring and the collider points.
    if (isChangeCenter)
        for (Vector3& v : vert) v = v - out.offsetCenter;
    else
        out.offsetCenter = Vector3::zero();
    block->forCol.resize(6);
    // The extremes were copied before re-centring, so they need the same shift; with a zero offset
    // the subtraction changes nothing.
    for (size_t k = 0; k < 6; ++k) block->forCol[k] = ext[k] - out.offsetCenter;
    return out;
}

// Uses a temporary slicer, so the adjacency is rebuilt on every call. For repeated cuts of one
// mesh, a MeshSlicer that is kept reuses it.
ParamMeshBreakOb CreatMesh(const eng::Mesh& OldMesh, VerticesOldNew& VerticesOldNew, Razrezaem razrezaem,
                           TypeBackWall typeBackWall, bool isChangeCenter, float widthWall) {
    MeshSlicer slicer;
    return slicer.CreatMesh(OldMesh, VerticesOldNew, razrezaem, typeBackWall, isChangeCenter, widthWall);
}

} // namespace Groundwork
