/*
 * Holds a mesh as parallel vertex arrays plus one index list that submesh descriptors cut into
 * ranges, and builds the stock shapes on top of it. Setters replace an array and call Touch to
 * mark the change; they don't compare array sizes, so arrays may disagree while a mesh is being
 * filled, and IsValid checks the result. Normals and bounds are computed on request from the
 * current vertices, indices and ranges, so those must be set first. The shape functions collect
 * vertices and triangles in a Builder, mostly through Grid and Disc, and Finish turns them into a
 * mesh with one submesh and fresh bounds.
 */
#include "platform/render/Mesh.h"

#include "platform/math/Mathf.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <tuple>

namespace eng {
namespace {
// Atomic, so meshes created on different threads still get distinct ids. Counting starts at 1.
std::atomic<uint32_t> g_nextMeshId{1};
} // namespace

Mesh::Mesh() : id_(g_nextMeshId++) {}
// A copy gets its own id, so anything keyed by id treats it as a separate mesh from its source.
Mesh::Mesh(const Mesh& o)
    : name(o.name), vertices_(o.vertices_), normals_(o.normals_), uv_(o.uv_), colors_(o.colors_),
      indices_(o.indices_), subMeshes_(o.subMeshes_), boneWeights_(o.boneWeights_), bindposes_(o.bindposes_),
      bounds_(o.bounds_), id_(g_nextMeshId++) {}
// Assignment keeps this mesh's id and replaces only the contents, so the change has to be
// announced through Touch.
Mesh& Mesh::operator=(const Mesh& o) {
    // Self-assignment changes nothing, so it returns before Touch.
    if (this == &o) return *this;
    name = o.name;
    vertices_ = o.vertices_;
    normals_ = o.normals_;
    uv_ = o.uv_;
    colors_ = o.colors_;
    indices_ = o.indices_;
    subMeshes_ = o.subMeshes_;
    boneWeights_ = o.boneWeights_;
    bindposes_ = o.bindposes_;
    bounds_ = o.bounds_;
    Touch();
    return *this;
}
Mesh::~Mesh() = default;

void Mesh::SetVertices(std::vector<Vector3> v) {
    vertices_ = std::move(v);
    Touch();
}
void Mesh::SetNormals(std::vector<Vector3> n) {
    normals_ = std::move(n);
    Touch();
}
// The caller gets the previous array back in v, so code that rebuilds vertices repeatedly can
// alternate two buffers without allocating. The contents returned are the old vertices and need
// overwriting.
void Mesh::SwapVertices(std::vector<Vector3>& v) {
    vertices_.swap(v);
    Touch();
}
void Mesh::SwapNormals(std::vector<Vector3>& n) {
    normals_.swap(n);
    Touch();
}
// There is one UV set: data for a channel other than 0 is dropped and the mesh stays unmarked.
void Mesh::SetUVs(int channel, std::vector<Vector2> uv) {
    if (channel != 0) return;
    uv_ = std::move(uv);
    Touch();
}
void Mesh::SetColors(std::vector<Color> c) {
    colors_ = std::move(c);
    Touch();
}
void Mesh::SetBoneWeights(std::vector<BoneWeight> w) {
    boneWeights_ = std::move(w);
    Touch();
}
void Mesh::SetBindposes(std::vector<Matrix4x4> m) {
    bindposes_ = std::move(m);
    Touch();
}

// Replaces the whole index list and collapses the mesh to a single submesh covering it. Earlier
// descriptors are lost, so a caller that wants several ranges calls this first and SetSubMeshes
// afterwards.
void Mesh::SetTriangles(std::vector<int> triangles) {
    indices_ = std::move(triangles);
    SubMeshDescriptor d;
    d.indexCount = static_cast<int>(indices_.size());
    subMeshes_.assign(1, d);
    Touch();
}

// Replaces one submesh's indices in place, adding empty submeshes up to that number when needed.
// It relies on the ranges lying end to end in submesh order, because later ones are simply
// shifted. With counts 6, 3, 3, giving submesh 1 nine indices makes delta 6 and moves submesh 2
// from start 9 to 15.
void Mesh::SetTriangles(const std::vector<int>& triangles, int submesh) {
    if (submesh < 0) return;
    // Must run before the reference below is taken, since growing subMeshes_ can reallocate it.
    if (submesh >= subMeshCount()) SetSubMeshCount(submesh + 1);
    SubMeshDescriptor& d = subMeshes_[static_cast<size_t>(submesh)];
    const auto start = indices_.begin() + d.indexStart;
    indices_.erase(start, start + d.indexCount);
    indices_.insert(indices_.begin() + d.indexStart, triangles.begin(), triangles.end());
    // Needs the old indexCount, so it is computed before the next line overwrites it.
    const int delta = static_cast<int>(triangles.size()) - d.indexCount;
    d.indexCount = static_cast<int>(triangles.size());
    for (size_t i = static_cast<size_t>(submesh) + 1; i < subMeshes_.size(); ++i) subMeshes_[i].indexStart += delta;
    Touch();
}

// Returns a copy of the range, with indices into the whole vertex array; a submesh number out of
// range gives an empty list.
std::vector<int> Mesh::GetTriangles(int submesh) const {
    if (submesh < 0 || submesh >= subMeshCount()) return {};
    const SubMeshDescriptor& d = subMeshes_[static_cast<size_t>(submesh)];
    return {indices_.begin() + d.indexStart, indices_.begin() + d.indexStart + d.indexCount};
}

// Shrinking also cuts the index list after the last kept submesh: with counts 6 and 3, a count of
// 1 leaves 6 indices. Growing appends empty submeshes that start at the end of the list, ready for
// SetTriangles to insert into. A negative count is treated as 0.
void Mesh::SetSubMeshCount(int count) {
    if (count < 0) count = 0;
    const size_t n = static_cast<size_t>(count);
    if (n < subMeshes_.size()) {
        const int end = n == 0 ? 0 : subMeshes_[n - 1].indexStart + subMeshes_[n - 1].indexCount;
        indices_.resize(static_cast<size_t>(end));
        subMeshes_.resize(n);
    } else {
        while (subMeshes_.size() < n) {
            SubMeshDescriptor d;
            d.indexStart = static_cast<int>(indices_.size());
            subMeshes_.push_back(d);
        }
    }
    Touch();
}

// Ranges are clamped to the indices present now, so the index list must be filled beforehand; on
// an empty one each range shrinks to nothing.
void Mesh::SetSubMeshes(std::vector<SubMeshDescriptor> descriptors) {
    const int total = static_cast<int>(indices_.size());
    for (auto& d : descriptors) {
        d.indexStart = std::clamp(d.indexStart, 0, total);
        // Uses the start clamped just above. With 12 indices, a start of 9 and a count of 6 become
        // 9 and 3.
        d.indexCount = std::clamp(d.indexCount, 0, total - d.indexStart);
    }
    subMeshes_ = std::move(descriptors);
    Touch();
}

// Sums the face normals at each vertex and normalizes, so larger triangles weigh more. Smoothing
// follows shared indices, not positions: two vertices at one point with different indices keep a
// hard edge between them.
void Mesh::RecalculateNormals() {
    std::vector<Vector3> n(vertices_.size(), Vector3::zero());
    const size_t vc = vertices_.size();
    for (const SubMeshDescriptor& d : subMeshes_) {
        if (d.topology != MeshTopology::Triangles) continue;
        // The t + 2 test leaves out an incomplete triangle at the end of a range.
        for (int t = d.indexStart; t + 2 < d.indexStart + d.indexCount; t += 3) {
            const int ia = indices_[static_cast<size_t>(t)], ib = indices_[static_cast<size_t>(t + 1)],
                      ic = indices_[static_cast<size_t>(t + 2)];
            // Triangles with an index outside the vertex array are skipped, not read.
            if (ia < 0 || ib < 0 || ic < 0 || static_cast<size_t>(ia) >= vc || static_cast<size_t>(ib) >= vc ||
                static_cast<size_t>(ic) >= vc)
                continue;
            const Vector3& a = vertices_[static_cast<size_t>(ia)];
            // Clockwise front faces: the cross product is the outward normal, its length twice the area.
            const Vector3 face = Vector3::Cross(vertices_[static_cast<size_t>(ib)] - a, vertices_[static_cast<size_t>(ic)] - a);
            n[static_cast<size_t>(ia)] += face;
            n[static_cast<size_t>(ib)] += face;
            n[static_cast<size_t>(ic)] += face;
        }
    }
    for (auto& v : n) {
        const float len = v.magnitude();
        // A vertex no triangle uses, or whose faces cancel out, gets a zero normal instead of a
        // division by zero.
        v = len > 1e-12f ? v / len : Vector3::zero();
    }
    normals_ = std::move(n);
    Touch();
}

// The mesh bounds cover the whole vertex array, used or not, while a submesh's bounds cover just
// the vertices its indices reach. A submesh without valid indices gets default bounds.
void Mesh::RecalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = Bounds();
        for (auto& d : subMeshes_) d.bounds = Bounds();
        return;
    }
    Vector3 mn = vertices_[0], mx = vertices_[0];
    for (const auto& v : vertices_) {
        mn = Vector3::Min(mn, v);
        mx = Vector3::Max(mx, v);
    }
    bounds_.SetMinMax(mn, mx);
    for (auto& d : subMeshes_) {
        bool any = false;
        Vector3 smn, smx;
        for (int i = d.indexStart; i < d.indexStart + d.indexCount; ++i) {
            const int idx = indices_[static_cast<size_t>(i)];
            if (idx < 0 || static_cast<size_t>(idx) >= vertices_.size()) continue;
            const Vector3& v = vertices_[static_cast<size_t>(idx)];
            // The first valid vertex seeds both corners; starting from a fixed point such as the
            // origin would stretch the box to include it.
            smn = any ? Vector3::Min(smn, v) : v;
            smx = any ? Vector3::Max(smx, v) : v;
            any = true;
        }
        d.bounds = Bounds();
        if (any) d.bounds.SetMinMax(smn, smx);
    }
    Touch();
}

