// The sea and the sand: the surface they build, how the patch follows, and the height and normal
// queries.
#include "framework/core/Rand.h"
#include "framework/kit/waves/SandManager.h"
#include "framework/kit/waves/SeaManager.h"
#include "framework/kit/waves/WavesComponents.h"
#include "framework/states/StatesComponents.h"
#include "platform/app/Headless.h"
#include "platform/render/Camera.h"
#include "platform/render/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <unistd.h>

namespace {

using namespace Groundwork;
using eng::Vector2;
using eng::Vector3;
using nlohmann::json;

// Each fixture test loads a small scene into a headless engine, steps it at least once so that the
// surface exists, and then reads the service's public lists directly. Sea and sand share one
// layout, a coarse ring around an 11 x 11 patch of vertices, and differ in cell side (1 and 20)
// and in whether the heights move. A patch is moved either by calling NewCenter or by moving the
// follower object and stepping. Vertices, keys, UVs and tweens are parallel lists, so one index
// means the same vertex in each of them, and a move rewrites slots without changing the count.
constexpr float kEps = 1e-5f;

// Collects the keys in a set, which folds duplicates together. A result as large as posVertices
// therefore proves that no two slots hold the same grid position.
std::set<std::pair<int, int>> Keys(const WaveField& f) {
    std::set<std::pair<int, int>> out;
    for (const WaveKey& k : f.posVertices) out.emplace(k.x, k.z);
    return out;
}

// Every index in range, every patch cell present as its two triangles.
void ExpectCoversPatch(const WaveField& f, int cell) {
    // A failed assertion here returns from this helper only; the calling test carries on with its
    // next statement.
    for (int i : f.newTriangles) ASSERT_TRUE(i >= 0 && i < static_cast<int>(f.newVertices.size())) << i;
    // Both loops stop before the upper bound, so each lookup is for the low corner of a cell.
    // Bounds of -5 to 5 with a cell of 1 give 10 x 10 lookups, the last at 4. The coordinates are
    // whole numbers, so the float steps and the casts back to integers are exact.
    for (float x = f.endWave_x1; x < f.endWave_x2; x += static_cast<float>(cell))
        for (float z = f.endWave_z1; z < f.endWave_z2; z += static_cast<float>(cell))
            EXPECT_GE(f.FindVertex({static_cast<int32_t>(x), static_cast<int32_t>(z)}), 0) << x << "," << z;
}

// Owns a temporary asset directory, an engine and its driver for one test. The constructor loads
// no scene, so a test must call LoadSea or LoadSand before it uses the accessors below.
class WavesTest : public ::testing::Test {
protected:
    WavesTest() {
        // The component types go into the global registry before any scene is loaded, because the
        // scene document names them by string.
        auto& r = eng::ComponentRegistry::Global();
        eng::RegisterRenderComponents(r);
        RegisterStatesComponents(r);
        RegisterWavesComponents(r);
        // The process id keeps test processes that run at the same time out of each other's
        // directories.
        root = std::filesystem::temp_directory_path() / ("gw-waves-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        eng::EngineOptions o;
        o.assetsDir = root;
        o.dataDir = root / "data";
        // The directory is created without a project file, so the engine is told not to load one.
        o.loadProjectContext = false;
        engine = std::make_unique<eng::Engine>(o);
        driver = std::make_unique<eng::HeadlessDriver>(*engine);
    }
    ~WavesTest() override {
        // The driver was built on a reference to the engine, so it goes first. Both are gone
        // before their directory is deleted.
        driver.reset();
        engine.reset();
        std::error_code ec;
        // The overload with an error code reports a failed removal instead of throwing, since an
        // exception leaving a destructor would end the whole test run.
        std::filesystem::remove_all(root, ec);
    }

    // A state with the surface service (its main object, surface and background below it) and a
    // patch follower at followerPos.
    void Load(const std::string& service, json serviceFields, const std::string& follower,
              Vector3 followerPos) {
        // The two services name their object fields differently but share the rest of the scene,
        // so one flag picks the field names. Any service name other than "SeaManager" gets the
        // sand fields.
        const bool sea = service == "SeaManager";
        serviceFields["type"] = service;
        serviceFields[sea ? "GOB_seaMain" : "GOB_sandMain"] = "Game/Surface/Main";
        serviceFields[sea ? "GOB_seaBG" : "GOB_sandBG"] = "Game/Surface/BG";
        // In these nested braces, a list made up only of pairs that begin with a string becomes a
        // JSON object, and other lists become arrays, so one brace pair more or less changes the
        // document's shape. BG starts at (7, 7, 7), a place neither service uses, so a test that
        // later finds it elsewhere knows the service moved it.
        json doc = {{"objects",
                     {{{"name", "States"},
                       {"components", {{{"type", "SceneStateManager"}, {"InitialStates", {"Game"}}}}}},
                      {{"name", "Game"},
                       {"context", true},
                       {"components", {{{"type", "SceneState"}, {"updateParentState", true}}}},
                       {"children",
                        {{{"name", "Surface"},
                          {"components", {serviceFields}},
                          {"children",
                           {{{"name", "Main"},
                             {"children",
                              {{{"name", "Mesh"},
                                {"components", {{{"type", "MeshFilter"}}, {{"type", "MeshRenderer"}}}}}}}},
                            {{"name", "BG"}, {"pos", {7, 7, 7}}}}}},
                         {{"name", "Follower"},
                          {"pos", {followerPos.x, followerPos.y, followerPos.z}},
                          {"components", {{{"type", follower}}}}}}}}}}};
        std::string error;
        // Being fatal only inside Load, a failure here does not stop the test that called it.
        ASSERT_TRUE(engine->LoadSceneDocument(doc, "scenes/waves.json", "waves", &error)) << error;
    }
    void LoadSea(Vector3 followerPos = {}) { Load("SeaManager", json::object(), "SeaCenWave", followerPos); }
    void LoadSand(Vector3 followerPos = {}) {
        Load("SandManager", json::object(), "SandCenWave", followerPos);
    }

    template <class T>
    T* Get(const std::string& path) const {
        // Gives null when the path or the component is missing. The accessors below dereference
        // the result unchecked, so they need a loaded scene. They search again on each call and so
        // find the current service after a second load.
        eng::GameObject* go = engine->world().Find(path);
        return go ? go->GetComponent<T>() : nullptr;
    }
    SeaManager& Sea() const { return *Get<SeaManager>("Game/Surface"); }
    SandManager& Sand() const { return *Get<SandManager>("Game/Surface"); }
    eng::Mesh& SurfaceMesh() const { return *Get<eng::MeshFilter>("Game/Surface/Main/Mesh")->mesh(); }
    eng::Transform& Follower() const { return engine->world().Find("Game/Follower")->transform(); }

    std::filesystem::path root;
    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::HeadlessDriver> driver;
};

// ---- The surface ----

TEST_F(WavesTest, SeaBuildsRingAndPatchWithSharedCorners) {
    LoadSea();
    driver->Step();
    SeaManager& sea = Sea();
    // 12 + 121 - 4 = 129, because the patch's four corners are also ring corners and are stored
    // once.
    EXPECT_EQ(sea.newVertices.size(), 129u) << "12 ring corners and the 11 x 11 grid, sharing 4";
    EXPECT_EQ(sea.newTriangles.size(), 3u * 208u) << "2 * (4 ring quads + 100 cells)";
    EXPECT_EQ(sea.newUV.size(), 129u);
    EXPECT_EQ(sea.waveTweens.size(), 129u);
    EXPECT_EQ(sea.isVerticesSAME.size(), 129u);
    EXPECT_EQ(Keys(sea).size(), 129u) << "every key once";
    EXPECT_EQ(std::vector<float>({sea.endWave_x1, sea.endWave_x2, sea.endWave_z1, sea.endWave_z2}),
              std::vector<float>({-5, 5, -5, 5}));
    ExpectCoversPatch(sea, 1);
    // Three ring corners, two of them on the outer square. UVs are the position divided by 500, so
    // (-500, -500) maps to (-1, -1) and (-500, 5) to (-1, 0.01).
    for (int k : {sea.FindVertex({-500, -500}), sea.FindVertex({500, 500}), sea.FindVertex({-500, 5})}) {
        ASSERT_GE(k, 0);
        const Vector3 v = sea.newVertices[static_cast<size_t>(k)];
        EXPECT_EQ(sea.newUV[static_cast<size_t>(k)], Vector2(v.x / 500, v.z / 500));
    }
    // The mesh is a copy of the lists, refreshed on the state's update.
    EXPECT_EQ(SurfaceMesh().vertexCount(), 129);
    EXPECT_EQ(SurfaceMesh().triangles().size(), 3u * 208u);
    EXPECT_EQ(engine->world().Find("Game/Surface/BG")->transform().position(), Vector3(0, -0.2f, 0));
}

TEST_F(WavesTest, SeaVerticesBobWithinTheirStrengthAndTheMeshShowsIt) {
    LoadSea();
    SeaManager* sea = nullptr;
    // The largest height over the whole run. The checks inside the loop set only an upper limit,
    // which a motionless sea would also meet, so the final check needs this to show that the
    // vertices really move.
    float largest = 0;
    for (int frame = 0; frame < 120; ++frame) {
        driver->Step();
        sea = &Sea();
        float frameLargest = 0;
        for (size_t i = 0; i < sea->newVertices.size(); ++i) {
            const Vector3 v = sea->newVertices[i];
            ASSERT_EQ(v.x, static_cast<float>(sea->posVertices[i].x)) << "only y moves";
            ASSERT_EQ(v.z, static_cast<float>(sea->posVertices[i].z));
            ASSERT_LE(std::fabs(v.y), 0.1f + kEps);
            frameLargest = std::max(frameLargest, std::fabs(v.y));
        }
        largest = std::max(largest, frameLargest);
        // The refresh runs on the state's update, before the tweens of the frame move on.
        float meshLargest = 0;
        // The mesh can be a step behind the list, so its heights are held to the same limit rather
        // than compared with the list vertex by vertex.
        for (const Vector3& v : SurfaceMesh().vertices()) meshLargest = std::max(meshLargest, std::fabs(v.y));
        ASSERT_LE(meshLargest, 0.1f + kEps);
    }
    EXPECT_GT(largest, 0.09f) << "a full swing within two seconds";
}

// ---- Recentring ----

struct SeaCentreCase {
    // The name becomes the last part of the generated test's name, so it must be unique and made
    // of letters, digits and underscores. x and z are the requested centre, cx and cz the expected
    // one.
    const char* name;
    float x, z;
    int cx, cz;
};

class SeaCentreTest : public WavesTest, public ::testing::WithParamInterface<SeaCentreCase> {};

TEST_P(SeaCentreTest, RoundsToTheNearestWholeUnitHalvesToEven) {
    LoadSea();
    driver->Step();
    SeaManager& sea = Sea();
    // A copy that includes the order of the slots, so the comparison below would also notice a
    // rebuild that produced the same keys in another order.
    const auto before = sea.posVertices;
    sea.NewCenter(GetParam().x, GetParam().z);
    EXPECT_EQ(sea.CenterWAVE_X, GetParam().cx);
    EXPECT_EQ(sea.CenterWAVE_Z, GetParam().cz);
    if (GetParam().cx == 0 && GetParam().cz == 0) {
        EXPECT_EQ(sea.posVertices, before) << "no rebuild";
    }
    EXPECT_EQ(sea.newVertices.size(), 129u) << "the count never changes";
    EXPECT_EQ(sea.newTriangles.size(), 3u * 208u);
    EXPECT_EQ(Keys(sea).size(), 129u);
    ExpectCoversPatch(sea, 1);
}

// Halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5 both give 2. A centre of 40 puts
// the patch at 35 to 45, with no column in common with -5 to 5, so the whole patch is replaced.
// The huge input is limited to 494, which leaves the far edge at 499, just inside the ring's outer
// corners at 500.
INSTANTIATE_TEST_SUITE_P(Cases, SeaCentreTest,
                         ::testing::Values(SeaCentreCase{"within_half", 0.4f, -0.4f, 0, 0},
                                           SeaCentreCase{"half_to_even_down", 0.5f, -0.5f, 0, 0},
                                           SeaCentreCase{"half_to_even_up", 1.5f, 2.5f, 2, 2},
                                           SeaCentreCase{"one_column", 0.6f, 0, 1, 0},
                                           SeaCentreCase{"diagonal", -3.7f, 4.2f, -4, 4},
                                           SeaCentreCase{"jump_past_the_patch", 40.2f, -30.9f, 40, -31},
                                           SeaCentreCase{"edge_of_the_square", 1e7f, -1e7f, 494, -494}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavesTest, SeaColumnMoveReusesElevenSlotsAndKeepsTheOther118WithTheirTweens) {
    LoadSea();
    driver->Step();
    SeaManager& sea = Sea();
    // Both lists are copied before the move, and the checks compare them with the new ones slot by
    // slot. The copied tweens are handles that still report on the same tween, which is how the
    // old shake can be seen to have been killed.
    const auto keys = sea.posVertices;
    const auto tweens = sea.waveTweens;
    // 0.6 rounds to 1, so the bounds go from -5..5 to -4..6: one column of eleven vertices leaves
    // and one enters.
    Follower().SetPosition({0.6f, 0, 0});
    driver->Step();
    EXPECT_EQ(sea.endWave_x1, -4);
    EXPECT_EQ(sea.endWave_x2, 6);
    int kept = 0, moved = 0;
    std::set<int> newColumn;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (sea.posVertices[i] == keys[i]) {
            ++kept;
            EXPECT_TRUE(sea.waveTweens[i] == tweens[i]) << "a vertex that stays keeps its tween";
            EXPECT_TRUE(sea.waveTweens[i].IsActive());
        } else {
            ++moved;
            EXPECT_EQ(keys[i].x, -5) << "only the column x = -5 leaves";
            EXPECT_EQ(sea.posVertices[i].x, 6) << "and it comes back as x = 6";
            const auto z = static_cast<float>(sea.posVertices[i].z);
            newColumn.insert(sea.posVertices[i].z);
            EXPECT_EQ(sea.newVertices[i].x, 6);
            EXPECT_EQ(sea.newVertices[i].z, z);
            EXPECT_NEAR(sea.newVertices[i].y, 0, 0.01f) << "its new shake has just begun";
            EXPECT_EQ(sea.newUV[i], Vector2(6.0f / 500, z / 500));
            EXPECT_FALSE(tweens[i].IsActive()) << "the old shake is killed";
            EXPECT_TRUE(sea.waveTweens[i].IsActive()) << "and a new one runs";
        }
    }
    EXPECT_EQ(kept, 118);
    EXPECT_EQ(moved, 11);
    // The set drops repeats, so eleven distinct values together with a moved count of eleven show
    // that each z was filled exactly once.
    EXPECT_EQ(newColumn, (std::set<int>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}));

