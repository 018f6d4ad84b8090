// Frame-spread breaks: the work budget per frame, parking, and completion whichever comes last of
// "all built" and "finish requested".
#include "MeshBreakTestSupport.h"

namespace meshbreaktest {
namespace {

class LazyTest : public MeshBreakScene {
protected:
    // Specks on the first `filled` box centres of a local break of cluster size N at impact c.
    eng::GameObject* Field(int N, size_t filled, Vector3 c = {0.2f, 0.1f, 0}, float L = 1.5f) {
        std::vector<Vector3> centres;
        for (const BoxStep& s : BreakObManager::DiamondOrder(N)) {
            // Stopping here puts the specks in the boxes visited first and leaves the rest of the
            // cluster empty. The per-frame counts in the budget cases depend on that split.
            if (centres.size() == filled) break;
            centres.push_back(
                c +
                Vector3(static_cast<float>(s.dx), static_cast<float>(s.dy), static_cast<float>(s.dz)) * L);
        }
        if (centres.empty()) centres.push_back(c + Vector3(100, 0, 0)); // a mesh no box reaches
        eng::GameObject* go = Breakable(Specks(centres, L), Vector3(0, 0, 0));
        target->countPowerBox = N;
        target->lengthPowerBox = L;
        return go;
    }
    // A cube [0, 4]^3 of 4 x 4 x 4 one-unit cells, its corners marked so its bounds are exact,
    // with a speck in each listed cell (numbered in the whole-object break's x-y-z order).
    eng::GameObject* Cube(const std::vector<int>& cells) {
        std::vector<Vector3> centres;
        // A cell number unpacks as x = c / 16, y = c / 4 % 4, z = c % 4. Cell 27 becomes (1, 2, 3)
        // with its centre at (1.5, 2.5, 3.5).
        for (int c : cells)
            centres.emplace_back(static_cast<float>(c / 16) + 0.5f, static_cast<float>(c / 4 % 4) + 0.5f,
                                 static_cast<float>(c % 4) + 0.5f);
        eng::MeshPtr specks = Specks(centres, 1);
        std::vector<Vector3> v = specks->vertices();
        std::vector<int> t = specks->triangles();
        const int base = static_cast<int>(v.size());
        // The marker triangles lie in cells 0 and 63, so those two cells hold vertices whether or
        // not they are listed. Callers should list both if they count on one speck per piece.
        v.insert(v.end(), {{0, 0, 0}, {0.01f, 0, 0}, {0, 0.01f, 0}, {4, 4, 4}, {3.99f, 4, 4}, {4, 3.99f, 4}});
        t.insert(t.end(), {base, base + 1, base + 2, base + 3, base + 4, base + 5});
        eng::GameObject* go = Breakable(MakeMesh(v, {t}));
        target->typeBreakOb = TypeBreakOb::all;
        target->lengthPowerBox = 1;
        return go;
    }
    // Looks the handle up by pointer identity in the service's list. A handle stays there from the
    // start call until its break completes, which is how the tests tell waiting from done.
    bool Listed(const HandleLazyBreakObPtr& h) const {
        for (const auto& x : service->handlesLazy)
            if (x == h) return true;
        return false;
    }
};

struct BudgetCase {
    const char* name;
    TypeBreakOb kind;
    int N;         // local breaks: the cluster size, with `filled` boxes holding a speck
    size_t filled; // whole-object breaks: specks in cells 0 to filled - 1 and in the last cell
    // Index 0 is the state after the frame that contains the start call, before any further frame
    // has run. The values are running totals, not the pieces of a single frame.
    std::vector<int> builtByFrame; // pieces built when each frame's work is done, from the start call
    int readyAfter;                // frames after the start call when everything is built
};
void PrintTo(const BudgetCase& c, std::ostream* os) { *os << c.name; }

class Budget : public LazyTest, public ::testing::WithParamInterface<BudgetCase> {};

TEST_P(Budget, EachFrameBuildsAtMostFivePiecesOrScansTwentyOneEmptyBoxes) {
    const BudgetCase& c = GetParam();
    Load();
    std::vector<int> cells;
    for (int k = 0; k < static_cast<int>(c.filled); ++k) cells.push_back(k);
    // Cell 63 is the last one visited, so the whole-object routine has to pass over the gap of
    // empty cells before it can build its final piece.
    cells.push_back(63);
    eng::GameObject* go = c.kind == TypeBreakOb::all ? Cube(cells) : Field(c.N, c.filled);
    HandleLazyBreakObPtr h;
    // The start call runs inside a frame, so its first share of work belongs to that frame and the
    // later Frames(1) calls each add exactly one more share.
    InFrame([&] { h = service->BreakObject_LazyStart(go, Vector3(0.2f, 0.1f, 0)); });
    ASSERT_NE(h, nullptr);
    for (size_t f = 0; f < c.builtByFrame.size(); ++f) {
        if (f > 0) Frames(1);
        EXPECT_EQ(static_cast<int>(h->ListBreakOb.size()), c.builtByFrame[f]) << "frame " << f;
        EXPECT_EQ(CountParked(), c.builtByFrame[f]) << "every piece waits parked";
        // Readiness can come later than the last piece, since trailing empty boxes still have to
        // be scanned and a pause may follow them. The piece count alone therefore cannot stand in
        // for this flag.
        EXPECT_EQ(h->isAllMeshRedy, static_cast<int>(f) >= c.readyAfter) << "frame " << f;
    }
    EXPECT_TRUE(Listed(h)) << "built, waiting for the finish";
    EXPECT_NE(engine->world().Find("Target"), nullptr) << "the object stays until the finish";
}

// In FourPieces the cluster has seven boxes. The start frame handles four pieces and one empty
// box, and the next frame scans the two that are left, so the count stays at 4 while readiness
// arrives at frame 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Budget,
    ::testing::Values(
        // Twelve pieces then thirteen empty boxes: 5, 5, then 2 with 11 empties, then the last 2 empties.
        BudgetCase{"TwelveInARow", TypeBreakOb::part, 3, 12, {5, 10, 12, 12, 12}, 3},
        // Four pieces and one empty box fill the budget.
        BudgetCase{"FourPieces", TypeBreakOb::part, 2, 4, {4, 4, 4}, 1},
        // 63 empty boxes: 21 per frame, and the pause after the last one ends the next frame.
        BudgetCase{"OnlyEmptyBoxes", TypeBreakOb::part, 4, 0, {0, 0, 0, 0, 0}, 3},
        // The whole-object routine counts empty cells but never waits for them: the third frame
        // builds the eleventh piece, scans 52 empty cells and builds the last piece.
        BudgetCase{"WholeObjectTwelve", TypeBreakOb::all, 0, 11, {5, 10, 12, 12, 12}, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LazyTest, FinishRightAfterTheStartBuildsTheRestInTheNextFrameAndShowsEverythingAtOnce) {
    Load();
    eng::GameObject* go = Field(3, 12);
    const eng::Ref<eng::GameObject> ref(go);
    HandleLazyBreakObPtr h;
    // Both calls share one frame. The start has already built its five pieces when the finish
    // arrives, so the request can only affect the seven pieces and thirteen empty boxes still to
    // come.
    InFrame([&] {
        h = service->BreakObject_LazyStart(go, Vector3(0.2f, 0.1f, 0));
        service->BreakObject_LazyFinish(h);
    });
    EXPECT_FALSE(h->isLazyActiv);
    EXPECT_EQ(CountParked(), 5) << "nothing shows before all is built";
    EXPECT_TRUE(Listed(h));
    // Once the finish is requested the building no longer pauses, so the next frame does all the
    // remaining work and then completes the break.
    Frames(1);
    EXPECT_TRUE(h->isAllMeshRedy);
    EXPECT_EQ(h->ListBreakOb.size(), 12u);
    EXPECT_EQ(CountParked(), 0);
    for (auto* p : OutPieces()) {
        EXPECT_FALSE(p->_rigidbody->isKinematic);
        // Frame-spread pieces stand at the object's own position. This differs from immediate
        // breaks, where each piece's position is its own centre.
        EXPECT_EQ(p->transform().position(), Vector3(0, 0, 0)) << "where the object stands";
    }
    EXPECT_FALSE(Listed(h));
    // The break is complete and the handle gone from the list, but the object's destruction is
    // only observed after one more frame.
    Frames(1);
    EXPECT_EQ(ref, nullptr) << "destroyed by default";
}

TEST_F(LazyTest, FinishLongAfterTheBuildShowsEverythingInThatCallAndRebuildsTheStand) {
    Load();
    eng::GameObject* go = Breakable(GridMesh(12, 12, 0.5f, -3, -3), Vector3(1, 2, 3));
    target->isNeedDelOb = false;
    target->countPowerBox = 3;
    // A full copy is needed, since the finish changes the object's mesh and the old triangles and
    // UVs are compared afterwards.
    const eng::Mesh before = *go->GetComponent<eng::MeshFilter>()->mesh();
    HandleLazyBreakObPtr h;
    InFrame([&] { h = service->BreakObject_LazyStart(go, Vector3(1.2f, 2.1f, 3)); });
    Frames(20);
    ASSERT_TRUE(h->isAllMeshRedy);
    // The stand's mesh is prepared along with the pieces but held back in the handle. The object
    // keeps its old mesh and wall kinds until the finish, as the checks below confirm.
    EXPECT_TRUE(h->isMeshStand);
    const size_t pieces = h->ListBreakOb.size();
    ASSERT_GT(pieces, 5u);
    EXPECT_EQ(CountParked(), static_cast<int>(pieces)) << "nothing shows until the finish";
    EXPECT_EQ(go->GetComponent<eng::MeshFilter>()->mesh()->triangles(), before.triangles())
        << "mesh untouched";
    EXPECT_EQ(target->typeBackWallOskol, TypeBackWall::fat);

    // No frame is run between this call and the checks that follow. With everything built
    // beforehand, the finish itself must show the pieces, swap in the stand and drop the handle.
    service->BreakObject_LazyFinish(h);
    EXPECT_EQ(CountParked(), 0);
    for (AbstractBreakOb* ob : h->ListBreakOb) {
        auto* p = dynamic_cast<BreakObPiece*>(ob);
        EXPECT_EQ(p->transform().position(), Vector3(1, 2, 3));
        EXPECT_FALSE(p->_rigidbody->isKinematic);
    }
    const eng::Mesh& stand = *go->GetComponent<eng::MeshFilter>()->mesh();
    EXPECT_NE(stand.triangles(), before.triangles());
    // Corners moved by the cut keep the UV of their source vertex and are not given an
    // interpolated one. That is why a bitwise match against the source's UVs can be demanded
    // below.
    ASSERT_EQ(stand.uv().size(), static_cast<size_t>(stand.vertexCount())) << "the stand keeps its UVs";
    // Every stand UV is one of the source's.
    for (const Vector2& uv : stand.uv())
        EXPECT_TRUE(std::any_of(before.uv().begin(), before.uv().end(),
                                [&](const Vector2& s) { return SameBits(s, uv); }));
    EXPECT_EQ(target->typeBackWallOskol, TypeBackWall::not_);
    EXPECT_EQ(target->typeBackWallStand, TypeBackWall::not_);
    EXPECT_FALSE(Listed(h));
    EXPECT_EQ(go->layer(), 0);

    service->BreakObject_LazyFinish(h); // a second request is ignored
    EXPECT_EQ(stand.vertexCount(), go->GetComponent<eng::MeshFilter>()->mesh()->vertexCount());
}

TEST_F(LazyTest, FrameSpreadAndImmediateBreaksDoTheSameWork) {
    // Each run loads a fresh scene and returns copies of its results, because the next Load
    // replaces the world that the first run's mesh belongs to.
    auto standOf = [&](bool lazy) {
        Load();
        eng::GameObject* go = Breakable(SolidBox(8, 3));
        target->isNeedDelOb = false;
        target->countPowerBox = 3;
        target->lengthPowerBox = 0.7f;
        // Both runs start from the same seed, so random cut fractions agree only if the two paths
        // draw them in the same order. A change in build order would show up as differing stand
        // vertices.
        eng::Random::Shared().Seed(99);
        if (lazy) {
            service->BreakObject_LazyFinish(service->BreakObject_LazyStart(go, Vector3(0.4f, 0.3f, -1.5f)));
            Frames(10);
        } else {
            service->BreakObject(go, Vector3(0.4f, 0.3f, -1.5f));
        }
        return std::make_pair(OutPieces().size(), go->GetComponent<eng::MeshFilter>()->mesh()->vertices());
    };
    const auto now = standOf(false);
    const auto spread = standOf(true);
    EXPECT_EQ(now.first, spread.first);
    ASSERT_EQ(now.second.size(), spread.second.size());
    for (size_t k = 0; k < now.second.size(); ++k)
        EXPECT_TRUE(SameBits(now.second[k], spread.second[k])) << k;
}

struct EmptyCase {
    const char* name;
    bool isNeedDelOb;
};
void PrintTo(const EmptyCase& c, std::ostream* os) { *os << c.name; }

class EmptyLazy : public LazyTest, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyLazy, ABreakThatCatchesNoVertexParksNothingBuildsNoStandAndOnlyDestroys) {
    Load();
    eng::GameObject* go = Field(2, 0);
    target->isNeedDelOb = GetParam().isNeedDelOb;
    const eng::Ref<eng::GameObject> ref(go);
    const auto triangles = go->GetComponent<eng::MeshFilter>()->mesh()->triangles();
    // The seven boxes of this cluster are all empty, which is well within the 21 that fit in one
    // frame. The handle is therefore ready as soon as the start call returns.
    const HandleLazyBreakObPtr h = service->BreakObject_LazyStart(go, Vector3(0.2f, 0.1f, 0));
    EXPECT_TRUE(h->isAllMeshRedy);
    EXPECT_TRUE(h->ListBreakOb.empty());
    EXPECT_FALSE(h->isMeshStand);
    service->BreakObject_LazyFinish(h);
    Frames(1);
    EXPECT_EQ(ref == nullptr, GetParam().isNeedDelOb);
    // `go` may be used only while the Ref is alive. In the kept case the triangles must be the
    // original ones, since no stand was built to replace them.
    if (ref) {
        EXPECT_EQ(go->GetComponent<eng::MeshFilter>()->mesh()->triangles(), triangles);
    }
    EXPECT_FALSE(Listed(h));
}

INSTANTIATE_TEST_SUITE_P(Cases, EmptyLazy,
                         ::testing::Values(EmptyCase{"Destroyed", true}, EmptyCase{"Kept", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LazyTest, HandlesThatAreNotThisServicesOrDoNotBuildAreIgnored) {
    Load();
    eng::GameObject* plain = engine->world().activeScene().CreateGameObject("Plain");
    engine->world().StartLifecycle({plain});
    EXPECT_EQ(service->BreakObject_LazyStart(plain, Vector3(0, 0, 0)), nullptr) << "no target, no handle";
    EXPECT_EQ(service->BreakObject_LazyStart(nullptr, Vector3(0, 0, 0)), nullptr);

    eng::GameObject* go = Field(2, 4);
    // This handle has a valid target and object but was made by hand, so it is not in the
    // service's list. The finish must go by membership in that list, leaving isLazyActiv set and
    // building nothing.
    auto foreign = std::make_shared<HandleLazyBreakOb>();
    foreign->Init(target, go);
    service->BreakObject_LazyFinish(foreign);
    service->BreakObject_LazyFinish(nullptr);
    EXPECT_TRUE(foreign->isLazyActiv);
    EXPECT_TRUE(OutPieces().empty());

    target->typeBreakOb = static_cast<TypeBreakOb>(5);
    // An unknown break kind still gets a handle, but no routine ever fills it. isAllMeshRedy stays
    // false, so the finish request alone cannot complete it and the object remains.
    const HandleLazyBreakObPtr odd = service->BreakObject_LazyStart(go, Vector3(0, 0, 0));
    ASSERT_NE(odd, nullptr);
    service->BreakObject_LazyFinish(odd);
    Frames(2);
    EXPECT_TRUE(Listed(odd)) << "never completed";
    EXPECT_FALSE(odd->isAllMeshRedy);
    EXPECT_NE(engine->world().Find("Target"), nullptr);
}

TEST_F(LazyTest, TheSlabsFrameSpreadStandKeepsTheCollidersKindAndTheLayer) {
    Load("BreakObManager_ZY");
    eng::GameObject* go = Breakable(GridMesh(8, 8, 0.5f), Vector3(0, 0, 0));
    auto* collider = go->AddComponent<eng::BoxCollider>();
    collider->isTrigger = true;
    target->isNeedDelOb = false;
    target->countPowerBox = 1;
    HandleLazyBreakObPtr h;
    InFrame([&] {
        h = service->BreakObject_LazyStart(go, Vector3(0.1f, 0, 0));
        service->BreakObject_LazyFinish(h);
    });
    Frames(1); // 1521 boxes, built without pauses once the finish is requested
    ASSERT_FALSE(Listed(h));
    EXPECT_TRUE(h->isMeshStand);
    // The same manager's immediate break turns the trigger off and changes the layer when it
    // rebuilds a stand. The frame-spread path leaves both alone, so the two paths must not be
    // merged without keeping this difference.
    EXPECT_TRUE(collider->isTrigger);
    EXPECT_EQ(go->layer(), 0);
    EXPECT_EQ(target->typeBackWallStand, TypeBackWall::not_);
}

TEST_F(LazyTest, AnObjectDestroyedWhileItsBreakIsBuiltEndsTheBuildingAndTheFinishStillCompletes) {
    Load();
    eng::GameObject* go = Field(3, 12);
    HandleLazyBreakObPtr h;
    InFrame([&] { h = service->BreakObject_LazyStart(go, Vector3(0.2f, 0.1f, 0)); });
    // The object disappears between two frames, after five of the twelve pieces are built. The
    // next frame must notice this, stop reading the mesh and mark the build as ready, or the
    // handle could never complete.
    engine->world().DestroyImmediate(go);
    Frames(1);
    EXPECT_TRUE(h->isAllMeshRedy);
    EXPECT_EQ(h->ListBreakOb.size(), 5u) << "what was built before";
    service->BreakObject_LazyFinish(h);
    EXPECT_FALSE(Listed(h));
    // The five pieces built before the loss are still released by the finish and do not stay
    // parked.
    EXPECT_EQ(CountParked(), 0);
}

} // namespace
} // namespace meshbreaktest
