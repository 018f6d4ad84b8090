// Immediate breaks: the order boxes are visited in, whole-object grids, local clusters, scales, and
// what happens to the object afterwards.
#include "MeshBreakTestSupport.h"

#include <algorithm>
#include <set>

namespace meshbreaktest {
namespace {

// Maps integer box steps to points: each step is scaled by the box edge L and added to the centre
// c, so step (1, 0, 0) with L = 1.5 and c = (0.3, 0.2, 0.1) gives (1.8, 0.2, 0.1). The output
// keeps the order of the steps.
std::vector<Vector3> Centres(const std::vector<BoxStep>& steps, Vector3 c, float L) {
    std::vector<Vector3> out;
    for (const BoxStep& s : steps)
        out.push_back(
            c + Vector3(static_cast<float>(s.dx), static_cast<float>(s.dy), static_cast<float>(s.dz)) * L);
    return out;
}

// ---- box orders ----

TEST(BoxOrder, OneBoxForNOneAndTheCentreWithItsSixNeighboursForNTwo) {
    EXPECT_EQ(BreakObManager::DiamondOrder(1), (std::vector<BoxStep>{{0, 0, 0}}));
    // The full order is compared, not just the set: x is the outermost axis and z the innermost,
    // and on each axis the positive step comes before the negative one.
    EXPECT_EQ(BreakObManager::DiamondOrder(2),
              (std::vector<BoxStep>{
                  {0, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}}));
    EXPECT_TRUE(BreakObManager::DiamondOrder(0).empty());
}

struct OrderCase {
    const char* name;
    bool slab;
    int N;
    size_t count;
    // A cluster of size N reaches N - 1 boxes from the impact along x, so N = 5 gives 4. The
    // slab's y and z reach is 19 whatever N is.
    int reachX, reachYZ; // the largest |dx| and |dy|, |dz|
    int manhattan;       // the largest |dx| + |dy| + |dz|, or 0 for no limit
};
// GoogleTest finds this overload by argument lookup and prints the case's name in a failure
// instead of the struct's raw bytes.
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class Orders : public ::testing::TestWithParam<OrderCase> {};

TEST_P(Orders, EveryBoxOfTheShapeIsVisitedExactlyOnce) {
    const OrderCase& c = GetParam();
    const auto steps = c.slab ? BreakObManager_ZY::SlabOrder(c.N) : BreakObManager::DiamondOrder(c.N);
    EXPECT_EQ(steps.size(), c.count);
    // Three checks work together here: no step repeats, each one lies inside the limits, and the
    // count equals the number of boxes within those limits. Only an order that covers the whole
    // shape can pass all three.
    std::set<std::tuple<int, int, int>> seen;
    for (const BoxStep& s : steps) {
        EXPECT_TRUE(seen.emplace(s.dx, s.dy, s.dz).second) << "twice: " << s.dx << "," << s.dy << "," << s.dz;
        EXPECT_LE(std::abs(s.dx), c.reachX);
        EXPECT_LE(std::abs(s.dy), c.reachYZ);
        EXPECT_LE(std::abs(s.dz), c.reachYZ);
        // The slab is a full cuboid, so its cases carry 0 here and rely on the per-axis limits
        // alone.
        if (c.manhattan) {
            EXPECT_LE(std::abs(s.dx) + std::abs(s.dy) + std::abs(s.dz), c.manhattan);
        }
    }
    EXPECT_EQ(steps.front(), (BoxStep{0, 0, 0})) << "the impact's own box first";
}

// The diamond counts are the lattice points with |dx| + |dy| + |dz| up to N - 1: 25 for reach 2
// and 129 for reach 4. The slab counts are (2N - 1) x 39 x 39, so N = 1 gives 1521 and N = 5 gives
// 9 x 1521 = 13689.
INSTANTIATE_TEST_SUITE_P(Shapes, Orders,
                         ::testing::Values(OrderCase{"DiamondN5", false, 5, 129, 4, 4, 4},
                                           OrderCase{"DiamondN3", false, 3, 25, 2, 2, 2},
                                           OrderCase{"SlabN5", true, 5, 13689, 4, 19, 0},
                                           OrderCase{"SlabN1", true, 1, 1521, 0, 19, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoxOrder, TheSlabNestsLikeTheDiamondWithYAndZAtFullReach) {
    const auto slab = BreakObManager_ZY::SlabOrder(2);
    // x = 0: the centre, then z out to 19 both ways, then each y row.
    ASSERT_GE(slab.size(), 42u);
    // Along the first row z = k sits at index 2k - 1 and z = -k at 2k, which puts 19 at 37 and -19
    // at 38. The row therefore takes 39 entries and y = 1 starts at index 39.
    EXPECT_EQ(slab[1], (BoxStep{0, 0, 1}));
    EXPECT_EQ(slab[2], (BoxStep{0, 0, -1}));
    EXPECT_EQ(slab[37], (BoxStep{0, 0, 19}));
    EXPECT_EQ(slab[38], (BoxStep{0, 0, -19}));
    EXPECT_EQ(slab[39], (BoxStep{0, 1, 0}));
    EXPECT_EQ(slab[40], (BoxStep{0, -1, 0}));
    EXPECT_EQ(slab[41], (BoxStep{0, 1, 1}));
    // One x layer holds 39 x 39 = 1521 boxes, so the first box with x = 1 follows at index 1521.
    // Its mirror at x = -1 comes straight after it, before any z or y step.
    EXPECT_EQ(slab[1521], (BoxStep{1, 0, 0}));
    EXPECT_EQ(slab[1522], (BoxStep{-1, 0, 0}));
}

// ---- local breaks ----

class BreakTest : public MeshBreakScene {
protected:
    // A speck on every box centre of a diamond of radius `reach` around the impact at c.
    eng::GameObject* SpeckField(Vector3 c, float L, int reach) {
        // DiamondOrder(N) reaches N - 1 boxes, so a field of radius `reach` needs reach + 1.
        const auto field = Centres(BreakObManager::DiamondOrder(reach + 1), c, L);
        eng::GameObject* go = Breakable(Specks(field, L));
        // A fat back copy would add shifted vertices to each piece and move the middle of its
        // extents off the speck. Without one, a piece's position can be compared directly with its
        // box centre.
        target->typeBackWallOskol = TypeBackWall::not_;
        target->lengthPowerBox = L;
        return go;
    }
    // The centres of the pieces that are out, as placed in the world.
    std::vector<Vector3> PieceCentres() {
        // Positions are read through the rigid body's transform. An immediate break places each
        // piece at its own centre, which is what makes these comparable with the output of
        // Centres.
        std::vector<Vector3> out;
        for (auto* p : OutPieces()) out.push_back(p->_rigidbody->transform().position());
        return out;
    }
};

struct ClusterCase {
    const char* name;
    int N;
};
void PrintTo(const ClusterCase& c, std::ostream* os) { *os << c.name; }

// MeshBreakScene already brings in the ::testing::Test base, so the parameter comes from
// WithParamInterface. TestWithParam would add a second Test base.
class Cluster : public BreakTest, public ::testing::WithParamInterface<ClusterCase> {};

TEST_P(Cluster, ALocalBreakTakesExactlyTheBoxesOfItsClusterAroundTheImpact) {
    const int N = GetParam().N;
    Load();
    const Vector3 impact(0.3f, 0.2f, 0.1f);
    // The field has radius 3, 63 specks in all, while the largest cluster tested has 25 boxes. A
    // break that reached too far would find extra specks and yield surplus pieces.
    eng::GameObject* go = SpeckField(impact, 1.5f, 3);
    target->countPowerBox = N;
    service->BreakObject(go, impact);
    const auto expected = Centres(BreakObManager::DiamondOrder(N), impact, 1.5f);
    auto got = PieceCentres();
    ASSERT_EQ(got.size(), expected.size());
    // Each expected centre must match one piece exactly. With the equal sizes asserted above, this
    // pairs pieces and boxes one to one without depending on the order in which the pieces are
    // listed.
    for (const Vector3& e : expected)
        EXPECT_EQ(std::count_if(got.begin(), got.end(),
                                [&](const Vector3& g) { return (g - e).magnitude() < 1e-4f; }),
                  1)
            << e;
    EXPECT_EQ(service->ListActivBreakOb.size(), expected.size());
    for (auto* p : OutPieces()) EXPECT_FALSE(p->_rigidbody->isKinematic) << "shown at once";
}

INSTANTIATE_TEST_SUITE_P(Sizes, Cluster,
                         ::testing::Values(ClusterCase{"One", 1}, ClusterCase{"Two", 2},
                                           ClusterCase{"Three", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakTest, TheImpactIsFoundInTheObjectsMeshSpace) {
    Load();
    eng::GameObject* go = Breakable(GridMesh(2, 2), Vector3(10, 0, 0));
    go->transform().SetLocalScale(Vector3(2, 2, 2));
    // With no rotation yet, the world offset (1, 1, 2) from the object's position is only divided
    // by the scale of 2, giving (0.5, 0.5, 1).
    EXPECT_EQ(BreakObManager::PosLocBoom(*go, Vector3(11, 1, 2)), Vector3(0.5f, 0.5f, 1));
    go->transform().SetRotation(eng::Quaternion::Euler(90, 0, 0));
    // Undoing the x angle maps the world offset (0, 0, 2) back to (0, 2, 0) before scaling.
    EXPECT_EQ(BreakObManager::PosLocBoom(*go, Vector3(10, 0, 2)), Vector3(0, 1, 0));
    go->transform().SetRotation(eng::Quaternion::Euler(0, 90, 0));
    // The y angle turns about the z axis: (2, 0, 0) becomes (0, -2, 0).
    EXPECT_EQ(BreakObManager::PosLocBoom(*go, Vector3(12, 0, 0)), Vector3(0, -1, 0));
}

// The first flags set up the break and the last three state the outcome. boxesCatchVertices is not
// a setting of the target: the test turns it into an impact on the grid or far away from it.
struct AfterCase {
    const char* name;
    const char* manager;
    bool isNeedDelOb;
    bool boxesCatchVertices;
    bool destroyed, standRebuilt, madeSolid;
};
void PrintTo(const AfterCase& c, std::ostream* os) { *os << c.name; }

class AfterLocalBreak : public BreakTest, public ::testing::WithParamInterface<AfterCase> {};

TEST_P(AfterLocalBreak, TheObjectIsDestroyedOrRebuiltAsItsStandOrLeftAlone) {
    const AfterCase& c = GetParam();
    Load(c.manager);
    eng::GameObject* go = Breakable(GridMesh(12, 12, 0.5f, -3, -3), Vector3(0, 0, 5));
    auto* collider = go->AddComponent<eng::BoxCollider>();
    collider->isTrigger = true;
    target->isNeedDelOb = c.isNeedDelOb;
    target->countPowerBox = 2;
    // The Ref compares equal to nullptr once the object is destroyed, while the raw pointer would
    // be left dangling. That is why the test asks the Ref before it touches `go` again.
    const eng::Ref<eng::GameObject> ref(go);
    // Copied by value, because a stand rebuild changes the mesh that the object's filter returns.
    const eng::Mesh before = *go->GetComponent<eng::MeshFilter>()->mesh();
    service->BreakObject(go, c.boxesCatchVertices ? Vector3(0.1f, 0.2f, 5) : Vector3(40, 0, 5));
    Frames(1);
    ASSERT_EQ(ref == nullptr, c.destroyed);
    EXPECT_EQ(OutPieces().empty(), !c.boxesCatchVertices);
    if (c.destroyed) return;
    const eng::Mesh& after = *go->GetComponent<eng::MeshFilter>()->mesh();
    if (c.standRebuilt) {
        // The stand is built with the thin back wall, which repeats the vertices. An unbroken grid
        // would come out with twice the source's count, so anything below that shows vertices were
        // taken out.
        EXPECT_LT(after.vertexCount(), 2 * before.vertexCount()) << "the broken region is gone";
        EXPECT_EQ(after.uv().size(), static_cast<size_t>(after.vertexCount()));
        EXPECT_EQ(after.normals().size(), static_cast<size_t>(after.vertexCount()));
        EXPECT_EQ(after.subMeshCount(), 1);
        std::string why;
        EXPECT_TRUE(after.IsValid(&why)) << why;
        // Rebuilding switches both wall kinds off, so a later break of this stand does not add
        // back copies again. In the untouched case below they must still hold fat and thin.
        EXPECT_EQ(target->typeBackWallOskol, TypeBackWall::not_);
        EXPECT_EQ(target->typeBackWallStand, TypeBackWall::not_);
    } else {
        EXPECT_EQ(after.vertices().size(), before.vertices().size());
        EXPECT_EQ(after.triangles(), before.triangles());
        EXPECT_EQ(target->typeBackWallOskol, TypeBackWall::fat);
        EXPECT_EQ(target->typeBackWallStand, TypeBackWall::thin);
    }
    // The collider began as a trigger and the object on layer 0. Only a rebuilt stand of the slab
    // manager loses the trigger flag and moves to the loose bodies layer, so both are checked
    // together.
    EXPECT_EQ(collider->isTrigger, !c.madeSolid);
    EXPECT_EQ(go->layer(), c.madeSolid ? eng::Physics::kLooseBodiesLayer : 0);
}

// isNeedDelOb decides first: when set, the object goes even if no vertex was caught. When clear, a
// caught vertex leads to a rebuilt stand, and no caught vertex leaves mesh, wall kinds, collider
// and layer as they were.
INSTANTIATE_TEST_SUITE_P(
    Cases, AfterLocalBreak,
    ::testing::Values(
        AfterCase{"DestroyedByDefault", "BreakObManager", true, true, true, false, false},
        AfterCase{"DestroyedEvenWithNothingCaught", "BreakObManager", true, false, true, false, false},
        AfterCase{"StandRebuilt", "BreakObManager", false, true, false, true, false},
        AfterCase{"NothingCaughtNothingChanged", "BreakObManager", false, false, false, false, false},
        AfterCase{"SlabStandMadeSolid", "BreakObManager_ZY", false, true, false, true, true},
        AfterCase{"SlabNothingCaught", "BreakObManager_ZY", false, false, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakTest, ALaterBreakOfTheStandBuildsPiecesWithoutBackWalls) {
    Load();
    eng::GameObject* go = Breakable(GridMesh(12, 12, 0.5f, -3, -3));
    target->isNeedDelOb = false;
    target->countPowerBox = 1;
    service->BreakObject(go, Vector3(-1.5f, 0, 0));
    // Disposing of the first break's piece leaves OutPieces with nothing but the second break's
    // result, so the count of one below is not mixed up with the earlier piece.
    for (auto* p : OutPieces()) p->Dispose();
    service->BreakObject(go, Vector3(1.5f, 0, 0));
    const auto pieces = OutPieces();
    ASSERT_EQ(pieces.size(), 1u);
    const std::vector<Vector3>& v = *pieces[0]->paramBreakObFactory.paramMeshBreakOb.newVertices;
    // A fat back copy would stand off the flat grid, a thin one would repeat the front.
    for (const Vector3& p : v) EXPECT_EQ(p.z, v[0].z);
    // A thin back copy places vertex k again at half + k, so the two halves would match bit for
    // bit. An odd vertex count already rules such a copy out.
    const size_t half = v.size() / 2;
    bool repeats = v.size() % 2 == 0;
    for (size_t k = 0; k < half && repeats; ++k) repeats = SameBits(v[k], v[half + k]);
    EXPECT_FALSE(repeats) << "front vertices only";
}

TEST_F(BreakTest, AnObjectWithoutATargetOrAnUnknownBreakKindIsLeftAlone) {
    Load();
    eng::GameObject* plain = engine->world().activeScene().CreateGameObject("Plain");
    plain->AddComponent<eng::MeshFilter>()->SetMesh(GridMesh(4, 4));
    plain->AddComponent<eng::MeshRenderer>();
    engine->world().StartLifecycle({plain});
    service->BreakObject(plain, Vector3(0, 0, 0));
    service->BreakObject(nullptr, Vector3(0, 0, 0));
    eng::GameObject* odd = Breakable(GridMesh(4, 4));
    // The value 5 stands for a break kind the service has no routine for. The object does have a
    // target, so this exercises a different exit from the plain object above.
    target->typeBreakOb = static_cast<TypeBreakOb>(5);
    service->BreakObject(odd, Vector3(0, 0, 0));
    // Destruction shows only after a frame has run, so without this step the two Find checks would
    // pass even if an object had been marked for removal.
    Frames(1);
    EXPECT_TRUE(OutPieces().empty());
    EXPECT_NE(engine->world().Find("Plain"), nullptr);
    EXPECT_NE(engine->world().Find("Target"), nullptr);
}

// ---- whole-object breaks and scales ----

// Specks in a 3 x 3 x 3 grid of cells over [0, 3] x [0, 1] x [0, 1], with its corners marked, so
// the mesh's bounds are exactly that box.
eng::MeshPtr Slab3() {
    std::vector<Vector3> centres;
    // The cells are 1 long in x but 1/3 in y and z, giving centres 0.5, 1.5, 2.5 against 1/6, 1/2,
    // 5/6. Unequal sides reveal whether the cell count is taken from x for all three axes.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                centres.emplace_back(static_cast<float>(i) + 0.5f, (static_cast<float>(j) + 0.5f) / 3,
                                     (static_cast<float>(k) + 0.5f) / 3);
    eng::MeshPtr specks = Specks(centres, 1.0f / 3);
    std::vector<Vector3> v = specks->vertices();
    std::vector<int> t = specks->triangles();
    const int base = static_cast<int>(v.size());
    // Two tiny triangles pin the bounds at opposite corners. They lie inside the first and last
    // cells, which already hold a speck, so they add no piece to the expected count.
    v.insert(v.end(), {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {3, 1, 1}, {2.99f, 1, 1}, {3, 0.99f, 1}});
    t.insert(t.end(), {base, base + 1, base + 2, base + 3, base + 4, base + 5});
    return MakeMesh(v, {t});
}

struct GridCase {
    const char* name;
    Vector3 parentScale, ownScale;
    float lengthPowerBox;
    size_t pieces;
};
void PrintTo(const GridCase& c, std::ostream* os) { *os << c.name; }

class WholeObject : public BreakTest, public ::testing::WithParamInterface<GridCase> {};

TEST_P(WholeObject, CellsAlongEveryAxisComeFromTheXExtentAndPiecesTakeTheObjectsOwnScale) {
    const GridCase& c = GetParam();
    Load();
    eng::GameObject* parent = engine->world().activeScene().CreateGameObject("Parent");
    parent->transform().SetLocalScale(c.parentScale);
    engine->world().StartLifecycle({parent});
    eng::GameObject* go = Breakable(Slab3(), Vector3(0, 0, 0), &parent->transform());
    go->transform().SetLocalScale(c.ownScale);
    target->typeBreakOb = TypeBreakOb::all;
    target->lengthPowerBox = c.lengthPowerBox;
    const eng::Ref<eng::GameObject> ref(go);
    service->BreakObject(go, Vector3(0, 0, 0));
    const auto pieces = OutPieces();
    EXPECT_EQ(pieces.size(), c.pieces);
    // Pieces of a whole-object break carry only the object's own scale. Local breaks differ: their
    // pieces multiply in the parent's scale too.
    for (auto* p : pieces) EXPECT_EQ(p->transform().localScale(), c.ownScale);
    Frames(1);
    EXPECT_EQ(ref, nullptr) << "destroyed by default";
}

// The edge is divided by the combined x scale and then fitted into the x extent of 3. A length of
// 2 under a scale of 2 is one mesh unit, so there are 3 cells per axis and 3 x 3 x 3 = 27 pieces.
INSTANTIATE_TEST_SUITE_P(
    Scales, WholeObject,
    ::testing::Values(GridCase{"ThreeCellsEachWay", {1, 1, 1}, {1, 1, 1}, 1, 27},
                      GridCase{"ParentScaleHalvesTheEdge", {2, 1, 1}, {1, 1, 1}, 2, 27},
                      GridCase{"OwnScale", {1, 1, 1}, {2, 2, 2}, 2, 27},
                      // An edge longer than the x extent: one cell, one piece with the whole mesh.
                      GridCase{"OneCell", {1, 1, 1}, {1, 1, 1}, 4, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BreakTest, AOneCellBreakHoldsTheWholeMesh) {
    Load();
    const eng::MeshPtr mesh = SolidBox(4, 1);
    eng::GameObject* go = Breakable(mesh);
    target->typeBreakOb = TypeBreakOb::all;
    target->lengthPowerBox = 2;
    service->BreakObject(go, Vector3(0, 0, 0));
    const auto pieces = OutPieces();
    ASSERT_EQ(pieces.size(), 1u);
    const ParamMeshBreakOb& m = pieces[0]->paramBreakObFactory.paramMeshBreakOb;
    EXPECT_EQ(m.newVertices->size(), 2 * mesh->vertices().size()) << "every vertex, with its fat back copy";
    // The index count exactly doubles because no triangle crosses a cell boundary. A cut triangle
    // with two corners outside would add wall triangles on top of the front and back faces.
    EXPECT_EQ(m.newTriangles->size(), 2 * mesh->triangles().size());
}

TEST_F(BreakTest, LocalBreakPiecesTakeTheScaleOfObjectAndParent) {
    Load();
    eng::GameObject* parent = engine->world().activeScene().CreateGameObject("Parent");
    parent->transform().SetLocalScale(Vector3(2, 1, 1));
    engine->world().StartLifecycle({parent});
    eng::GameObject* go = Breakable(GridMesh(8, 8), Vector3(0, 0, 0), &parent->transform());
    go->transform().SetLocalScale(Vector3(1, 3, 1));
    target->countPowerBox = 1;
    target->lengthPowerBox = 2; // one mesh unit along x
    service->BreakObject(go, Vector3(0, 0, 0));
    const auto pieces = OutPieces();
    ASSERT_EQ(pieces.size(), 1u);
    // The scales multiply per axis: 2 x 1, 1 x 3 and 1 x 1 give (2, 3, 1).
    EXPECT_EQ(pieces[0]->transform().localScale(), Vector3(2, 3, 1));
}

} // namespace
} // namespace meshbreaktest
