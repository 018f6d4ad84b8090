// Pieces: loading a piece mesh and its collider, parking and showing, the forward throw of
// BreakOb_goZ, and reuse through the pool.
#include "MeshBreakTestSupport.h"

namespace meshbreaktest {
namespace {

// A piece mesh by hand: the six points of an octahedron around the origin as vertices and extremes.
ParamMeshBreakOb Octahedron(Vector3 offsetCenter = {0.3f, 0.2f, 0.1f}) {
    ParamMeshBreakOb p;
    // The order is least x, least y, least z, then greatest x, greatest y, greatest z. The
    // collider tests compare the moved extremes slot by slot, so reordering these points breaks
    // their expected lists.
    const std::vector<Vector3> points = {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    p.newVertices = std::make_shared<std::vector<Vector3>>(points);
    p.newTriangles = std::make_shared<std::vector<int32_t>>(std::begin(BreakObPiece::kColliderTriangles),
                                                            std::end(BreakObPiece::kColliderTriangles));
    eng::SubMeshDescriptor d;
    // Eight faces of three indices each. This has to agree with the index list above, because the
    // piece mesh is loaded with one submesh that covers it all.
    d.indexCount = 24;
    p.newSubMesh = std::make_shared<std::vector<eng::SubMeshDescriptor>>(1, d);
    // A second vector, not the one in newVertices: the piece shifts these extremes in place, and
    // sharing one vector would shift the drawn vertices too.
    p.verticesForCol = std::make_shared<std::vector<Vector3>>(points);
    p.offsetCenter = offsetCenter;
    p.newUV1 = std::make_shared<std::vector<Vector2>>(6, Vector2(0.5f, 0.5f));
    return p;
}

// A single triangle piece.
ParamMeshBreakOb Triangle() {
    // Starting from the octahedron keeps its six collider extremes and its submesh list; the drawn
    // vertices, indices and UVs are then replaced. Each call builds new vectors, so changing the
    // submesh count here touches no other piece.
    ParamMeshBreakOb p = Octahedron(Vector3(0, 0, 0));
    p.newVertices =
        std::make_shared<std::vector<Vector3>>(std::vector<Vector3>{{0, 0, 0}, {0, 1, 0}, {1, 0, 0}});
    p.newTriangles = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 1, 2});
    (*p.newSubMesh)[0].indexCount = 3;
    p.newUV1 = std::make_shared<std::vector<Vector2>>(3, Vector2(0, 1));
    return p;
}

class PieceTest : public MeshBreakScene {
protected:
    // Goes through the service's factory and thus the pool, so Load must have run first. The mesh
    // is passed with its shared vectors, which lets a caller see what the piece changes in them.
    // The result is null if the prefab makes something other than a BreakObPiece.
    BreakObPiece* SpawnPiece(const ParamMeshBreakOb& mesh, Vector3 pos, Vector3 scale,
                             eng::Quaternion rot = eng::Quaternion::identity()) {
        auto materials =
            std::make_shared<std::vector<eng::MaterialPtr>>(1, std::make_shared<eng::Material>());
        auto* ob = service->breakObFactory->Create(ParamBreakObFactory(mesh, pos, rot, scale, materials));
        return dynamic_cast<BreakObPiece*>(ob);
    }
};

struct ColliderCase {
    const char* name;
    float scale;
    // Expected move in the piece's local space, 0.5 / scale. At scale 2 it is 0.25, which the
    // scale turns back into half a unit in the world.
    float shift;
};
void PrintTo(const ColliderCase& c, std::ostream* os) { *os << c.name; }

class PieceCollider : public PieceTest, public ::testing::WithParamInterface<ColliderCase> {};

TEST_P(PieceCollider, TheSixExtremesMoveHalfAUnitOfScaleAlongTheirAxisAndMakeAnOctahedron) {
    const ColliderCase& c = GetParam();
    Load();
    const ParamMeshBreakOb mesh = Octahedron();
    BreakObPiece* piece = SpawnPiece(mesh, Vector3(1, 2, 3), Vector3(c.scale, c.scale, c.scale));
    ASSERT_NE(piece, nullptr);
    const float s = c.shift;
    // The move goes towards plus for the least and the greatest points alike, so the hull is
    // shifted and not grown: at scale 1, -1 becomes -0.5 and 1 becomes 1.5; at scale 2 they become
    // -0.75 and 1.25.
    const std::vector<Vector3> expected = {{-1 + s, 0, 0}, {0, -1 + s, 0}, {0, 0, -1 + s},
                                           {1 + s, 0, 0},  {0, 1 + s, 0},  {0, 0, 1 + s}};
    ASSERT_NE(piece->_meshCollider, nullptr);
    auto hull = std::dynamic_pointer_cast<const eng::Mesh>(piece->_meshCollider->sharedMesh());
    ASSERT_NE(hull, nullptr);
    ASSERT_EQ(hull->vertices().size(), 6u);
    for (size_t k = 0; k < 6; ++k) EXPECT_EQ(hull->vertices()[k], expected[k]) << k;
    EXPECT_EQ(hull->triangles(), std::vector<int>(std::begin(BreakObPiece::kColliderTriangles),
                                                  std::end(BreakObPiece::kColliderTriangles)));
    EXPECT_TRUE(piece->_meshCollider->convex);
    for (size_t k = 0; k < 6; ++k)
        EXPECT_EQ((*mesh.verticesForCol)[k], expected[k]) << "changed in place, shared";
}

INSTANTIATE_TEST_SUITE_P(Scales, PieceCollider,
                         ::testing::Values(ColliderCase{"One", 1, 0.5f}, ColliderCase{"Two", 2, 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PieceTest, SpawningLoadsTheMeshMaterialsAndPoseButPlacesNothing) {
    Load();
    const eng::Quaternion rot = eng::Quaternion::Euler(0, 30, 0);
    BreakObPiece* piece = SpawnPiece(Octahedron(), Vector3(1, 2, 3), Vector3(2, 1, 1), rot);
    ASSERT_NE(piece, nullptr);
    EXPECT_TRUE(piece->isOut());
    ASSERT_NE(piece->_mesh, nullptr);
    EXPECT_EQ(piece->_mesh->vertexCount(), 6);
    EXPECT_EQ(piece->_mesh->triangles().size(), 24u);
    EXPECT_EQ(piece->_mesh->normals().size(), 6u) << "normals recalculated";
    EXPECT_EQ(piece->_mesh->uv().size(), 6u);
    EXPECT_EQ(piece->_meshRenderer->materialCount(), 1);
    EXPECT_LT(eng::Quaternion::Angle(piece->transform().rotation(), rot), 1e-3f);
    EXPECT_EQ(piece->transform().localScale(), Vector3(2, 1, 1));
    // offsetCenter lands on the body child as its local position, unscaled, while pose and scale
    // go to the root. A mesh centred on its own middle is thereby put back where it was cut.
    EXPECT_EQ(piece->_rigidbody->transform().localPosition(), Vector3(0.3f, 0.2f, 0.1f));
    EXPECT_EQ(piece->GOBMesh, &piece->_rigidbody->gameObject());
    EXPECT_TRUE(piece->_rigidbody->isKinematic) << "frozen until shown";
}

TEST_F(PieceTest, AParkedPieceWaitsFrozenFarBelowUntilShownThenFallsFromItsPlace) {
    Load();
    BreakObPiece* piece = SpawnPiece(Octahedron(), Vector3(1, 20, 3), Vector3(1, 1, 1));
    piece->LazyStart();
    // Long enough for gravity to show on a body that was not frozen; the exact position checks
    // below would then fail.
    Frames(30);
    EXPECT_EQ(piece->transform().position(), BreakObPiece::kParking);
    EXPECT_EQ(piece->_rigidbody->transform().position(), BreakObPiece::kParking + Vector3(0.3f, 0.2f, 0.1f));
    EXPECT_TRUE(piece->_rigidbody->isKinematic);

    piece->LazyFinish_ShowOnScane();
    // The place given at spawn is kept while the piece is parked and is applied again here.
    EXPECT_EQ(piece->transform().position(), Vector3(1, 20, 3));
    EXPECT_FALSE(piece->_rigidbody->isKinematic);
    Frames(30);
    const Vector3 body = piece->_rigidbody->transform().position();
    // The body starts at 20 + 0.2 from offsetCenter, so it must have dropped by more than one
    // unit. Sideways it stays at 1 + 0.3 and 3 + 0.1, since a shown piece gets no push after
    // parking.
    EXPECT_LT(body.y, 20.2f - 1) << "it falls";
    EXPECT_NEAR(body.x, 1.3f, 1e-3f);
    EXPECT_NEAR(body.z, 3.1f, 1e-3f);
}

struct ThrowCase {
    const char* name;
    const char* piece;
    // Whether the piece is parked for two frames before it is shown, instead of being shown
    // straight after the spawn.
    bool lazy;
    bool thrown;
};
void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class Throw : public PieceTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(Throw, OnlyAnImmediatelyShownGoZPieceFliesForward) {
    const ThrowCase& c = GetParam();
    Load("BreakObManager", c.piece);
    BreakObPiece* piece = SpawnPiece(Octahedron(), Vector3(0, 10, 0), Vector3(1, 1, 1));
    if (c.lazy) {
        piece->LazyStart();
        Frames(2);
        piece->LazyFinish_ShowOnScane();
    } else {
        piece->ShowOnScane();
    }
    Frames(15);
    const Vector3 v = piece->_rigidbody->velocity();
    if (c.thrown) {
        // An impulse of 500 along z gives a speed of 500 / mass, so the check follows the mass set
        // in the prefab.
        EXPECT_NEAR(v.z, 500 / piece->_rigidbody->mass, 0.5f);
        EXPECT_GT(piece->_rigidbody->transform().position().z, 3);
    } else {
        EXPECT_NEAR(v.z, 0, 1e-3f);
        // Without a throw, z stays at the 0.1 that offsetCenter gives a piece spawned at z = 0.
        EXPECT_NEAR(piece->_rigidbody->transform().position().z, 0.1f, 1e-3f);
    }
    EXPECT_LT(v.y, 0) << "and it falls";
}

INSTANTIATE_TEST_SUITE_P(Kinds, Throw,
                         ::testing::Values(ThrowCase{"StdImmediate", "kit/meshbreak/piece_std", false, false},
                                           ThrowCase{"GoZImmediate", "kit/meshbreak/piece_goZ", false, true},
                                           ThrowCase{"GoZFrameSpread", "kit/meshbreak/piece_goZ", true,
                                                     false}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a pool of one, the second spawn has to reuse the disposed instance, so anything the first
// life left behind would show in the second.
TEST_F(PieceTest, ADisposedPieceGoesBackOnceAndComesOutAgainWithOnlyTheNewMesh) {
    Load("BreakObManager", "kit/meshbreak/piece_std", 1);
    BreakObPiece* piece =
        SpawnPiece(Octahedron(), Vector3(0, 10, 0), Vector3(2, 2, 2), eng::Quaternion::Euler(10, 20, 30));
    piece->ShowOnScane();
    Frames(40); // it tumbles and falls
    // Makes sure the fall really turned the body; otherwise the check for a square start after
    // reuse would pass without any reset.
    ASSERT_GT(
        eng::Quaternion::Angle(piece->_rigidbody->transform().localRotation(), eng::Quaternion::identity()),
        0.0f);
    piece->Dispose();
    EXPECT_FALSE(piece->isOut());
    EXPECT_FALSE(piece->gameObject().activeSelf());
    EXPECT_EQ(piece->_mesh->vertexCount(), 0);
    EXPECT_EQ(piece->transform().localScale(), Vector3(1, 1, 1));
    EXPECT_LT(eng::Quaternion::Angle(piece->transform().rotation(), eng::Quaternion::identity()), 1e-3f);
    EXPECT_TRUE(piece->_rigidbody->isKinematic);
    // The returned piece lets go of the shared vectors as well as emptying its own mesh.
    EXPECT_EQ(piece->paramBreakObFactory.paramMeshBreakOb.newVertices, nullptr);
    // Returning one instance twice would put it in the pool twice and later hand the same piece to
    // two owners; the inactive count must stay at 1.
    piece->Dispose();
    EXPECT_EQ(Pool().NumInactive(), 1) << "a second dispose does nothing";

    BreakObPiece* again = SpawnPiece(Triangle(), Vector3(4, 5, 6), Vector3(1, 1, 1));
    ASSERT_EQ(again, piece) << "the single instance is reused";
    EXPECT_EQ(again->_mesh->vertexCount(), 3);
    EXPECT_EQ(again->_mesh->triangles(), (std::vector<int>{0, 1, 2}));
    EXPECT_LT(
        eng::Quaternion::Angle(again->_rigidbody->transform().localRotation(), eng::Quaternion::identity()),
        1e-3f)
        << "the geometry starts square";
    again->ShowOnScane();
    Frames(1);
    // One frame of gravity adds little speed, so a value under 1 shows that the speed from the 40
    // frames of falling was cleared.
    EXPECT_LT(again->_rigidbody->velocity().magnitude(), 1) << "and still, not with the old fall's speed";
}

// Nothing is disposed here, so the third to fifth spawns find no free instance. The pool size is
// no upper limit: further pieces are made and counted as active.
TEST_F(PieceTest, APoolBeyondItsSizeStillHandsOutPieces) {
    Load("BreakObManager", "kit/meshbreak/piece_std", 2);
    std::vector<BreakObPiece*> pieces;
    for (int i = 0; i < 5; ++i) pieces.push_back(SpawnPiece(Triangle(), Vector3(0, 0, 0), Vector3(1, 1, 1)));
    for (auto* p : pieces) EXPECT_NE(p, nullptr);
    EXPECT_EQ(Pool().NumActive(), 5);
}

} // namespace
} // namespace meshbreaktest
