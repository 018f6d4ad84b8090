/*
 * Checks mesh data on the CPU alone: the built-in primitive shapes, and the edits a mesh supports
 * after it is built. One parameterised test runs the same validity, winding and size checks over a
 * table of shapes, and blobs get a further test of their rounding. The editing tests start from a
 * small quad with one vertex no triangle uses, which shows whether an operation works from the
 * vertices or from the indices.
 */
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

namespace {

using namespace eng;

// A shape to build and the full size its bounds must have, compared exactly. The mesh is made
// inside the test, not when the table is built.
struct PrimitiveCase {
    const char* name;
    std::function<MeshPtr()> make;
    Vector3 size;
};
// GoogleTest finds this by argument lookup and prints the name for a failing case; without it the
// struct would be dumped as raw bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

class Primitive : public ::testing::TestWithParam<PrimitiveCase> {};

// Front faces wind clockwise: each triangle's cross product must point the way its authored
// normals do, or the backend would cull the outside away.
TEST_P(Primitive, IsConsistentWindsOutwardAndFillsItsSize) {
    const PrimitiveCase& c = GetParam();
    MeshPtr m = c.make();
    std::string why;
    // Fatal, because the loop below uses the triangle indices to read the vertex and normal arrays
    // unchecked.
    ASSERT_TRUE(m->IsValid(&why)) << why;
    ASSERT_EQ(m->normals().size(), m->vertices().size());
    ASSERT_EQ(m->uv().size(), m->vertices().size());
    EXPECT_EQ(m->bounds().size(), c.size);
    EXPECT_EQ(m->bounds().center, Vector3::zero());
    const auto& v = m->vertices();
    const auto& n = m->normals();
    const auto& t = m->triangles();
    int checked = 0;
    // Adding 2 to i, rather than taking 2 from the unsigned size, keeps an empty list from
    // wrapping round to a huge limit.
    for (size_t i = 0; i + 2 < t.size(); i += 3) {
        const size_t a = static_cast<size_t>(t[i]), b = static_cast<size_t>(t[i + 1]), d = static_cast<size_t>(t[i + 2]);
        // For (0,0,0), (0,1,0), (1,1,0) this is (0,1,0) x (1,1,0) = (0,0,-1): clockwise as seen
        // from -z, and pointing back at that viewer.
        const Vector3 face = Vector3::Cross(v[b] - v[a], v[d] - v[a]);
        if (face.sqrMagnitude() < 1e-10f) continue; // pole slivers
        // The sum is left unnormalised because only the sign of the dot product matters.
        const Vector3 authored = n[a] + n[b] + n[d];
        EXPECT_GT(Vector3::Dot(face, authored), 0) << c.name << " triangle " << i / 3;
        ++checked;
    }
    // Without this, a mesh of nothing but slivers would pass with no triangle compared.
    EXPECT_GT(checked, 0);
}

// The sizes show how the arguments are read: a capsule's height of 3 includes its caps, a plane's
// second length runs along z, and a quad's along y.
const PrimitiveCase kPrimitives[] = {
    {"Box", [] { return Primitives::Box({1, 2, 3}); }, {1, 2, 3}},
    {"Sphere", [] { return Primitives::Sphere(0.5f, 16, 8); }, {1, 1, 1}},
    {"Capsule", [] { return Primitives::Capsule(0.5f, 3, 16, 4); }, {1, 3, 1}},
    {"Cylinder", [] { return Primitives::Cylinder(0.5f, 2, 16); }, {1, 2, 1}},
    {"Plane", [] { return Primitives::Plane({4, 6}, 2, 3); }, {4, 0, 6}},
    {"Cone", [] { return Primitives::Cone(0.5f, 1, 16); }, {1, 1, 1}},
    {"Quad", [] { return Primitives::Quad({2, 1}); }, {2, 1, 0}},
    {"Blob", [] { return Primitives::Blob({2, 1.6f, 2.4f}, 0.4f, 0.12f, 6); }, {2, 1.6f, 2.4f}},
    {"BlobBoxy", [] { return Primitives::Blob({1, 1, 1}, 0.05f, 0, 4); }, {1, 1, 1}},
};
// The name becomes part of the test's name, so each must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Mesh, Primitive, ::testing::ValuesIn(kPrimitives),
                         [](const auto& info) { return std::string(info.param.name); });

// A blob is neither a box nor a sphere: its rounded corners fall inside the box of its size, its
// swollen faces bulge past the ellipsoid it would be at full roundness, and across the face seams
// its normals are smooth (one normal per position).
TEST(Mesh, BlobIsRoundedSwollenAndSmooth) {
    // Measures a blob that fits a cube of half size 1. Along the diagonal a sharp corner would
    // reach sqrt(3), about 1.73, and a sphere of radius 1 would reach 1, so the first result
    // places the shape between the two.
    auto roundness = [](float r, float bulge) {
        MeshPtr m = Primitives::Blob({2, 2, 2}, r, bulge, 8);
        float corner = 0;  // largest distance along a box diagonal
        float centre = 0;  // distance at the +x face centre
        for (const Vector3& p : m->vertices()) {
            corner = std::max(corner, Vector3::Dot(p, Vector3(1, 1, 1).normalized()));
            if (std::abs(p.y) < 1e-4f && std::abs(p.z) < 1e-4f) centre = std::max(centre, p.x);
        }
        return std::pair(corner, centre);
    };
    const auto [boxCorner, boxCentre] = roundness(0.05f, 0);
    const auto [r20Corner, r20Centre] = roundness(0.2f, 0.1f);
    const auto [r40Corner, r40Centre] = roundness(0.4f, 0.1f);
    EXPECT_NEAR(boxCentre, 1, 1e-4f);
    EXPECT_NEAR(r40Centre, 1, 1e-4f) << "fitted to its size";
    EXPECT_GT(boxCorner, 1.65f) << "nearly a box: the corner reaches towards sqrt(3)";
    EXPECT_LT(r20Corner, boxCorner);
    EXPECT_LT(r40Corner, r20Corner) << "rounder at higher roundness";
    EXPECT_GT(r40Corner, 1.0f) << "still fuller than the sphere of its size";

    MeshPtr m = Primitives::Blob({2, 1.6f, 2.4f}, 0.4f, 0.12f, 6);
    const auto& v = m->vertices();
    const auto& n = m->normals();
    int seams = 0;
    // Compares every pair once. Vertices less than 1e-4 apart count as one position, and their
    // normals may differ by less than 1e-3.
    for (size_t i = 0; i < v.size(); ++i)
        for (size_t j = i + 1; j < v.size(); ++j)
            if ((v[i] - v[j]).sqrMagnitude() < 1e-8f) {
                ++seams;
                EXPECT_LT((n[i] - n[j]).sqrMagnitude(), 1e-6f) << "vertex " << i << " and " << j;
            }
    EXPECT_GT(seams, 0);
}

