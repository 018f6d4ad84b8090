#pragma once
// The ground surface shared by the sea and the sand: one large flat square centred on the world
// origin, with a finer square patch of cells in its middle whose vertices carry their own heights.
// The lists below are the surface; the mesh is only a copy of them. A moving rebuild reuses vertex
// slots by key, so a vertex that stays keeps its index and height (and the sea its tween).
#include "platform/math/Vector.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace eng {
class Mesh;
}

namespace Groundwork {

// A vertex's identity: its x and z truncated toward zero. Corner coordinates are whole numbers.
struct WaveKey {
    int32_t x = 0;
    int32_t z = 0;
    friend bool operator==(const WaveKey&, const WaveKey&) = default;
};

class WaveField {
public:
    virtual ~WaveField() = default;

    // Centre of the patch.
    int32_t CenterWAVE_X = 0;
    int32_t CenterWAVE_Z = 0;
    // Bounds of the patch.
    float endWave_x1 = 0, endWave_x2 = 0, endWave_z1 = 0, endWave_z2 = 0;

    std::vector<eng::Vector3> newVertices;
    // Parallel to newVertices.
    std::vector<eng::Vector2> newUV;
    std::vector<WaveKey> posVertices;
    // Three vertex indices per triangle.
    std::vector<int> newTriangles;
    // One per vertex; during a moving rebuild, whether the slot is taken by the new layout.
    std::vector<bool> isVerticesSAME;

    // The point of the segment origin-end nearest to point.
    static eng::Vector2 FindNearestPointOnLine(eng::Vector2 origin, eng::Vector2 end, eng::Vector2 point);

    // Index of the vertex with this key, or -1.
    int FindVertex(WaveKey key) const;

    // The first build (Raschet_Wave): the ring quads, then the patch cells.
    void Raschet_Wave();
    // The moving rebuild (Raschet_Wave__Update) after the centre changed.
    void Raschet_Wave__Update();

protected:
    // Ring quads around the patch, then the patch cells: (x1, x2, z1, z2, isPatch).
    using QuadSink = std::function<void(float, float, float, float, bool)>;

    // Half the side of the whole square.
    virtual float Width() const = 0;
    // Half the side of the patch, for its bounds.
    virtual float HalfPatch() const = 0;
    // The patch cells, in build order (x outer, z inner, both ascending).
    virtual void ForEachCell(const QuadSink& sink) const = 0;
    // A vertex was appended at index i during the first build (y = 0 so far).
    virtual void PointAdded(int i, bool isPatch) = 0;
    // Slot i takes the new corner (x, z) during a moving rebuild; key and texture coordinates are set.
    virtual void PointMoved(int i, float x, float z, bool isPatch) = 0;

    // Surface height under pos: pos with y taken from the patch, or 0 outside it. s is the cell side.
    eng::Vector3 HeightAt(const eng::Vector3& pos, float s) const;
    // Normal of the patch triangle under pos, or up outside the patch.
    eng::Vector3 NormalAt(const eng::Vector3& pos, float s) const;
    // Strictly inside the patch bounds.
    bool InsidePatch(float x, float z) const;
    // Copies the lists into mesh (no-op for null).
    void RefreshMesh(eng::Mesh* mesh) const;

    eng::Vector2 UvOf(float x, float z) const;
    // Largest centre coordinate, a multiple of step, that keeps the patch strictly inside the square.
    int32_t CenterLimit(int32_t step) const;

private:
    void ForEachQuad(const QuadSink& sink) const;
    void SetBounds();

    int Add_Point(float x, float z, bool isPatch);
    void Add_Cube(float x1, float x2, float z1, float z2, bool isPatch);
    void Add_Point__Update(float x, float z);
    void Add_Cube__Update(float x1, float x2, float z1, float z2);
    int Add_Point__Update2(float x, float z, bool isPatch);
    void Add_Cube__Update2(float x1, float x2, float z1, float z2, bool isPatch);
    // Highest index whose flag is clear, or -1.
    int FreeSlot() const;
    // The cell corners of pos (P0, P1, P2, P3) and their vertex indices; false outside the patch.
    bool CellAt(const eng::Vector3& pos, float s, eng::Vector2 (&p)[4], int (&idx)[4]) const;
};

} // namespace Groundwork
