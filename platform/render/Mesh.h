#pragma once
// Triangle meshes: positions, normals, UV channel 0, optional colours and skin weights, split into
// submeshes that lie back to back in one index list. Meshes are shared through MeshPtr; a renderer
// that changes its mesh takes its own copy first (MeshFilter::mesh()).
#include "platform/math/Bounds.h"
#include "platform/math/Color.h"
#include "platform/math/ConvexSource.h"
#include "platform/math/Matrix4x4.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eng {

enum class MeshTopology { Triangles = 0, Lines = 3, Points = 5 };

struct SubMeshDescriptor {
    int indexStart = 0;
    int indexCount = 0;
    MeshTopology topology = MeshTopology::Triangles;
    int baseVertex = 0;
    int firstVertex = 0;
    int vertexCount = 0;
    Bounds bounds;
};

// Up to four bones per vertex; weights sum to 1.
struct BoneWeight {
    int boneIndex0 = 0, boneIndex1 = 0, boneIndex2 = 0, boneIndex3 = 0;
    float weight0 = 1, weight1 = 0, weight2 = 0, weight3 = 0;
};

// A mesh is also a point source for convex mesh colliders.
class Mesh : public IConvexMeshSource {
public:
    Mesh();
    Mesh(const Mesh& other);
    Mesh& operator=(const Mesh& other);
    ~Mesh() override;

    std::string name;

    const std::vector<Vector3>& vertices() const { return vertices_; }
    void SetVertices(std::vector<Vector3> v);
    int vertexCount() const { return static_cast<int>(vertices_.size()); }
    const std::vector<Vector3>& normals() const { return normals_; }
    void SetNormals(std::vector<Vector3> n);
    // Trade the list for the caller's, which gets the old one: a mesh rewritten every frame keeps
    // two buffers that way and allocates nothing.
    void SwapVertices(std::vector<Vector3>& v);
    void SwapNormals(std::vector<Vector3>& n);
    // Channel 0 only; other channels are not stored.
    const std::vector<Vector2>& uv() const { return uv_; }
    void SetUVs(int channel, std::vector<Vector2> uv);
    const std::vector<Color>& colors() const { return colors_; }
    void SetColors(std::vector<Color> c);

    // The whole index list, every submesh in order.
    const std::vector<int>& triangles() const { return indices_; }
    // Replaces the whole index list with one submesh.
    void SetTriangles(std::vector<int> triangles);
    // Replaces submesh `submesh`'s indices, shifting the later submeshes.
    void SetTriangles(const std::vector<int>& triangles, int submesh);
    std::vector<int> GetTriangles(int submesh) const;
    int subMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // Grows with empty submeshes or drops the last ones (their indices go too).
    void SetSubMeshCount(int count);
    const SubMeshDescriptor& GetSubMesh(int index) const { return subMeshes_.at(static_cast<size_t>(index)); }
    // Descriptors over the current index list; ranges outside it are clamped.
    void SetSubMeshes(std::vector<SubMeshDescriptor> descriptors);

    const std::vector<BoneWeight>& boneWeights() const { return boneWeights_; }
    void SetBoneWeights(std::vector<BoneWeight> w);
    const std::vector<Matrix4x4>& bindposes() const { return bindposes_; }
    void SetBindposes(std::vector<Matrix4x4> m);

    // Flat-shared normals: each vertex gets the normalised sum of the area-weighted normals of the
    // triangles that use it.
    void RecalculateNormals();
    void RecalculateBounds();
    // Drops vertices no triangle uses and renumbers the rest in first-use order; the look is kept.
    void Optimize();
    // Empties every array; keeps the name.
    void Clear();

    const Bounds& bounds() const { return bounds_; }
    void SetBounds(const Bounds& b) {
        bounds_ = b;
        if (!private_) ++Edits();
    }

    // Bumps on every change, so GPU copies know when to re-upload.
    uint64_t version() const { return version_; }
    // Bumps on every change of any mesh (but those a renderer keeps to itself), so caches of mesh
    // boxes can skip their checks while it holds.
    static uint64_t edits() { return Edits(); }
    // For a mesh only its renderer sees (a skin's deformed copy): its changes leave edits() alone.
    void SetPrivateToRenderer() { private_ = true; }
    std::span<const Vector3> colliderVertices() const override { return vertices_; }
    uint64_t colliderVersion() const override { return version_; }
    // Unique per mesh object, for grouping draws.
    uint32_t id() const { return id_; }

    // Whether the arrays are consistent (parallel arrays of the vertex count, indices in range).
    bool IsValid(std::string* why = nullptr) const;

private:
    void Touch() {
        ++version_;
        if (!private_) ++Edits();
    }
    static uint64_t& Edits() {
        static uint64_t edits = 0;
        return edits;
    }

    std::vector<Vector3> vertices_;
    std::vector<Vector3> normals_;
    std::vector<Vector2> uv_;
    std::vector<Color> colors_;
    std::vector<int> indices_;
    std::vector<SubMeshDescriptor> subMeshes_;
    std::vector<BoneWeight> boneWeights_;
    std::vector<Matrix4x4> bindposes_;
    Bounds bounds_;
    uint64_t version_ = 1;
    uint32_t id_;
    bool private_ = false;
};

using MeshPtr = std::shared_ptr<Mesh>;

enum class PrimitiveType { Box = 0, Sphere = 1, Capsule = 2, Cylinder = 3, Plane = 4, Cone = 5, Quad = 6, Blob = 7 };

// Procedural primitives, centred on the origin, +y up, with normals, UVs and bounds.
namespace Primitives {
// size: full extents.
MeshPtr Box(const Vector3& size = {1, 1, 1});
MeshPtr Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
// height includes both caps; the axis is y.
MeshPtr Capsule(float radius = 0.5f, float height = 2, int segments = 24, int rings = 8);
MeshPtr Cylinder(float radius = 0.5f, float height = 2, int segments = 24);
// In the x-z plane, facing +y, subdivided into cells.
MeshPtr Plane(const Vector2& size = {10, 10}, int cellsX = 10, int cellsZ = 10);
// Base at y = -height/2, apex at +height/2.
MeshPtr Cone(float radius = 0.5f, float height = 1, int segments = 24);
// In the x-y plane, facing -z (towards a camera looking along +z).
MeshPtr Quad(const Vector2& size = {1, 1});
// A soft rounded body filling `size`: a box whose edges are rounded with `roundness` (a fraction of
// each half-extent: near 0 a box, 1 an ellipsoid) and whose faces swell outwards by `bulge` (a
// fraction of the half-extent at each face centre), like a jelly. segments: grid cells per face side.
MeshPtr Blob(const Vector3& size = {1, 1, 1}, float roundness = 0.3f, float bulge = 0.1f, int segments = 8);
} // namespace Primitives

} // namespace eng