// Renumbers vertices in order of first use and drops those no index refers to. With 5 vertices and
// indices 4 2 0 4 0 3, the indices become 0 1 2 0 2 3 and vertex 1 disappears. Index count and
// order stay the same, so the submesh ranges remain valid.
void Mesh::Optimize() {
    const size_t vc = vertices_.size();
    std::vector<int> remap(vc, -1);
    int next = 0;
    for (int& idx : indices_) {
        // An out-of-range index is left as it is, so IsValid still reports it afterwards.
        if (idx < 0 || static_cast<size_t>(idx) >= vc) continue;
        if (remap[static_cast<size_t>(idx)] < 0) remap[static_cast<size_t>(idx)] = next++;
        idx = remap[static_cast<size_t>(idx)];
    }
    auto compact = [&](auto& arr) {
        // Passes over absent optional arrays, and those whose length doesn't match the vertices
        // and so can't be remapped.
        if (arr.size() != vc) return;
        std::remove_reference_t<decltype(arr)> out(static_cast<size_t>(next));
        for (size_t i = 0; i < vc; ++i)
            if (remap[i] >= 0) out[static_cast<size_t>(remap[i])] = arr[i];
        arr = std::move(out);
    };
    compact(normals_);
    compact(uv_);
    compact(colors_);
    compact(boneWeights_);
    compact(vertices_);
    Touch();
}

