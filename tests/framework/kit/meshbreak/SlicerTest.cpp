// The slicer: selections, which triangles a piece keeps, how its broken edge is pulled in, back
// walls, bounds and centring, and identity with the plain step-by-step slicer.
#include "MeshBreakTestSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace meshbreaktest {
namespace {

using Groundwork::CreatMesh;

// Used as -kBig to kBig, a box that holds every vertex of the meshes in this file, so that a
// selection's index k equals source index k.
const Vector3 kBig(1000, 1000, 1000);

// ---- selections ----

TEST(Selection, TakesEveryVertexInsideTheBoxBothFacesIncludedInIndexOrder) {
    // Index 2 is out by 0.0001 in x. Index 1 lies on the face x = 1 and index 4 on z = -1, and
    // both count as inside. Index 5 has x = -0.0, which compares equal to the minimum 0, so it is
    // taken too.
    const std::vector<Vector3> v = {{0, 0, 0},    {1, 0, 0},        {1.0001f, 0, 0},
                                    {0.5f, 1, 0}, {0.5f, 0.5f, -1}, {-0.0f, 0, 1}};
    VerticesOldNew sel = Get_VerticesOldNew(v, Vector3(0, 0, -1), Vector3(1, 1, 1));
    EXPECT_EQ(sel.Keys(), (std::vector<int32_t>{0, 1, 3, 4, 5}));
    // A key's position in the selection is its vertex index in the piece, and Find is the inverse
    // of Keys. A source vertex that was not taken gives -1.
    for (int32_t k = 0; k < sel.size(); ++k) EXPECT_EQ(sel.Find(sel.Keys()[static_cast<size_t>(k)]), k);
    EXPECT_EQ(sel.Find(2), -1);

    // This overload appends to the buffer and does not clear it. The first half box adds 0, 3, 4,
    // 5 and the second adds 1, 3, 4; vertices 3 and 4 at x = 0.5 are in both. Whoever reads such a
    // buffer has to cope with repeats.
    std::vector<int32_t> buf;
    Get_VerticesOldNew(v, Vector3(0, 0, -1), Vector3(0.5f, 1, 1), buf);
    Get_VerticesOldNew(v, Vector3(0.5f, 0, -1), Vector3(1, 1, 1), buf);
    EXPECT_EQ(buf, (std::vector<int32_t>{0, 3, 4, 5, 1, 3, 4}))
        << "a vertex on the shared face is listed twice";
}

struct SelectCase {
    const char* name;
    Vector3 mn, mx;
};
void PrintTo(const SelectCase& c, std::ostream* os) { *os << c.name; }

class GridSelect : public ::testing::TestWithParam<SelectCase> {};

// The plain scan over the vertices is the reference. The slicer's faster look-up must return the
// same vertices in the same order, because that order becomes the piece's vertex numbering.
TEST_P(GridSelect, TheSlicersLookUpTakesWhatTheScanTakes) {
    const SelectCase& c = GetParam();
    const eng::MeshPtr mesh = GridMesh(16, 16, 0.25f);
    MeshSlicer slicer;
    std::vector<int32_t> bufScan, bufOurs;
    const VerticesOldNew scan = Get_VerticesOldNew(mesh->vertices(), c.mn, c.mx, bufScan);
    // Twice: the second call uses the grid built by the first.
    for (int pass = 0; pass < 2; ++pass) {
        // Emptied for each pass so that the buffer is compared with the output of one scan, not of
        // two.
        bufOurs.clear();
        const VerticesOldNew ours = slicer.Select(*mesh, c.mn, c.mx, &bufOurs);
        EXPECT_EQ(ours.Keys(), scan.Keys()) << "pass " << pass;
        EXPECT_EQ(bufOurs, bufScan);
    }
}

// The boxes aim at the limits of a grid look-up: faces lying exactly on vertices, boxes with no
// extent along one axis, boxes partly or wholly off the mesh, and bounds that are reversed or not
// a number. PastTheEdge, for instance, overlaps just the corner vertices at 1.5, 1.75 and 2 along
// x and y.
INSTANTIATE_TEST_SUITE_P(Boxes, GridSelect,
                         ::testing::Values(SelectCase{"Inside", {-1.1f, -0.6f, -1}, {0.3f, 0.8f, 1}},
                                           SelectCase{"FacesOnVertices", {-1, -1, -0.5f}, {0, 0, 0.5f}},
                                           SelectCase{"ZeroThickness", {-1, -1, 0}, {1, 1, 0}},
                                           SelectCase{"Flat", {-1, -1, -1}, {-1, 1, 1}},
                                           SelectCase{"PastTheEdge", {1.5f, 1.5f, -1}, {3, 3, 1}},
                                           SelectCase{"Nowhere", {10, 10, 10}, {11, 11, 11}},
                                           SelectCase{"Everything", -kBig, kBig},
                                           SelectCase{"Inverted", {1, 1, 1}, {-1, -1, -1}},
                                           SelectCase{"NotANumber", {NAN, -1, -1}, {1, 1, 1}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Selection, TheStandIsEveryVertexNoBoxTookInIndexOrder) {
    const eng::MeshPtr mesh = GridMesh(3, 3);
    MeshSlicer slicer;
    // The list may hold repeats and indices outside the mesh. Of the 16 vertices, 0, 5 and 15 are
    // dropped; the second 5 changes nothing, and 99 and -1 are ignored.
    const VerticesOldNew rest = slicer.SelectAllBut(*mesh, {5, 0, 5, 15, 99, -1});
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 16; ++i)
        if (i != 0 && i != 5 && i != 15) expected.push_back(i);
    EXPECT_EQ(rest.Keys(), expected);
}

// ---- which triangles a piece keeps ----

TEST(Slicer, AWholeTriangleIsKeptAsItIsAndAnUntouchedOneIsLeftOut) {
    // Two separate triangles; the selection holds the first one whole.
    const eng::MeshPtr mesh =
        MakeMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {4, 0, 0}, {3, 1, 0}}, {{0, 2, 1, 3, 5, 4}});
    for (TypeBackWall wall : {TypeBackWall::not_, TypeBackWall::thin, TypeBackWall::fat}) {
        SCOPED_TRACE(static_cast<int>(wall));
        // Selected anew for each wall kind, since CreatMesh takes the selection by reference and
        // adds outside corners to it where a triangle is cut.
        VerticesOldNew sel =
            Get_VerticesOldNew(mesh->vertices(), Vector3(-0.5f, -0.5f, -1), Vector3(1.5f, 1.5f, 1));
        const ParamMeshBreakOb piece = CreatMesh(*mesh, sel, Razrezaem::rovno_5, wall, false, 0.2f);
        EXPECT_EQ(sel.Keys(), (std::vector<int32_t>{0, 1, 2})) << "no corner was pulled in";
        const size_t n = wall == TypeBackWall::not_ ? 3 : 6;
        ASSERT_EQ(piece.newVertices->size(), n);
        for (size_t k = 0; k < 3; ++k)
            EXPECT_TRUE(SameBits((*piece.newVertices)[k], mesh->vertices()[k])) << k;
        std::vector<int32_t> tris = {0, 2, 1};
        // The back face is the front one read backwards on the back copies, which start at index
        // 3: 0, 2, 1 reversed is 1, 2, 0, and adding 3 gives 4, 5, 3. The reversal makes it face
        // the other way.
        if (wall != TypeBackWall::not_) tris.insert(tris.end(), {4, 5, 3});
        EXPECT_EQ(*piece.newTriangles, tris) << "no side wall without a broken edge";
    }
}

