/*
 * Cuts the part of a mesh that lies in a box out into a piece with its own vertices, triangles and
 * collider points. Get_VerticesOldNew numbers the vertices inside the box, and CreatMesh takes
 * that map, appends the outside corners of triangles that cross the border, and pulls those
 * corners towards the inside. It then adds the back side if one is asked for and can recentre the
 * result. CreatMesh extends the caller's map, so each piece needs a fresh one. Random cut
 * fractions are drawn in pairing order, so that order is part of the result.
 */
#pragma once
// The slicer written step by step the plain way: a hash map for the selection, every triangle of the
// source walked for every piece, and linear searches for the pairings (is this corner paired yet?)
// and for the one-out triangle that shares an edge. The module's slicer must give the same piece,
// vertex for vertex; tests and the benchmark compare against this.
//
// It differs from the plainest reading in one place, as the module does: an empty submesh is
// stepped over, so a triangle always lands in the submesh it belongs to.
#include "framework/core/Rand.h"
#include "framework/kit/meshbreak/MeshSlicer.h"
#include "platform/render/Mesh.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace literal {

using eng::Vector2;
using eng::Vector3;
using Groundwork::Razrezaem;
using Groundwork::TypeBackWall;

// Source index -> piece index, walked in insertion order.
struct OrderedMap {
    // `entries` holds the insertion order and `at` answers lookups. They describe the same pairs
    // only as long as additions go through Add.
    std::vector<std::pair<int, int>> entries;
    std::unordered_map<int, int> at;
    bool Contains(int key) const { return at.count(key) != 0; }
    // Throws std::out_of_range for an unknown key, where the hash map's own operator[] would
    // quietly insert a zero.
    int operator[](int key) const { return at.at(key); }
    // The key must be new. A repeated key would gain a second entry while the lookup kept its
    // first value, so callers check Contains beforehand.
    void Add(int key, int value) {
        entries.emplace_back(key, value);
        at.emplace(key, value);
    }
    int size() const { return static_cast<int>(entries.size()); }
};

struct Piece {
    std::vector<Vector3> newVertices;
    std::vector<int> newTriangles;
    std::vector<eng::SubMeshDescriptor> newSubMesh;
    std::vector<Vector3> verticesForCol;
    // The midpoint that was subtracted from the vertices, or zero if they were left in the
    // source's space.
    Vector3 offsetCenter;
    std::vector<Vector2> newUV1;
};

inline OrderedMap Get_VerticesOldNew(const std::vector<Vector3>& verticesOld, Vector3 mn, Vector3 mx) {
    OrderedMap out;
    for (int i = 0; i < static_cast<int>(verticesOld.size()); ++i) {
        // Both ends of the box are inclusive, so a vertex exactly on a face shared by two boxes is
        // selected for each of them.
        const Vector3& p = verticesOld[static_cast<size_t>(i)];
        if (p.x >= mn.x && p.x <= mx.x && p.y >= mn.y && p.y <= mx.y && p.z >= mn.z && p.z <= mx.z)
            out.Add(i, out.size());
    }
    return out;
}