// Empties the geometry but keeps the name and the id.
void Mesh::Clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    indices_.clear();
    subMeshes_.clear();
    boneWeights_.clear();
    bindposes_.clear();
    bounds_ = Bounds();
    Touch();
}

// Optional arrays must be empty or match the vertex count. The reason is written only on failure,
// and why may be null. An empty mesh passes, and indices are checked even where no submesh covers
// them.
bool Mesh::IsValid(std::string* why) const {
    auto fail = [&](const std::string& s) {
        if (why) *why = s;
        return false;
    };
    const size_t vc = vertices_.size();
    if (!normals_.empty() && normals_.size() != vc) return fail("normals and vertices differ in count");
    if (!uv_.empty() && uv_.size() != vc) return fail("uv and vertices differ in count");
    if (!colors_.empty() && colors_.size() != vc) return fail("colors and vertices differ in count");
    if (!boneWeights_.empty() && boneWeights_.size() != vc) return fail("bone weights and vertices differ in count");
    for (const auto& d : subMeshes_)
        if (d.topology == MeshTopology::Triangles && d.indexCount % 3 != 0)
            return fail("a triangle submesh has an index count that is not a multiple of 3");
    for (int idx : indices_)
        if (idx < 0 || static_cast<size_t>(idx) >= vc)
            return fail("triangle index " + std::to_string(idx) + " is outside the " + std::to_string(vc) +
                        " vertices");
    return true;
}

// ---- Primitives ----