// The triangles of a piece as triples of source indices.
std::multiset<std::vector<int32_t>> SourceTriangles(const ParamMeshBreakOb& piece, const VerticesOldNew& map,
                                                    size_t count) {
    // The map must be the one CreatMesh has already grown, or outside corners would have no key.
    // Corner order inside a triple is kept, so a flipped triangle does not match, and the multiset
    // shows a triangle that was written twice. With a back wall, count must stop before the back
    // faces, whose indices lie beyond the keys.
    std::multiset<std::vector<int32_t>> out;
    for (size_t t = 0; t + 2 < count; t += 3) {
        std::vector<int32_t> tri;
        for (size_t j = 0; j < 3; ++j)
            tri.push_back(map.Keys()[static_cast<size_t>((*piece.newTriangles)[t + j])]);
        out.insert(tri);
    }
    return out;
}

TEST(Slicer, AVertexOnTheFaceBetweenTwoBoxesIsInBothAndSoAreTheTrianglesAroundIt) {
    const eng::MeshPtr mesh = GridMesh(8, 8); // vertices every 0.5 from -2 to 2
    VerticesOldNew left = Get_VerticesOldNew(mesh->vertices(), Vector3(-1, -1, -1), Vector3(0, 1, 1));
    VerticesOldNew right = Get_VerticesOldNew(mesh->vertices(), Vector3(0, -1, -1), Vector3(1, 1, 1));
    // Collected before the pieces are made: CreatMesh adds the outside corners to both selections,
    // and vertices other than the column would then be in both.
    std::vector<int32_t> shared;
    for (int32_t v : left.Keys())
        if (right.Contains(v)) shared.push_back(v);
    ASSERT_EQ(shared.size(), 5u) << "the column x = 0 from y = -1 to 1";
    const ParamMeshBreakOb a = CreatMesh(*mesh, left, Razrezaem::rovno_5, TypeBackWall::not_, true, 0.2f);
    const ParamMeshBreakOb b = CreatMesh(*mesh, right, Razrezaem::rovno_5, TypeBackWall::not_, true, 0.2f);
    const auto inA = SourceTriangles(a, left, a.newTriangles->size());
    const auto inB = SourceTriangles(b, right, b.newTriangles->size());
    const auto& ids = mesh->triangles();
    int around = 0;
    for (size_t t = 0; t < ids.size(); t += 3) {
        const std::vector<int32_t> tri(ids.begin() + static_cast<long>(t),
                                       ids.begin() + static_cast<long>(t) + 3);
        // Skips triangles without a corner on the shared column; those may belong to one piece or
        // to neither.
        if (std::none_of(tri.begin(), tri.end(),
                         [&](int32_t v) { return std::count(shared.begin(), shared.end(), v) > 0; }))
            continue;
        ++around;
        EXPECT_EQ(inA.count(tri), 1u);
        EXPECT_EQ(inB.count(tri), 1u);
    }
    // Each of the five column vertices touches six triangles, which makes 30. The two triangles on
    // either side of each of the four column edges were counted twice, so 30 - 8 = 22.
    EXPECT_EQ(around, 22) << "the triangles that touch the column";
}