inline Piece CreatMesh(const eng::Mesh& OldMesh, OrderedMap& VerticesOldNew, Razrezaem razrezaem,
                       TypeBackWall typeBackWall, bool isChangeCenter, float widthWall) {
    // 1.
    const std::vector<Vector3>& verticesOld = OldMesh.vertices();
    const std::vector<int>& trianglesOld = OldMesh.triangles();
    const int S = OldMesh.subMeshCount();
    const std::vector<Vector2>& uvOld = OldMesh.uv();
    std::vector<int> end(static_cast<size_t>(S));
    for (int s = 0; s < S; ++s)
        end[static_cast<size_t>(s)] = OldMesh.GetSubMesh(s).indexStart + OldMesh.GetSubMesh(s).indexCount;

    // 2.
    std::vector<std::vector<int>> T(static_cast<size_t>(S)), IN1(static_cast<size_t>(S)),
        OUT1(static_cast<size_t>(S)), IN2(static_cast<size_t>(S)), OUT2(static_cast<size_t>(S));
    // A snapshot of the selection is needed because the map grows with outside corners during the
    // walk. Testing against the grown map would make those corners count as inside for later
    // triangles.
    const OrderedMap inside = VerticesOldNew;
    int next = VerticesOldNew.size();

    // 3.
    int s = 0;
    // `s` only moves forward, so the submeshes must lie in the index buffer in order. With ends 6,
    // 6 and 9, the triangle at t = 6 steps past both the first submesh and the empty second one.
    for (int t = 0; t + 2 < static_cast<int>(trianglesOld.size()); t += 3) {
        while (s + 1 < S && t + 1 >= end[static_cast<size_t>(s)]) ++s;
        const int c3[3] = {trianglesOld[static_cast<size_t>(t)], trianglesOld[static_cast<size_t>(t) + 1],
                           trianglesOld[static_cast<size_t>(t) + 2]};
        if (!inside.Contains(c3[0]) && !inside.Contains(c3[1]) && !inside.Contains(c3[2])) continue;
        // Outside corners get numbers after all the selected ones, in the order they are first
        // met. A corner shared by several triangles is added once.
        for (int c : c3)
            if (!VerticesOldNew.Contains(c)) VerticesOldNew.Add(c, next++);
        for (int c : c3) T[static_cast<size_t>(s)].push_back(VerticesOldNew[c]);
        int outs = 0;
        for (int c : c3) outs += inside.Contains(c) ? 0 : 1;
        // Corners are stored in triangle order, so triangle l with one corner outside owns
        // IN1[2l], IN1[2l + 1] and OUT1[l]. With two outside the layout is mirrored: IN2[k],
        // OUT2[2k] and OUT2[2k + 1].
        if (outs == 1)
            for (int c : c3)
                (inside.Contains(c) ? IN1 : OUT1)[static_cast<size_t>(s)].push_back(VerticesOldNew[c]);
        if (outs == 2)
            for (int c : c3)
                (inside.Contains(c) ? IN2 : OUT2)[static_cast<size_t>(s)].push_back(VerticesOldNew[c]);
    }

    // 4.
    const int n = VerticesOldNew.size();
    const bool back = typeBackWall == TypeBackWall::thin || typeBackWall == TypeBackWall::fat;
    if (back)
        for (auto& Ts : T) {
            // Reversing the indices flips the winding so the back faces the other way: 0, 1, 2
            // with n = 3 gains 5, 4, 3. The reversed copy is made first because appending to Ts
            // can invalidate its iterators.
            std::vector<int> rev(Ts.rbegin(), Ts.rend());
            for (int i : rev) Ts.push_back(i + n);
        }

    // Two parallel lists: the outside corner to move and the inside corner it moves towards. The
    // first pairing of a corner wins, so it is moved at most once.
    std::vector<int> newVerticesOutToIn1, newVerticesOutToIn2;
    auto paired = [&](int out) {
        return std::find(newVerticesOutToIn1.begin(), newVerticesOutToIn1.end(), out) !=
               newVerticesOutToIn1.end();
    };
    auto CatTreugolnik = [&](int in1, int out1, int in2, int out2) {
        if (!paired(out1)) {
            newVerticesOutToIn1.push_back(out1);
            newVerticesOutToIn2.push_back(in1);
        }
        if (!paired(out2)) {
            newVerticesOutToIn1.push_back(out2);
            newVerticesOutToIn2.push_back(in2);
        }
    };
    auto CatTreugolnik2 = [&](int in1, int out1) {
        if (!paired(out1)) {
            newVerticesOutToIn1.push_back(out1);
            newVerticesOutToIn2.push_back(in1);
        }
    };

    // 5.
    for (size_t sm = 0; sm < static_cast<size_t>(S); ++sm)
        for (size_t k = 0; k < IN2[sm].size(); ++k) {
            const int I = IN2[sm][k], A = OUT2[sm][2 * k], B = OUT2[sm][2 * k + 1];
            bool found = false;
            for (size_t l = 0; l < OUT1[sm].size() && !found; ++l) {
                const int P = IN1[sm][2 * l], Q = IN1[sm][2 * l + 1], O = OUT1[sm][l];
                found = true;
                if (O == A && I == P)
                    CatTreugolnik(I, B, Q, A);
                else if (O == A && I == Q)
                    CatTreugolnik(I, B, P, A);
                else if (O == B && I == P)
                    CatTreugolnik(I, A, Q, B);
                else if (O == B && I == Q)
                    CatTreugolnik(I, A, P, B);
                else
                    found = false;
            }
            if (!found) CatTreugolnik(I, A, I, B);
        }

    // 6.
    for (size_t sm = 0; sm < static_cast<size_t>(S); ++sm)
        for (size_t l = 0; l < OUT1[sm].size(); ++l) CatTreugolnik2(IN1[sm][2 * l + 1], OUT1[sm][l]);

    // 7.
    if (typeBackWall == TypeBackWall::fat)
        for (size_t sm = 0; sm < static_cast<size_t>(S); ++sm)
            for (size_t k = 0; k < IN2[sm].size(); ++k) {
                const int A = OUT2[sm][2 * k], B = OUT2[sm][2 * k + 1];
                // Four triangles cover the quad between the cut edge A-B and its back copy, two
                // for each winding, so the wall can be seen from both sides.
                for (int i : {A, B, A + n, B, B + n, A + n, B, A, A + n, B + n, B, A + n}) T[sm].push_back(i);
            }

    Piece piece;
    // 8.
    for (const auto& Ts : T) piece.newTriangles.insert(piece.newTriangles.end(), Ts.begin(), Ts.end());
    // 9.
    const size_t count = back ? 2 * static_cast<size_t>(n) : static_cast<size_t>(n);
    std::vector<Vector3>& v = piece.newVertices;
    std::vector<Vector2>& uv = piece.newUV1;
    v.resize(count);
    uv.resize(count);
    // Each vertex and its UV are copied by source index, so the source needs a UV for every vertex
    // used. With a back side, the upper half of the arrays stays unset until step 11.
    for (const auto& [src, dst] : VerticesOldNew.entries) {
        v[static_cast<size_t>(dst)] = verticesOld[static_cast<size_t>(src)];
        uv[static_cast<size_t>(dst)] = uvOld[static_cast<size_t>(src)];
    }
    // 10.
    for (size_t p = 0; p < newVerticesOutToIn1.size(); ++p) {
        float f;
        if (razrezaem == Razrezaem::rovno_5)
            f = 0.5f;
        else if (razrezaem == Razrezaem::random_3_7)
            f = std::clamp(Groundwork::Rand::Float(0.3f, 0.7f), 0.0f, 1.0f);
        else
            continue;
        // Only outside corners move and their partners are always inside, so the order of moves
        // does not alter the partners. With f = 0.5 a corner at 2 whose partner is at 0 lands on
        // 1.
        Vector3& o = v[static_cast<size_t>(newVerticesOutToIn1[p])];
        const Vector3& i = v[static_cast<size_t>(newVerticesOutToIn2[p])];
        o = o + (i - o) * f;
    }
    // 11.
    if (back)
        for (size_t j = 0; j < static_cast<size_t>(n); ++j) {
            // Runs after the corners have moved, so the back follows the cut outline. A fat wall
            // shifts each coordinate towards zero by widthWall: with 0.2, 0.5 becomes 0.3 and -0.5
            // becomes -0.3, while 0.1 crosses over to -0.1.
            Vector3 b = v[j];
            if (typeBackWall == TypeBackWall::fat)
                for (int a = 0; a < 3; ++a) b[a] = b[a] < 0 ? b[a] + widthWall : b[a] - widthWall;
            v[static_cast<size_t>(n) + j] = b;
            uv[static_cast<size_t>(n) + j] = uv[j];
        }
    // 12.
    int start = 0;
    // Submeshes that received no triangles still get a descriptor with a count of 0, so submesh
    // numbers match the source's.
    for (const auto& Ts : T) {
        eng::SubMeshDescriptor d;
        d.indexStart = start;
        d.indexCount = static_cast<int>(Ts.size());
        d.topology = eng::MeshTopology::Triangles;
        piece.newSubMesh.push_back(d);
        start += static_cast<int>(Ts.size());
    }
    // 13.
    float mn[3] = {100, 100, 100}, mx[3] = {-100, -100, -100};
    // Slots 0 to 2 hold the vertices with the lowest x, y and z, slots 3 to 5 those with the
    // highest. Strict comparisons keep the first vertex on a tie, and one vertex can fill several
    // slots.
    Vector3 at[6];
    for (const Vector3& p : v)
        for (int a = 0; a < 3; ++a) {
            if (p[a] < mn[a]) {
                mn[a] = p[a];
                at[a] = p;
            }
            if (p[a] > mx[a]) {
                mx[a] = p[a];
                at[3 + a] = p;
            }
        }
    // This is the middle of the extents, not the average of the vertices. The six extreme points
    // were stored before any recentring, so step 15 has to subtract the same offset from them.
    piece.offsetCenter = Vector3((mn[0] + mx[0]) / 2, (mn[1] + mx[1]) / 2, (mn[2] + mx[2]) / 2);
    // 14.
    if (isChangeCenter)
        for (Vector3& p : v) p = p - piece.offsetCenter;
    else
        piece.offsetCenter = Vector3(0, 0, 0);
    // 15.
    for (const Vector3& p : at) piece.verticesForCol.push_back(p - piece.offsetCenter);
    return piece;
}

} // namespace literal