namespace Primitives {
namespace {
// Gathers the parts of one shape. Add returns the new vertex's index for use in Tri, so several
// pieces can be appended to the same builder.
struct Builder {
    std::vector<Vector3> v;
    std::vector<Vector3> n;
    std::vector<Vector2> uv;
    std::vector<int> t;
    int Add(const Vector3& p, const Vector3& normal, const Vector2& tex) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back(tex);
        return static_cast<int>(v.size()) - 1;
    }
    // Clockwise as seen from the side the normal points to.
    void Tri(int a, int b, int c) { t.insert(t.end(), {a, b, c}); }
    // Moves the arrays out, so it is the last call on a builder. Triangles go in before
    // RecalculateBounds because the submesh bounds need the descriptor they create.
    MeshPtr Finish(const char* name) {
        auto m = std::make_shared<Mesh>();
        m->name = name;
        m->SetVertices(std::move(v));
        m->SetNormals(std::move(n));
        m->SetUVs(0, std::move(uv));
        m->SetTriangles(std::move(t));
        m->RecalculateBounds();
        return m;
    }
    // A grid of (cols+1) x (rows+1) vertices from pos(u, v), u and v in [0, 1].
    template <class P, class N>
    void Grid(int cols, int rows, P pos, N normal, bool flip = false) {
        // Offsets the indices past vertices already added, so a grid can follow other pieces. Both
        // cols and rows must be at least 1, as they are divisors below.
        const int base = static_cast<int>(v.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                const float fu = static_cast<float>(c) / static_cast<float>(cols);
                const float fv = static_cast<float>(r) / static_cast<float>(rows);
                Add(pos(fu, fv), normal(fu, fv), {fu, fv});
            }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // Corners of one cell: i0 and i1 along u, i2 and i3 one row further along v. With
                // 2 columns and base 0 the first cell is 0, 1, 3, 4 and gives triangles 0 3 1 and
                // 1 3 4.
                const int i0 = base + r * (cols + 1) + c, i1 = i0 + 1, i2 = i0 + cols + 1, i3 = i2 + 1;
                if (!flip) {
                    Tri(i0, i2, i1);
                    Tri(i1, i2, i3);
                } else {
                    Tri(i0, i1, i2);
                    Tri(i1, i3, i2);
                }
            }
    }
};
constexpr float kTwoPi = 6.28318530718f;
constexpr float kPi = 3.14159265359f;

// A disc at height y facing up (+y) or down.
void Disc(Builder& b, float radius, float y, int segments, bool up) {
    const Vector3 normal = up ? Vector3::up() : Vector3::down();
    const int centre = b.Add({0, y, 0}, normal, {0.5f, 0.5f});
    const int base = static_cast<int>(b.v.size());
    // The last rim vertex repeats the first position, so base + i + 1 needs no wrap-around. Four
    // segments give 5 rim vertices plus the centre.
    for (int i = 0; i <= segments; ++i) {
        const float a = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        const float x = std::cos(a), z = std::sin(a);
        b.Add({x * radius, y, z * radius}, normal, {0.5f + 0.5f * x, 0.5f + 0.5f * z});
    }
    for (int i = 0; i < segments; ++i) {
        // The angle runs from +x towards +z, so the rim order is swapped between the two sides to
        // keep the front face on the normal's side.
        if (up)
            b.Tri(centre, base + i + 1, base + i);
        else
            b.Tri(centre, base + i, base + i + 1);
    }
}
} // namespace

MeshPtr Box(const Vector3& size) {
    Builder b;
    const Vector3 h = size * 0.5f;
    // Each face: normal, and the two in-plane axes u, v with u x v pointing inward for a clockwise grid.
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    // Each face has its own four vertices, 24 in total, so the normals stay flat and the edges
    // hard.
    for (const Face& f : faces) {
        const Vector3 c = Vector3::Scale(f.n, h);
        const Vector3 hu = Vector3::Scale(f.u, h), hv = Vector3::Scale(f.v, h);
        b.Grid(1, 1, [&](float u, float v) { return c + hu * (u * 2 - 1) + hv * (v * 2 - 1); },
               [&](float, float) { return f.n; });
    }
    return b.Finish("Box");
}

// Rows run from the bottom pole (v = 0, theta = pi) to the top. A pole is a full row of vertices
// at practically one point, so half the triangles touching it have no area. The minimums leave a
// triangular outline with one row between the poles.
MeshPtr Sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    b.Grid(
        segments, rings,
        [&](float u, float v) {
            const float theta = kPi * (1 - v), phi = kTwoPi * u;
            return Vector3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) * radius;
        },
        [&](float u, float v) {
            const float theta = kPi * (1 - v), phi = kTwoPi * u;
            return Vector3(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
        });
    return b.Finish("Sphere");
}

