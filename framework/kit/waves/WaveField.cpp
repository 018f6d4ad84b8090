/*
 * Builds a flat surface as shared vertices with index triples, then re-lays it when the patch
 * centre moves. Both builds walk the same quad layout and turn corners into indices through the
 * integer key, so neighbouring quads share vertices. A first build appends each new corner; a
 * moving rebuild marks the slots whose corners survive, then gives the unmarked ones to new
 * corners. Height and normal queries find their cell through the same keys, so they read the
 * current vertex heights and not the mesh.
 */
#include "framework/kit/waves/WaveField.h"

#include "platform/math/Mathf.h"
#include "platform/render/Mesh.h"

#include <algorithm>
#include <cmath>

namespace Groundwork {

namespace {
// The cast drops the fraction, so 0.5 and -0.5 would share key 0; corners must be whole numbers to
// stay distinct.
WaveKey KeyOf(float x, float z) { return {static_cast<int32_t>(x), static_cast<int32_t>(z)}; }
} // namespace

eng::Vector2 WaveField::FindNearestPointOnLine(eng::Vector2 origin, eng::Vector2 end, eng::Vector2 point) {
    const eng::Vector2 heading = end - origin;
    const float length = heading.magnitude();
    const eng::Vector2 d = heading.normalized();
    // For origin (0,0), end (2,2) and point (0.5,1.5), t is about 1.41 and the result is (1,1).
    const float t = eng::Mathf::Clamp(eng::Vector2::Dot(point - origin, d), 0.0f, length);
    return origin + d * t;
}

int WaveField::FindVertex(WaveKey key) const {
    // Linear: the surface has 129 vertices with the defaults.
    for (size_t i = 0; i < posVertices.size(); ++i)
        if (posVertices[i] == key) return static_cast<int>(i);
    return -1;
}

void WaveField::SetBounds() {
    const float b = HalfPatch();
    endWave_x1 = static_cast<float>(CenterWAVE_X) - b;
    endWave_x2 = static_cast<float>(CenterWAVE_X) + b;
    endWave_z1 = static_cast<float>(CenterWAVE_Z) - b;
    endWave_z2 = static_cast<float>(CenterWAVE_Z) + b;
}

// The ring adds 8 vertices outside the patch; a patch of 10 by 10 cells brings 121 more, giving
// 129. Ring edges run straight along the patch, so a raised vertex on the patch border would open
// a gap.
void WaveField::ForEachQuad(const QuadSink& sink) const {
    const float w = Width();
    sink(-w, w, -w, endWave_z1, false);                  // bottom
    sink(-w, endWave_x1, endWave_z1, endWave_z2, false); // left
    sink(endWave_x2, w, endWave_z1, endWave_z2, false);  // right
    sink(-w, w, endWave_z2, w, false);                   // top
    ForEachCell(sink);
}

eng::Vector2 WaveField::UvOf(float x, float z) const {
    const float w = Width();
    return w != 0.0f ? eng::Vector2(x / w, z / w) : eng::Vector2::zero();
}

int32_t WaveField::CenterLimit(int32_t step) const {
    if (step <= 0) step = 1;
    const float limit = Width() - HalfPatch();
    // Ceil minus one keeps the limit itself out: with Width 50, HalfPatch 10 and step 4, 40 / 4
    // gives 9, so the centre stops at 36 and the patch edge at 46.
    const int32_t m = static_cast<int32_t>(std::ceil(limit / static_cast<float>(step))) - 1;
    return std::max(m, 0) * step;
}

// ---- First build ----

void WaveField::Raschet_Wave() {
    newVertices.clear();
    newUV.clear();
    posVertices.clear();
    newTriangles.clear();
    SetBounds();
    ForEachQuad(
        [this](float x1, float x2, float z1, float z2, bool isPatch) { Add_Cube(x1, x2, z1, z2, isPatch); });
    isVerticesSAME.assign(newVertices.size(), false);
}

void WaveField::Add_Cube(float x1, float x2, float z1, float z2, bool isPatch) {
    const int a = Add_Point(x1, z1, isPatch);
    const int b = Add_Point(x1, z2, isPatch);
    const int c = Add_Point(x2, z2, isPatch);
    const int d = Add_Point(x2, z1, isPatch);
    newTriangles.insert(newTriangles.end(), {a, b, c, a, c, d});
}

int WaveField::Add_Point(float x, float z, bool isPatch) {
    const WaveKey key = KeyOf(x, z);
    // The first quad to reach a corner decides its isPatch; patch corners shared with the ring
    // arrive as ring vertices, because the ring is walked first.
    if (const int i = FindVertex(key); i >= 0) return i;
    const int i = static_cast<int>(newVertices.size());
    newVertices.emplace_back(x, 0.0f, z);
    newUV.push_back(UvOf(x, z));
    posVertices.push_back(key);
    PointAdded(i, isPatch);
    return i;
}

// ---- Moving rebuild ----

void WaveField::Raschet_Wave__Update() {
    std::fill(isVerticesSAME.begin(), isVerticesSAME.end(), false);
    SetBounds();
    // Marking must cover the whole layout before any slot is reassigned, or a corner needed by a
    // later quad could lose its slot and height.
    ForEachQuad([this](float x1, float x2, float z1, float z2, bool) { Add_Cube__Update(x1, x2, z1, z2); });
    newTriangles.clear();
    ForEachQuad([this](float x1, float x2, float z1, float z2, bool isPatch) {
        Add_Cube__Update2(x1, x2, z1, z2, isPatch);
    });
}

void WaveField::Add_Cube__Update(float x1, float x2, float z1, float z2) {
    Add_Point__Update(x1, z1);
    Add_Point__Update(x1, z2);
    Add_Point__Update(x2, z2);
    Add_Point__Update(x2, z1);
}

void WaveField::Add_Point__Update(float x, float z) {
    if (const int i = FindVertex(KeyOf(x, z)); i >= 0) isVerticesSAME[static_cast<size_t>(i)] = true;
}

void WaveField::Add_Cube__Update2(float x1, float x2, float z1, float z2, bool isPatch) {
    const int a = Add_Point__Update2(x1, z1, isPatch);
    const int b = Add_Point__Update2(x1, z2, isPatch);
    const int c = Add_Point__Update2(x2, z2, isPatch);
    const int d = Add_Point__Update2(x2, z1, isPatch);
    newTriangles.insert(newTriangles.end(), {a, b, c, a, c, d});
}

int WaveField::FreeSlot() const {
    // Counting down reuses the vertices appended last first, and the test before the decrement
    // ends the loop cleanly on an empty list.
    for (size_t i = isVerticesSAME.size(); i-- > 0;)
        if (!isVerticesSAME[i]) return static_cast<int>(i);
    return -1;
}

int WaveField::Add_Point__Update2(float x, float z, bool isPatch) {
    const WaveKey key = KeyOf(x, z);
    if (const int i = FindVertex(key); i >= 0) return i;
    const int slot = FreeSlot();
    if (slot < 0) {
        // Only a layout with more distinct corners than the first build gets here (the centre is
        // kept inside the square, so it does not happen); growing keeps every index valid.
        const int i = Add_Point(x, z, isPatch);
        isVerticesSAME.push_back(true);
        return i;
    }
    const auto s = static_cast<size_t>(slot);
    isVerticesSAME[s] = true;
    posVertices[s] = key;
    newUV[s] = UvOf(x, z);
    // The position in newVertices still belongs to the old corner here; placing the vertex and
    // choosing its height is left to PointMoved.
    PointMoved(slot, x, z, isPatch);
    return slot;
}

// ---- Queries ----

bool WaveField::InsidePatch(float x, float z) const {
    return endWave_x1 < x && x < endWave_x2 && endWave_z1 < z && z < endWave_z2;
}

bool WaveField::CellAt(const eng::Vector3& pos, float s, eng::Vector2 (&p)[4], int (&idx)[4]) const {
    if (!(s > 0.0f)) return false;
    // Floor, unlike a cast, also rounds down below zero: x = -0.5 with s = 2 gives -2. Patch
    // corners must therefore lie on multiples of s, or the key lookup fails.
    p[0] = eng::Vector2(std::floor(pos.x / s) * s, std::floor(pos.z / s) * s);
    p[1] = p[0] + eng::Vector2(0, s);
    p[2] = p[0] + eng::Vector2(s, s);
    p[3] = p[0] + eng::Vector2(s, 0);
    if (!InsidePatch(pos.x, pos.z)) return false;
    for (int k = 0; k < 4; ++k) {
        idx[k] = FindVertex(KeyOf(p[k].x, p[k].y));
        if (idx[k] < 0) return false;
    }
    return true;
}

namespace {
// Whether the cell's triangle under the point is P0-P1-P2 (else P0-P2-P3); cells split along P0-P2.
bool NearerP1(eng::Vector2 pt, eng::Vector2 p1, eng::Vector2 p3) {
    // In a cell from (0,0) to (2,2), the point (0.5,1.5) is 1 from P1 and 3 from P3, so P1 wins; a
    // tie on the diagonal goes to P3.
    return std::fabs(pt.x - p1.x) + std::fabs(pt.y - p1.y) < std::fabs(pt.x - p3.x) + std::fabs(pt.y - p3.y);
}
} // namespace

eng::Vector3 WaveField::HeightAt(const eng::Vector3& pos, float s) const {
    eng::Vector2 p[4];
    int idx[4];
    if (!CellAt(pos, s, p, idx)) return {pos.x, 0.0f, pos.z};
    const eng::Vector2 pt(pos.x, pos.z);
    const bool m1 = NearerP1(pt, p[1], p[3]);
    const eng::Vector2 m = m1 ? p[1] : p[3];
    auto y = [this, &idx](int k) { return newVertices[static_cast<size_t>(idx[k])].y; };
    const float yM = m1 ? y(1) : y(3);

    const float d0 = eng::Vector2::Distance(pt, p[0]);
    const float d2 = eng::Vector2::Distance(pt, p[2]);
    // Height on the diagonal, weighted by the distances to its two ends.
    const float yD = eng::Mathf::Lerp(y(0), y(2), d0 / (d0 + d2));

    const eng::Vector2 q = FindNearestPointOnLine(p[0], p[2], pt);
    const float dQ = eng::Vector2::Distance(pt, q);
    const float dM = eng::Vector2::Distance(pt, m);
    // Blends from the diagonal towards the off-diagonal corner. With heights 0, 3 and 2 at P0, P1
    // and P2 of that cell, (0.5,1.5) gets yD = 1 and equal distances, so h = 2.
    const float h = eng::Mathf::Lerp(yD, yM, dQ + dM > 0.0f ? dQ / (dM + dQ) : 0.0f);
    return {pos.x, h, pos.z};
}

eng::Vector3 WaveField::NormalAt(const eng::Vector3& pos, float s) const {
    eng::Vector2 p[4];
    int idx[4];
    if (!CellAt(pos, s, p, idx)) return eng::Vector3::up();
    auto v = [this, &idx](int k) { return newVertices[static_cast<size_t>(idx[k])]; };
    const eng::Vector3 v0 = v(0);
    // The operand order follows the triangle winding, so a flat cell gives up, the same as outside
    // the patch.
    if (NearerP1(eng::Vector2(pos.x, pos.z), p[1], p[3]))
        return eng::Vector3::Cross(v(1) - v0, v(2) - v0).normalized();
    return eng::Vector3::Cross(v(2) - v0, v(3) - v0).normalized();
}

void WaveField::RefreshMesh(eng::Mesh* mesh) const {
    if (!mesh) return;
    mesh->Clear();
    mesh->SetVertices(newVertices);
    mesh->SetUVs(0, newUV);
    mesh->SetTriangles(newTriangles);
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    mesh->Optimize();
}

} // namespace Groundwork