// Two triangles facing -z (towards a camera looking along +z), and an unused vertex.
Mesh QuadWithSpare() {
    Mesh m;
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {5, 5, 5}});
    m.SetUVs(0, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {9, 9}});
    m.SetTriangles({0, 1, 2, 0, 2, 3});
    return m;
}

TEST(Mesh, RecalculateNormalsAndBoundsFollowTheTriangles) {
    Mesh m = QuadWithSpare();
    m.RecalculateNormals();
    ASSERT_EQ(m.normals().size(), 5u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.normals()[static_cast<size_t>(i)], Vector3(0, 0, -1));
    EXPECT_EQ(m.normals()[4], Vector3::zero()) << "a vertex no triangle uses has no normal";
    m.RecalculateBounds();
    EXPECT_EQ(m.bounds().min(), Vector3(0, 0, 0));
    // The mesh bounds take in the spare vertex at (5,5,5), while the submesh bounds go through the
    // indices and stop at (1,1,0).
    EXPECT_EQ(m.bounds().max(), Vector3(5, 5, 5));
    EXPECT_EQ(m.GetSubMesh(0).bounds.max(), Vector3(1, 1, 0)) << "submesh bounds cover only its triangles";
}

TEST(Mesh, SubmeshesStayBackToBackWhenOneChanges) {
    Mesh m = QuadWithSpare();
    m.SetSubMeshCount(2);
    m.SetTriangles({0, 1, 2}, 0);
    m.SetTriangles({0, 2, 3}, 1);
    ASSERT_EQ(m.subMeshCount(), 2);
    EXPECT_EQ(m.GetSubMesh(1).indexStart, 3);
    // Submesh 0 grows from 3 to 6 indices, so submesh 1 must start at 6 instead of 3, with its own
    // indices unchanged.
    m.SetTriangles({0, 1, 2, 2, 1, 0}, 0);
    EXPECT_EQ(m.GetSubMesh(1).indexStart, 6);
    EXPECT_EQ(m.GetTriangles(1), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(m.triangles().size(), 9u);
    m.SetSubMeshCount(1);
    EXPECT_EQ(m.triangles().size(), 6u) << "dropping a submesh drops its indices";
}

TEST(Mesh, OptimizeDropsUnusedVerticesAndKeepsTheShape) {
    Mesh m = QuadWithSpare();
    // First use maps old 2 to 0, 1 to 1, 0 to 2 and 3 to 3, which turns this list into 0, 1, 2, 0,
    // 2, 3. Vertex 4 is never used and goes.
    m.SetTriangles({2, 1, 0, 2, 0, 3});
    std::vector<Vector3> before;
    // Corner positions are saved rather than indices, since the indices are renumbered.
    for (int i : m.triangles()) before.push_back(m.vertices()[static_cast<size_t>(i)]);
    const uint64_t version = m.version();
    m.Optimize();
    EXPECT_EQ(m.vertexCount(), 4);
    EXPECT_EQ(m.uv().size(), 4u);
    EXPECT_EQ(m.triangles(), (std::vector<int>{0, 1, 2, 0, 2, 3})) << "renumbered in first-use order";
    for (size_t k = 0; k < before.size(); ++k)
        EXPECT_EQ(m.vertices()[static_cast<size_t>(m.triangles()[k])], before[k]);
    EXPECT_GT(m.version(), version);
}

TEST(Mesh, ClearEmptiesAndIsValidReportsBrokenArrays) {
    Mesh m = QuadWithSpare();
    m.Clear();
    EXPECT_EQ(m.vertexCount(), 0);
    EXPECT_EQ(m.subMeshCount(), 0);
    EXPECT_TRUE(m.triangles().empty());
    EXPECT_TRUE(m.IsValid());

    Mesh bad = QuadWithSpare();
    // The quad has vertices 0 to 4, so 7 is out of range, and the reason given must name it.
    bad.SetTriangles({0, 1, 7});
    std::string why;
    EXPECT_FALSE(bad.IsValid(&why));
    EXPECT_NE(why.find("7"), std::string::npos);
    Mesh uv = QuadWithSpare();
    // One UV for five vertices: a UV array that is present must match the vertex count.
    uv.SetUVs(0, {{0, 0}});
    EXPECT_FALSE(uv.IsValid(&why));
}

TEST(Mesh, CopiesAreNewMeshes) {
    Mesh a = QuadWithSpare();
    // The copy has its own id and its own arrays, so emptying it leaves the source with all five
    // vertices.
    Mesh b = a;
    EXPECT_NE(a.id(), b.id());
    b.SetVertices({});
    EXPECT_EQ(a.vertexCount(), 5);
}

} // namespace