MeshPtr Capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // Height includes both caps: radius 0.5 and height 2 give half 0.5, with the poles at -1 and
    // 1. When height is under twice the radius, half is 0 and the result is a sphere of that
    // radius, taller than asked.
    const float half = std::max(height * 0.5f - radius, 0.0f);
    Builder b;
    // Latitude rows from the bottom pole to the top pole; the equator row is doubled to make the side.
    const int rows = rings * 2 + 1;
    auto lat = [&](int r, float& y, float& ring, float& ny) {
        // r in [0, rows]: bottom hemisphere rows 0..rings, top hemisphere rows rings+1..rows.
        const bool top = r > rings;
        const int k = top ? r - 1 : r;
        const float theta = kPi * (1 - static_cast<float>(k) / static_cast<float>(rings * 2));
        ring = std::sin(theta);
        ny = std::cos(theta);
        y = ny * radius + (top ? half : -half);
    };
    const int base = 0;
    for (int r = 0; r <= rows; ++r) {
        float y, ring, ny;
        lat(r, y, ring, ny);
        for (int c = 0; c <= segments; ++c) {
            const float phi = kTwoPi * static_cast<float>(c) / static_cast<float>(segments);
            const Vector3 n(ring * std::cos(phi), ny, ring * std::sin(phi));
            b.Add({n.x * radius, y, n.z * radius}, n,
                  {static_cast<float>(c) / static_cast<float>(segments), (y + height * 0.5f) / std::max(height, 1e-6f)});
        }
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < segments; ++c) {
            const int i0 = base + r * (segments + 1) + c, i1 = i0 + 1, i2 = i0 + segments + 1, i3 = i2 + 1;
            b.Tri(i0, i2, i1);
            b.Tri(i1, i2, i3);
        }
    return b.Finish("Capsule");
}

MeshPtr Cylinder(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    const float h = height * 0.5f;
    b.Grid(
        segments, 1,
        [&](float u, float v) {
            const float a = kTwoPi * u;
            return Vector3(std::cos(a) * radius, -h + v * height, std::sin(a) * radius);
        },
        [&](float u, float) {
            const float a = kTwoPi * u;
            return Vector3(std::cos(a), 0, std::sin(a));
        });
    // The caps add their own rim vertices, because the side's normals point outward and can't be
    // shared with a flat end.
    Disc(b, radius, h, segments, true);
    Disc(b, radius, -h, segments, false);
    return b.Finish("Cylinder");
}

// Lies in the xz plane, centred on the origin and facing up; size.y is the extent along z.
MeshPtr Plane(const Vector2& size, int cellsX, int cellsZ) {
    cellsX = std::max(cellsX, 1);
    cellsZ = std::max(cellsZ, 1);
    Builder b;
    b.Grid(cellsX, cellsZ, [&](float u, float v) { return Vector3((u - 0.5f) * size.x, 0, (v - 0.5f) * size.y); },
           [&](float, float) { return Vector3::up(); });
    return b.Finish("Plane");
}

MeshPtr Cone(float radius, float height, int segments) {
    segments = std::max(segments, 3);
    Builder b;
    const float h = height * 0.5f;
    // Upward part of the side normal for an outward part of 1. With radius 1 and height 2 it is
    // 0.5, and (1, 0.5) is perpendicular to the side's direction (-1, 2). The lower limit on
    // height avoids dividing by zero.
    const float slope = radius / std::max(height, 1e-6f);
    for (int i = 0; i < segments; ++i) {
        const float a0 = kTwoPi * static_cast<float>(i) / static_cast<float>(segments);
        const float a1 = kTwoPi * static_cast<float>(i + 1) / static_cast<float>(segments);
        const float am = (a0 + a1) * 0.5f;
        auto normal = [&](float a) { return Vector3(std::cos(a), slope, std::sin(a)).normalized(); };
        const int p0 = b.Add({std::cos(a0) * radius, -h, std::sin(a0) * radius}, normal(a0),
                             {static_cast<float>(i) / static_cast<float>(segments), 0});
        const int p1 = b.Add({std::cos(a1) * radius, -h, std::sin(a1) * radius}, normal(a1),
                             {static_cast<float>(i + 1) / static_cast<float>(segments), 0});
        // The tip has no single normal, so each segment gets its own apex vertex with the normal
        // of its middle angle.
        const int apex = b.Add({0, h, 0}, normal(am), {(static_cast<float>(i) + 0.5f) / static_cast<float>(segments), 1});
        b.Tri(p0, apex, p1);
    }
    Disc(b, radius, -h, segments, false);
    return b.Finish("Cone");
}