// ---- the broken edge ----

struct EdgeCase {
    const char* name;
    std::vector<Vector3> vertices;
    std::vector<int> triangles;
    Vector3 mn, mx;
    // Where each source vertex ends in the piece (rovno_5, not re-centred).
    std::vector<std::pair<int, Vector3>> expected;
};
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class BrokenEdge : public ::testing::TestWithParam<EdgeCase> {};

// A one-out triangle has two corners inside the box and a two-out triangle has one. Each outside
// corner is pulled towards one inside corner, and an outside corner shared by several triangles
// keeps its first pull. Halving these coordinates is exact, so the results are compared bit for
// bit.
TEST_P(BrokenEdge, OutsideCornersMoveOnceHalfwayToThePartnerOfTheirFirstPairing) {
    const EdgeCase& c = GetParam();
    const eng::MeshPtr mesh = MakeMesh(c.vertices, {c.triangles});
    VerticesOldNew sel = Get_VerticesOldNew(mesh->vertices(), c.mn, c.mx);
    const ParamMeshBreakOb piece = CreatMesh(*mesh, sel, Razrezaem::rovno_5, TypeBackWall::not_, false, 0.2f);
    for (const auto& [source, at] : c.expected) {
        // Looked up after CreatMesh, when the outside corners have been added to the selection and
        // have an index in the piece.
        const int32_t k = sel.Find(source);
        ASSERT_GE(k, 0) << "vertex " << source;
        EXPECT_TRUE(SameBits((*piece.newVertices)[static_cast<size_t>(k)], at))
            << "vertex " << source << " at " << (*piece.newVertices)[static_cast<size_t>(k)] << ", expected "
            << at;
    }
}

// A slab around y = 0: vertices on the x axis from 0 to 2 are inside, and those at y = 1 are
// outside.
const Vector3 kFlatMin(-0.1f, -0.1f, -1), kFlatMax(2.1f, 0.1f, 1);