    // Moved vertices bob harder and at random; the others keep their gentle shake.
    float movedLargest = 0, keptLargest = 0;
    for (int frame = 0; frame < 240; ++frame) {
        driver->Step();
        for (size_t i = 0; i < keys.size(); ++i) {
            // The old keys still tell the two groups apart, because the follower stays where it is
            // and no further slot changes its key.
            float& largest = sea.posVertices[i] == keys[i] ? keptLargest : movedLargest;
            largest = std::max(largest, std::fabs(sea.newVertices[i].y));
        }
    }
    EXPECT_LE(keptLargest, 0.1f + kEps);
    EXPECT_LE(movedLargest, 0.15f + kEps);
    // The strength of a moved vertex is random, so only some movement can be demanded here, not a
    // minimum swing.
    EXPECT_GT(movedLargest, 0.0f);
}

TEST_F(WavesTest, SeaCenWaveDragsThePatchAlongWithItsObject) {
    LoadSea({3.2f, 1, -7.7f});
    driver->Step();
    EXPECT_EQ(Sea().CenterWAVE_X, 3);
    EXPECT_EQ(Sea().CenterWAVE_Z, -8);
    // Both coordinates are halves and round to the even 0, which brings the patch back to its
    // starting centre.
    Follower().SetPosition({-0.5f, 0, 0.5f});
    driver->Step();
    EXPECT_EQ(Sea().CenterWAVE_X, 0);
    EXPECT_EQ(Sea().CenterWAVE_Z, 0);
    EXPECT_EQ(Sea().newVertices.size(), 129u);
}

TEST_F(WavesTest, NonFiniteCentresAreIgnored) {
    LoadSea();
    driver->Step();
    Sea().NewCenter(std::nanf(""), 3);
    // The x here is valid and would move the centre to 2 by itself. That it stays 0 shows that one
    // bad coordinate discards the whole call.
    Sea().NewCenter(2, INFINITY);
    EXPECT_EQ(Sea().CenterWAVE_X, 0);
    EXPECT_EQ(Sea().CenterWAVE_Z, 0);
}

struct SandCentreCase {
    const char* name;
    float x, z;
    int cx, cz;
};

class SandCentreTest : public WavesTest, public ::testing::WithParamInterface<SandCentreCase> {};

TEST_P(SandCentreTest, SnapsToMultiplesOfTheCellSide) {
    LoadSand();
    driver->Step();
    SandManager& sand = Sand();
    // Taken after the first step, so the initial build is not counted. No step runs between
    // NewCenter and the comparison, so a change of version must come from NewCenter itself.
    const uint64_t version = SurfaceMesh().version();
    sand.NewCenter(GetParam().x, GetParam().z);
    EXPECT_EQ(sand.CenterWAVE_X, GetParam().cx);
    EXPECT_EQ(sand.CenterWAVE_Z, GetParam().cz);
    EXPECT_EQ(sand.newVertices.size(), 129u);
    ExpectCoversPatch(sand, 20);
    const bool moved = GetParam().cx != 0 || GetParam().cz != 0;
    EXPECT_EQ(SurfaceMesh().version() != version, moved) << "the mesh is rebuilt only when the patch moves";
}

// The centre is rounded in units of 20: 29 / 20 = 1.45 gives 1 and so 20, 10 / 20 = 0.5 gives 0,
// and 30 / 20 = 1.5 gives 2 and so 40. The request for 5000 is limited to 880.
INSTANTIATE_TEST_SUITE_P(Cases, SandCentreTest,
                         ::testing::Values(SandCentreCase{"rounds_down", 29, 0, 20, 0},
                                           SandCentreCase{"stays", 9, 0, 0, 0},
                                           SandCentreCase{"half_to_even_down", 10, -10, 0, 0},
                                           SandCentreCase{"half_to_even_up", 30, -30, 40, -40},
                                           SandCentreCase{"edge_of_the_square", 5000, 0, 880, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WavesTest, SandHeightsAreFixedAndRandomInsideAndLowOnTheRing) {
    // Seeding has to come before the load and the first step, since the heights are drawn while
    // the surface is built. It makes the run repeatable.
    Rand::Seed(11);
    LoadSand();
    driver->Step();
    SandManager& sand = Sand();
    EXPECT_EQ(sand.newVertices.size(), 129u);
    EXPECT_EQ(sand.newTriangles.size(), 3u * 208u);
    EXPECT_EQ(engine->world().Find("Game/Surface/BG")->transform().position(), Vector3(0, -3, 0));
    std::set<float> heights;
    for (const Vector3& v : sand.newVertices) {
        const bool inPatch = std::fabs(v.x) <= 100 && std::fabs(v.z) <= 100;
        // The ring is built first, so the patch's four corners are ring corners.
        const bool patchCorner = std::fabs(v.x) == 100 && std::fabs(v.z) == 100;
        if (!inPatch || patchCorner) {
            EXPECT_EQ(v.y, -3) << v.x << "," << v.z << ": ring corners lie at -K";
        } else {
            EXPECT_GE(v.y, -3);
            EXPECT_LE(v.y, 3);
            heights.insert(v.y);
        }
    }
    // 121 patch vertices less the four corners leave 117 random heights. Asking for more than 100
    // distinct ones leaves room for a few equal draws.
    EXPECT_GT(heights.size(), 100u) << "drawn at random";
    const auto before = sand.newVertices;
    driver->RunFrames(5);
    EXPECT_EQ(sand.newVertices, before) << "nothing moves while the patch stays";
}

// ---- Queries ----

TEST_F(WavesTest, HeightOnVerticesDiagonalsAndOutside) {
    Rand::Seed(5);
    LoadSand();
    driver->Step();
    SandManager& sand = Sand();
    // The heights are random, so expected values are read from the vertex list. The key must
    // exist: a negative index from FindVertex would turn into a huge one in the cast.
    auto y = [&](int x, int z) { return sand.newVertices[static_cast<size_t>(sand.FindVertex({x, z}))].y; };
    struct Case {
        const char* name;
        Vector3 pos;
        float expected;
    };
    // The y passed in has no influence on the answer. (30, -30) is the middle of the cell from
    // (20, -40) to (40, -20), so its height is the mean of those two corners. A position exactly
    // on the patch edge already counts as outside and gets 0.
    const Case cases[] = {
        {"inner_vertex", {20, 9, -40}, y(20, -40)},
        {"vertex_near_the_edge", {-80, 0, 80}, y(-80, 80)},
        {"middle_of_a_diagonal", {30, 0, -30}, (y(20, -40) + y(40, -20)) / 2},
        {"just_past_a_vertex", {-60, 0, -20 + 1e-3f}, y(-60, -20)},
        {"outside_on_x", {150, 0, 0}, 0},
        {"outside_on_z", {0, 0, -101}, 0},
        {"on_the_patch_edge", {100, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        const Vector3 h = sand.Get_PosWave(c.pos);
        EXPECT_NEAR(h.y, c.expected, 1e-3f) << c.name;
        EXPECT_EQ(h.x, c.pos.x) << c.name;
        EXPECT_EQ(h.z, c.pos.z) << c.name;
    }

    // The sea answers from its list as it is at that moment, shake offsets included.
    LoadSea();
    driver->RunFrames(30);
    SeaManager& sea = Sea();
    // These are the two ends of one cell's diagonal. With heights of 0.25 and -0.75 its middle
    // (2.5, -2.5) must give -0.25. No frame may run between writing the heights and asking, or the
    // tweens would move them again.
    const size_t k = static_cast<size_t>(sea.FindVertex({2, -3}));
    const size_t k2 = static_cast<size_t>(sea.FindVertex({3, -2}));
    sea.newVertices[k].y = 0.25f;
    sea.newVertices[k2].y = -0.75f;
    EXPECT_NEAR(sea.Get_PosWave({2, 0, -3}).y, 0.25f, kEps);
    EXPECT_NEAR(sea.Get_PosWave({2.5f, 0, -2.5f}).y, -0.25f, kEps);
    EXPECT_EQ(sea.Get_PosWave({7, 4, 0}), Vector3(7, 0, 0));
}

TEST_F(WavesTest, NormalsAreUpOnFlatCellsAndOutsideAndFollowASlope) {
    LoadSea();
    SeaManager& sea = Sea();
    driver->Step();
    // Right after the first update every shake is still at rest at y = 0.
    for (Vector3& v : sea.newVertices) v.y = 0;
    for (const Vector3& p : {Vector3(0.3f, 0, 0.1f), Vector3(-4.9f, 0, 4.9f), Vector3(2.2f, 0, -3.8f)})
        EXPECT_EQ(sea.Get_Normal(p), Vector3::up());
    EXPECT_EQ(sea.Get_Normal({50, 0, 0}), Vector3::up());
    EXPECT_EQ(sea.Get_Normal({5, 0, 0}), Vector3::up()) << "the bound itself is outside";

    // A plane rising along x: both triangles of a cell give the plane's normal.
    for (Vector3& v : sea.newVertices) v.y = 0.5f * v.x;
    // For y = 0.5x the upward normal points along (-0.5, 1, 0), which is about (-0.447, 0.894, 0)
    // at unit length.
    const Vector3 expected = Vector3(-0.5f, 1, 0).normalized();
    // The cell's diagonal is x = z, so these two points lie on either side of it and each triangle
    // is asked once.
    for (const Vector3& p : {Vector3(0.2f, 0, 0.7f), Vector3(0.7f, 0, 0.2f)}) {
        const Vector3 n = sea.Get_Normal(p);
        EXPECT_NEAR(n.x, expected.x, kEps);
        EXPECT_NEAR(n.y, expected.y, kEps);
        EXPECT_NEAR(n.z, expected.z, kEps);
    }
}

TEST_F(WavesTest, SandInsideTestIsStrict) {
    LoadSand();
    driver->Step();
    SandManager& sand = Sand();
    // Bounds become -60..140 on x and stay -100..100 on z. The queries follow without a step, so
    // the follower at the origin gets no chance to move the patch again.
    sand.NewCenter(40, 0);
    struct Case {
        Vector3 pos;
        bool inside;
    };
    // Points exactly on a bound are outside, on both axes, and y plays no part.
    for (const Case& c : {Case{{40, 0, 0}, true}, Case{{-59.9f, 5, 99.9f}, true}, Case{{-60, 0, 0}, false},
                          Case{{140, 0, 0}, false}, Case{{0, 0, 100}, false}, Case{{0, 0, -120}, false}})
        EXPECT_EQ(sand.IS_CenterSand(c.pos), c.inside) << c.pos.x << "," << c.pos.z;
}

TEST(WaveFieldTest, FindNearestPointOnLine) {
    struct Case {
        Vector2 origin, end, point, expected;
    };
    // The projection is clamped to the segment: (5, 3) falls 5 along a segment of length 2 and so
    // gives its end. For (3, 1) against (1, 1) to (3, 3) the fraction is 4 / 8 = 0.5, hence (2,
    // 2). The last case has zero length, where that division has no meaning, and expects the
    // origin.
    const Case cases[] = {
        {{0, 0}, {2, 0}, {5, 3}, {2, 0}},  // beyond the end
        {{0, 0}, {2, 0}, {-1, 1}, {0, 0}}, // before the origin
        {{0, 0}, {2, 0}, {1.5f, -4}, {1.5f, 0}}, {{1, 1}, {3, 3}, {3, 1}, {2, 2}},
        {{1, 1}, {1, 1}, {9, 9}, {1, 1}}, // a point, not a segment
    };
    for (const Case& c : cases) {
        const Vector2 r = WaveField::FindNearestPointOnLine(c.origin, c.end, c.point);
        EXPECT_NEAR(r.x, c.expected.x, kEps);
        EXPECT_NEAR(r.y, c.expected.y, kEps);
    }
}

} // namespace