// Stands in the xy plane, centred on the origin, with its front towards -z.
MeshPtr Quad(const Vector2& size) {
    Builder b;
    b.Grid(1, 1, [&](float u, float v) { return Vector3((u - 0.5f) * size.x, (v - 0.5f) * size.y, 0); },
           [&](float, float) { return Vector3::back(); });
    return b.Finish("Quad");
}
MeshPtr Blob(const Vector3& size, float roundness, float bulge, int segments) {
    // At least 2, so each face has a vertex away from its edges for bulge to act on.
    segments = std::max(segments, 2);
    roundness = std::clamp(roundness, 0.01f, 1.0f);
    bulge = std::clamp(bulge, 0.0f, 1.0f);
    Builder b;
    // The unit cube's faces as grids; each point is pulled onto a cube of half-extent 1 whose edges
    // are rounded with radius `roundness`, then pushed out towards the face centres by `bulge`.
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[6] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    const float inner = 1 - roundness;
    for (const Face& f : faces) {
        b.Grid(
            segments, segments,
            [&](float u, float v) {
                const float a = u * 2 - 1, c = v * 2 - 1;
                const Vector3 p = f.n + f.u * a + f.v * c;
                // The nearest point of the inner cube; the vertex is then placed `roundness` away
                // from it. With roundness 0.4 the corner (1, 1, 1) gives q = (0.6, 0.6, 0.6) and
                // ends near 0.83 on each axis, while a face centre stays at 1. Roundness 1 makes a
                // sphere.
                const Vector3 q(std::clamp(p.x, -inner, inner), std::clamp(p.y, -inner, inner),
                                std::clamp(p.z, -inner, inner));
                const Vector3 d = p - q;
                Vector3 r = d.sqrMagnitude() > 0 ? q + d.normalized() * roundness : p;
                // The push is full at a face centre and zero along its edges, so neighbouring
                // faces still meet there.
                return r * (1 + bulge * (1 - a * a) * (1 - c * c));
            },
            [&](float, float) { return f.n; });
    }
    // Fit the shape to `size` exactly.
    Vector3 lo = b.v.front(), hi = b.v.front();
    for (const Vector3& p : b.v) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    const Vector3 extent = hi - lo;
    for (Vector3& p : b.v) p = Vector3(p.x * size.x / extent.x, p.y * size.y / extent.y, p.z * size.z / extent.z);
    // Smooth normals across the face seams: vertices at one position share the sum of the
    // area-weighted normals of every triangle around it.
    std::map<std::tuple<long, long, long>, Vector3> sums;
    // Rounds positions to steps of 0.0001, so copies of a seam vertex that differ by float error
    // share a key: 0.50001 and 0.49999 both become 5000. Separate vertices closer than that would
    // merge too.
    auto key = [](const Vector3& p) {
        return std::tuple<long, long, long>(std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f));
    };
    // Runs after the scaling to `size`, since uneven scaling changes the directions of the faces.
    for (size_t i = 0; i + 2 < b.t.size(); i += 3) {
        const Vector3& p0 = b.v[static_cast<size_t>(b.t[i])];
        const Vector3& p1 = b.v[static_cast<size_t>(b.t[i + 1])];
        const Vector3& p2 = b.v[static_cast<size_t>(b.t[i + 2])];
        const Vector3 face = Vector3::Cross(p1 - p0, p2 - p0);
        for (size_t k = 0; k < 3; ++k) sums[key(b.v[static_cast<size_t>(b.t[i + k])])] += face;
    }
    for (size_t i = 0; i < b.v.size(); ++i) {
        const Vector3 sum = sums[key(b.v[i])];
        // If the sum is zero, the vertex keeps the flat face normal that Grid gave it.
        if (sum.sqrMagnitude() > 0) b.n[i] = sum.normalized();
    }
    return b.Finish("Blob");
}

} // namespace Primitives

} // namespace eng