// Each wrong pairing would give a different point. In SharedCornerMovedOnce, corner 3 at (1, 1)
// goes halfway to vertex 1 and ends at (1, 0.5); halfway to vertex 2 would be (1.5, 0.5). In
// NoSharedEdge, corner 5 at (2.5, 1) goes towards the second inside corner, vertex 4 at (3, 0),
// and ends at (2.75, 0.5).
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenEdge,
    ::testing::Values(
        // Two one-out triangles share the outside corner 3: only the first pairs it, with its second
        // inside corner (1); a second pull towards 2 would land elsewhere.
        EdgeCase{"SharedCornerMovedOnce",
                 {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}},
                 {0, 1, 3, 1, 2, 3},
                 kFlatMin,
                 kFlatMax,
                 {{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {2, 0, 0}}, {3, {1, 0.5f, 0}}}},
        // A two-out triangle alone: both outside corners towards its inside corner.
        EdgeCase{"TwoOutAlone",
                 {{0, 0, 0}, {1, 1, 0}, {-1, 1, 0}},
                 {0, 1, 2},
                 kFlatMin,
                 kFlatMax,
                 {{1, {0.5f, 0.5f, 0}}, {2, {-0.5f, 0.5f, 0}}}},
        // The two-out triangle (0, 2, 3) shares the edge 0-2 with the one-out triangle (1, 0, 2), in
        // which 0 is the second inside corner. The two-out pairing comes first and sends 2 to the
        // other inside corner, 1; the one-out pairing would have sent it to 0.
        EdgeCase{"TwoOutPairingWinsOverTheLaterOneOut",
                 {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 1, 0}},
                 {1, 0, 2, 0, 2, 3},
                 kFlatMin,
                 kFlatMax,
                 {{2, {0.5f, 0.5f, 0}}, {3, {-0.5f, 0.5f, 0}}}},
        // The shared edge runs to the two-out triangle's second outside corner.
        EdgeCase{"SharedEdgeOnTheSecondOutsideCorner",
                 {{0, 0, 0}, {1, 0, 0}, {-1, 1, 0}, {0, 1, 0}},
                 {0, 1, 3, 0, 2, 3},
                 kFlatMin,
                 kFlatMax,
                 {{2, {-0.5f, 0.5f, 0}}, {3, {0.5f, 0.5f, 0}}}},
        // Without a shared edge the one-out triangle (1, 4, 5)'s corners pair on their own.
        EdgeCase{"NoSharedEdge",
                 {{0, 0, 0}, {2, 0, 0}, {0.5f, 1, 0}, {-0.5f, 1, 0}, {3, 0, 0}, {2.5f, 1, 0}},
                 {0, 2, 3, 1, 4, 5},
                 Vector3(-0.1f, -0.1f, -1),
                 Vector3(3.1f, 0.1f, 1),
                 {{2, {0.25f, 0.5f, 0}}, {3, {-0.25f, 0.5f, 0}}, {5, {2.75f, 0.5f, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Inside source vertices that share a triangle with source vertex v.
std::set<int32_t> InsideNeighbours(const eng::Mesh& mesh, int32_t v, const std::set<int32_t>& inside) {
    // Looks through every triangle of the mesh, and the set drops neighbours met more than once.
    // An inside v would list itself, so it is meant for outside corners.
    std::set<int32_t> out;
    const auto& ids = mesh.triangles();
    for (size_t t = 0; t < ids.size(); t += 3)
        if (ids[t] == v || ids[t + 1] == v || ids[t + 2] == v)
            for (size_t j = 0; j < 3; ++j)
                if (inside.count(ids[t + j])) out.insert(ids[t + j]);
    return out;
}

struct PullCase {
    const char* name;
    Razrezaem razrezaem;
    float lo, hi; // the fraction of the way each outside corner moved
};
void PrintTo(const PullCase& c, std::ostream* os) { *os << c.name; }

class Pull : public ::testing::TestWithParam<PullCase> {};

// Which inside neighbour a corner is paired with depends on the triangles around it, so the test
// accepts any of them and checks that the corner stopped on the edge to it, within the allowed
// fractions.
TEST_P(Pull, EveryOutsideCornerEndsOnAnEdgeToAnInsideNeighbourAndInsideCornersStay) {
    const PullCase& c = GetParam();
    const eng::MeshPtr mesh = SolidBox(8, 4);
    // A fixed seed makes the random fractions the same in every run.
    eng::Random::Shared().Seed(11);
    VerticesOldNew sel =
        Get_VerticesOldNew(mesh->vertices(), Vector3(-2.1f, -0.8f, -0.7f), Vector3(0.6f, 0.9f, 2.1f));
    // Taken before the cut, because sel grows in CreatMesh. Piece vertices below insideCount are
    // the selected ones, and those from there on are the added outside corners.
    const std::set<int32_t> inside(sel.Keys().begin(), sel.Keys().end());
    const size_t insideCount = sel.Keys().size();
    const ParamMeshBreakOb piece = CreatMesh(*mesh, sel, c.razrezaem, TypeBackWall::not_, false, 0.2f);
    const auto& src = mesh->vertices();
    const auto& out = *piece.newVertices;
    for (size_t k = 0; k < insideCount; ++k)
        EXPECT_TRUE(SameBits(out[k], src[static_cast<size_t>(sel.Keys()[k])]));
    // Asks for more than ten outside corners, so that the loop below has something to check.
    ASSERT_GT(out.size(), insideCount + 10);
    for (size_t k = insideCount; k < out.size(); ++k) {
        const Vector3 o = src[static_cast<size_t>(sel.Keys()[k])];
        bool onEdge = false;
        for (int32_t i : InsideNeighbours(*mesh, sel.Keys()[k], inside)) {
            const Vector3 d = src[static_cast<size_t>(i)] - o;
            // The moved corner projected onto the edge, as a fraction of the way from o to the
            // neighbour. With d = (0.5, 0, 0) and a move of (0.25, 0, 0) it is 0.125 / 0.25 = 0.5.
            // The distance test two lines down rejects a point that projects well but lies beside
            // the edge.
            const float t = Vector3::Dot(out[k] - o, d) / Vector3::Dot(d, d);
            // For the halfway cut the result must also match o + d * 0.5 to the last bit; a random
            // cut has no single value to compare with.
            const bool exact = c.razrezaem != Razrezaem::rovno_5 || SameBits(out[k], o + d * 0.5f);
            if (exact && t >= c.lo - 1e-5f && t <= c.hi + 1e-5f && (o + d * t - out[k]).magnitude() < 1e-5f)
                onEdge = true;
        }
        EXPECT_TRUE(onEdge) << "corner " << k << " at " << out[k] << " from " << o;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Pull,
                         ::testing::Values(PullCase{"rovno_5", Razrezaem::rovno_5, 0.5f, 0.5f},
                                           PullCase{"random_3_7", Razrezaem::random_3_7, 0.3f, 0.7f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Slicer, AnotherCutKindMovesNothing) {
    const eng::MeshPtr mesh = GridMesh(8, 8);
    VerticesOldNew sel = Get_VerticesOldNew(mesh->vertices(), Vector3(-1, -1, -1), Vector3(0, 1, 1));
    const ParamMeshBreakOb piece =
        CreatMesh(*mesh, sel, static_cast<Razrezaem>(7), TypeBackWall::not_, false, 0.2f);
    // Runs over the grown selection, so it covers the outside corners as well: they are still
    // added to the piece, but stay at their source positions.
    for (size_t k = 0; k < sel.Keys().size(); ++k)
        EXPECT_TRUE(SameBits((*piece.newVertices)[k], mesh->vertices()[static_cast<size_t>(sel.Keys()[k])]));
}

// ---- back walls and counts ----

struct WallCase {
    const char* name;
    TypeBackWall wall;
    // Factors on the front's counts: 2 where back copies of the vertices and reversed faces are
    // added, 1 where there is just the front.
    int vertexFactor, indexFactor;
    bool sideWalls;
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class Walls : public ::testing::TestWithParam<WallCase> {};

TEST_P(Walls, VertexAndIndexCountsFollowTheBackWallKind) {
    const WallCase& c = GetParam();
    // The ten rows are split 4, 0 and 6, with the border at y = -0.5. The box crosses it, so both
    // filled submeshes give triangles to the piece while the middle one stays empty.
    const eng::MeshPtr mesh = GridMesh(10, 10, 0.5f, -2.5f, -2.5f, 0, {4, 0, 6});
    const Vector3 mn(-1.2f, -1.6f, -1), mx(0.9f, 1.3f, 1);
    VerticesOldNew sel = Get_VerticesOldNew(mesh->vertices(), mn, mx);
    const std::set<int32_t> inside(sel.Keys().begin(), sel.Keys().end());
    int touching = 0, twoOut = 0;
    const auto& ids = mesh->triangles();
    for (size_t t = 0; t < ids.size(); t += 3) {
        const int in =
            static_cast<int>(inside.count(ids[t]) + inside.count(ids[t + 1]) + inside.count(ids[t + 2]));
        // A triangle with at least one inside corner is kept. Those with exactly one are counted
        // again, because each of them gets a side wall under the fat kind.
        touching += in > 0;
        twoOut += in == 1;
    }
    ASSERT_GT(twoOut, 0);
    const ParamMeshBreakOb piece = CreatMesh(*mesh, sel, Razrezaem::random_3_7, c.wall, true, 0.2f);
    const size_t n = sel.Keys().size();
    EXPECT_EQ(piece.newVertices->size(), n * static_cast<size_t>(c.vertexFactor));
    EXPECT_EQ(piece.newUV1->size(), piece.newVertices->size());
    // Each side wall takes 12 indices, or four triangles. This box holds 4 by 6 vertices, which
    // gives 68 touching and 22 two-out triangles: 3 * 68 = 204 indices without a back wall, 408
    // with a thin one, and 408 + 12 * 22 = 672 with a fat one.
    EXPECT_EQ(piece.newTriangles->size(),
              static_cast<size_t>(3 * touching * c.indexFactor + (c.sideWalls ? 12 * twoOut : 0)));
    ASSERT_EQ(piece.newSubMesh->size(), 3u);
    // Submeshes must follow each other without gap or overlap, so each start is the sum of the
    // counts before it, and the last sum is the whole index list. The empty submesh still has an
    // entry, which keeps submesh numbers in step with the materials.
    int start = 0;
    for (const eng::SubMeshDescriptor& d : *piece.newSubMesh) {
        EXPECT_EQ(d.indexStart, start);
        EXPECT_EQ(d.topology, eng::MeshTopology::Triangles);
        start += d.indexCount;
    }
    EXPECT_EQ((*piece.newSubMesh)[1].indexCount, 0) << "nothing lands in the empty submesh";
    EXPECT_EQ(static_cast<size_t>(start), piece.newTriangles->size());
    if (c.wall != TypeBackWall::not_) {
        // The back copies repeat the front's UVs, and each submesh's back faces are its front ones
        // reversed, on the back copies.
        for (size_t j = 0; j < n; ++j) EXPECT_TRUE(SameBits((*piece.newUV1)[n + j], (*piece.newUV1)[j]));
        const auto& t = *piece.newTriangles;
        for (int s = 0; s < 3; ++s) {
            const eng::SubMeshDescriptor& src = mesh->GetSubMesh(s);
            // Number of front indices this submesh should have, counted from the source triangles
            // that touch the selection. Within a submesh the front faces come first and the back
            // faces right after them.
            int front = 0;
            for (int k = src.indexStart; k < src.indexStart + src.indexCount; k += 3)
                front += 3 * (inside.count(ids[static_cast<size_t>(k)]) +
                                  inside.count(ids[static_cast<size_t>(k) + 1]) +
                                  inside.count(ids[static_cast<size_t>(k) + 2]) >
                              0);
            const int at = (*piece.newSubMesh)[static_cast<size_t>(s)].indexStart;
            // The back block mirrors the front block as a whole, so its first index is the last
            // front index plus n. This reverses the order of the triangles as well as the corners
            // inside each.
            for (int k = 0; k < front; ++k)
                EXPECT_EQ(t[static_cast<size_t>(at + front + k)],
                          t[static_cast<size_t>(at + front - 1 - k)] + static_cast<int>(n));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Walls,
                         ::testing::Values(WallCase{"not", TypeBackWall::not_, 1, 1, false},
                                           WallCase{"thin", TypeBackWall::thin, 2, 2, false},
                                           WallCase{"fat", TypeBackWall::fat, 2, 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Width 0.2 is taken off coordinates that are zero or more and added to negative ones, per axis.
// So 0.5 becomes 0.3 and -0.3 becomes -0.1, while 0 becomes -0.2 and 0.1 passes through zero to
// -0.1. The whole triangle is selected and not re-centred, so no other move mixes in.
TEST(Slicer, FatBackCopyMovesEachCoordinateInByTheWallWidthAndZeroGoesNegative) {
    const eng::MeshPtr mesh =
        MakeMesh({{0.1f, -0.3f, 0}, {0.5f, 0.2f, 0.3f}, {-0.4f, 0.4f, -0.25f}}, {{0, 1, 2}});
    VerticesOldNew sel = Get_VerticesOldNew(mesh->vertices(), -kBig, kBig);
    const ParamMeshBreakOb piece = CreatMesh(*mesh, sel, Razrezaem::rovno_5, TypeBackWall::fat, false, 0.2f);
    ASSERT_EQ(piece.newVertices->size(), 6u);
    const auto& v = *piece.newVertices;
    EXPECT_EQ(v[3], Vector3(-0.1f, -0.1f, -0.2f));
    EXPECT_EQ(v[4], Vector3(0.3f, 0.0f, 0.1f));
    EXPECT_EQ(v[5], Vector3(-0.2f, 0.2f, -0.05f));
}

// Uses the random cut on purpose: the back copy has to repeat the already pulled position, since a
// second random draw would open a gap between front and back.
TEST(Slicer, ThinBackCopiesSitOnTheFrontOnes) {
    const eng::MeshPtr mesh = GridMesh(6, 6);
    VerticesOldNew sel = Get_VerticesOldNew(mesh->vertices(), Vector3(-1, -1, -1), Vector3(0.2f, 0.7f, 1));
    const ParamMeshBreakOb piece =
        CreatMesh(*mesh, sel, Razrezaem::random_3_7, TypeBackWall::thin, false, 0.2f);
    const size_t n = piece.newVertices->size() / 2;
    for (size_t j = 0; j < n; ++j)
        EXPECT_TRUE(SameBits((*piece.newVertices)[n + j], (*piece.newVertices)[j])) << j;
}

// ---- bounds and centring ----

struct BoundsCase {
    const char* name;
    std::vector<Vector3> vertices;
    bool isChangeCenter;
    Vector3 offsetCenter;
    // In the order least x, y, z, then greatest x, y, z. A slot that no vertex claimed holds (0,
    // 0, 0).
    std::vector<Vector3> extremes; // the six remembered vertices, before the centre is subtracted
};
void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }

class PieceBounds : public ::testing::TestWithParam<BoundsCase> {};

// The least bounds start at 100 and the greatest at -100, and a vertex replaces one just by
// beating it. In FarAlongPlusX no x is below 100, so the centre is (100 + 151) / 2 = 125.5; in
// FarAlongMinusY no y is above -100, so it is (-160 - 100) / 2 = -130. In Centred, vertices 0 and
// 1 tie at y = 2 and vertex 0 is kept.
TEST_P(PieceBounds, BoundsStartAt100AndMinus100AndTheFirstVertexWinsTies) {
    const BoundsCase& c = GetParam();
    const eng::MeshPtr mesh = MakeMesh(c.vertices, {{0, 1, 2}});
    VerticesOldNew sel = Get_VerticesOldNew(mesh->vertices(), -kBig, kBig);
    const ParamMeshBreakOb piece =
        CreatMesh(*mesh, sel, Razrezaem::rovno_5, TypeBackWall::not_, c.isChangeCenter, 0.2f);
    EXPECT_TRUE(SameBits(piece.offsetCenter, c.offsetCenter)) << piece.offsetCenter;
    ASSERT_EQ(piece.verticesForCol->size(), 6u);
    // The centre is subtracted from the remembered extremes too, even from an unclaimed zero slot,
    // which then ends at minus the centre.
    for (size_t k = 0; k < 6; ++k)
        EXPECT_TRUE(SameBits((*piece.verticesForCol)[k], c.extremes[k] - c.offsetCenter))
            << k << ": " << (*piece.verticesForCol)[k];
    for (size_t k = 0; k < 3; ++k)
        EXPECT_TRUE(SameBits((*piece.newVertices)[k], c.vertices[k] - c.offsetCenter));
}

const Vector3 kZero(0, 0, 0);

INSTANTIATE_TEST_SUITE_P(
    Cases, PieceBounds,
    ::testing::Values(
        BoundsCase{"Centred",
                   {{1, 2, 3}, {3, 2, 3}, {1, 6, 5}},
                   true,
                   {2, 4, 4},
                   {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {3, 2, 3}, {1, 6, 5}, {1, 6, 5}}},
        // The centre stays at zero and the vertices where they were.
        BoundsCase{"UnchangedCentre",
                   {{1, 2, 3}, {3, 2, 3}, {1, 6, 5}},
                   false,
                   kZero,
                   {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {3, 2, 3}, {1, 6, 5}, {1, 6, 5}}},
        // Everything beyond x = 100: the minimum keeps its start value 100 and vertex (0, 0, 0).
        BoundsCase{"FarAlongPlusX",
                   {{150, 0, 0}, {151, 1, 0}, {150, 0, 1}},
                   true,
                   {125.5f, 0.5f, 0.5f},
                   {kZero, {150, 0, 0}, {150, 0, 0}, {151, 1, 0}, {151, 1, 0}, {150, 0, 1}}},
        BoundsCase{"FarAlongMinusY",
                   {{0, -150, 0}, {1, -160, 0}, {0, -150, 1}},
                   true,
                   {0.5f, -130, 0.5f},
                   {{0, -150, 0}, {1, -160, 0}, {0, -150, 0}, {1, -160, 0}, kZero, {0, -150, 1}}},
        BoundsCase{"FarButNotCentred",
                   {{150, 0, 0}, {151, 1, 0}, {150, 0, 1}},
                   false,
                   kZero,
                   {kZero, {150, 0, 0}, {150, 0, 0}, {151, 1, 0}, {151, 1, 0}, {150, 0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- identity with the plain slicer ----

struct IdentityCase {
    const char* name;
    // A function and not a mesh, so that each test builds its own when it runs.
    eng::MeshPtr (*mesh)();
    float edge;
    Vector3 centre;
    int N;
    Razrezaem razrezaem;
    TypeBackWall wall;
    bool isChangeCenter;
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

class Identity : public ::testing::TestWithParam<IdentityCase> {};

// Cuts the mesh with a cluster of equal boxes, as a break does, and compares each piece with the
// reference slicer's. Sharing one slicer across the boxes also checks that nothing left from an
// earlier box changes a later piece.
TEST_P(Identity, EveryBoxOfAClusterGivesThePlainSlicersPieceBitForBit) {
    const IdentityCase& c = GetParam();
    const eng::MeshPtr mesh = c.mesh();
    MeshSlicer slicer; // one for all boxes, as a break uses it
    const float h = c.edge / 2;
    int pieces = 0;
    for (const BoxStep& s : BreakObManager::DiamondOrder(c.N)) {
        // Steps are whole box edges, so neighbouring boxes meet at a face. With edge 0.8 and
        // centre x = 0.1, the step dx = 1 gives a box from 0.5 to 1.3, next to the one from -0.3
        // to 0.5.
        const Vector3 cen =
            c.centre +
            Vector3(static_cast<float>(s.dx), static_cast<float>(s.dy), static_cast<float>(s.dz)) * c.edge;
        const Vector3 mn = cen - Vector3(h, h, h), mx = cen + Vector3(h, h, h);
        literal::OrderedMap ref = literal::Get_VerticesOldNew(mesh->vertices(), mn, mx);
        VerticesOldNew ours = slicer.Select(*mesh, mn, mx);
        ASSERT_EQ(ours.Keys(), Keys(ref));
        // The keys were just found equal, so the reference is empty here as well and there is no
        // piece to compare.
        if (ours.empty()) continue;
        ++pieces;
        // The same seed is set again before the second slicer runs; otherwise the random cuts
        // would differ and the bit comparison would mean nothing.
        eng::Random::Shared().Seed(1234 + static_cast<uint64_t>(pieces));
        const literal::Piece expected =
            literal::CreatMesh(*mesh, ref, c.razrezaem, c.wall, c.isChangeCenter, 0.15f);
        // One more draw after the reference is done marks how far the random sequence got. If the
        // other slicer drew more or fewer numbers, its next value would differ, even where the
        // piece itself came out the same.
        const float nextRef = eng::Random::Shared().value();
        eng::Random::Shared().Seed(1234 + static_cast<uint64_t>(pieces));
        const ParamMeshBreakOb got =
            slicer.CreatMesh(*mesh, ours, c.razrezaem, c.wall, c.isChangeCenter, 0.15f);
        EXPECT_EQ(eng::Random::Shared().value(), nextRef) << "both draw the same numbers";
        // Both maps have had outside corners added by now. Their order fixes the piece's vertex
        // numbers, so it has to match as well.
        ASSERT_EQ(ours.Keys(), Keys(ref)) << "the map grows the same way";
        ASSERT_EQ(Differences(got, expected), "") << "box " << s.dx << "," << s.dy << "," << s.dz;
    }
    // Guards against a box layout that misses the mesh, where each box would be skipped and the
    // test would check nothing.
    EXPECT_GT(pieces, 5);
}

eng::MeshPtr Grid24() { return GridMesh(24, 24, 0.25f, -3, -3); }
// Rows are split 5, 0, 7 and 8, so an empty submesh lies between filled ones and boxes can cut
// across the borders.
eng::MeshPtr GridWithSubmeshes() { return GridMesh(20, 20, 0.3f, -3, -3, 0.1f, {5, 0, 7, 8}); }
// The six faces do not share vertices, so positions along the box's edges occur more than once
// under different indices.
eng::MeshPtr Box() { return SolidBox(10, 3); }
eng::MeshPtr Sphere() { return eng::Primitives::Sphere(2, 40, 24); }

INSTANTIATE_TEST_SUITE_P(
    Meshes, Identity,
    ::testing::Values(
        IdentityCase{"GridRandomFat",
                     Grid24,
                     0.8f,
                     {0.1f, -0.2f, 0},
                     3,
                     Razrezaem::random_3_7,
                     TypeBackWall::fat,
                     true},
        IdentityCase{
            "GridHalfNot", Grid24, 0.5f, {0, 0, 0}, 4, Razrezaem::rovno_5, TypeBackWall::not_, false},
        IdentityCase{"SubmeshesThin",
                     GridWithSubmeshes,
                     0.9f,
                     {0.2f, 0.3f, 0},
                     3,
                     Razrezaem::random_3_7,
                     TypeBackWall::thin,
                     true},
        IdentityCase{
            "BoxFat", Box, 1.0f, {1.2f, 0.4f, -0.9f}, 3, Razrezaem::random_3_7, TypeBackWall::fat, true},
        IdentityCase{
            "SphereFat", Sphere, 0.9f, {0, 1.5f, -0.8f}, 3, Razrezaem::random_3_7, TypeBackWall::fat, true},
        IdentityCase{"SphereThinUncentred",
                     Sphere,
                     1.3f,
                     {1.2f, 0, 0},
                     2,
                     Razrezaem::rovno_5,
                     TypeBackWall::thin,
                     false}),
    [](const auto& info) { return std::string(info.param.name); });

// The slicer keeps what it worked out about a mesh between calls. It must notice that the vertices
// of the same object changed, and not rely on the object's address alone.
TEST(Identity, AChangedMeshIsIndexedAfresh) {
    const eng::MeshPtr mesh = GridMesh(12, 12, 0.25f);
    MeshSlicer slicer;
    const Vector3 mn(-1, -1, -1), mx(0.2f, 0.3f, 1);
    VerticesOldNew first = slicer.Select(*mesh, mn, mx);
    (void)slicer.CreatMesh(*mesh, first, Razrezaem::rovno_5, TypeBackWall::not_, true, 0.2f);
    // Shift every vertex: the same mesh object, a new version.
    std::vector<Vector3> moved = mesh->vertices();
    // The box spans x from -1 to 0.2. Before the shift it holds grid columns 4 to 8, and
    // afterwards columns 2 to 6, so an outdated look-up would return the wrong keys.
    for (Vector3& v : moved) v.x += 0.5f;
    mesh->SetVertices(moved);
    literal::OrderedMap ref = literal::Get_VerticesOldNew(mesh->vertices(), mn, mx);
    VerticesOldNew ours = slicer.Select(*mesh, mn, mx);
    ASSERT_EQ(ours.Keys(), Keys(ref));
    const literal::Piece expected =
        literal::CreatMesh(*mesh, ref, Razrezaem::rovno_5, TypeBackWall::fat, true, 0.2f);
    // The first cut had no back wall and this one is fat, so the comparison also covers a change
    // of wall kind on a slicer that has already been used.
    EXPECT_EQ(Differences(slicer.CreatMesh(*mesh, ours, Razrezaem::rovno_5, TypeBackWall::fat, true, 0.2f),
                          expected),
              "");
}

} // namespace
} // namespace meshbreaktest
