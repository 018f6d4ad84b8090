// Merging cubes: merges and their level wrap, held cubes, figure strikes and their coins, the
// friend search, and the far-stop event.
#include "../KitModulesTestSupport.h"

namespace kittest {
namespace {

class StopFarProbe : public IOnCubeStopFar {
public:
    int calls = 0;
    void Do() override { ++calls; }
};

struct MergeCase {
    const char* name;
    int first, second;
    bool heldSecond;
    bool merges;
    int merged;
};

class CubeMergeTest : public KitModulesTest, public ::testing::WithParamInterface<MergeCase> {};

// The contact is reported by a direct call in place of a collision, so each refusal can be checked
// apart from physics.
TEST_P(CubeMergeTest, TwoCubesTouching) {
    const MergeCase& m = GetParam();
    Load({}, json::array({{{"name", "Hand"}, {"pos", {2, 0.5, 2}}}}));
    const Vector3 a(0, 0.5f, 0), b(2, 0.5f, 2);
    AbstractCube* c1 = CubeAt(m.first, a);
    AbstractCube* c2 = CubeAt(m.second, b);
    ASSERT_TRUE(c1 && c2);
    if (m.heldSecond) c2->InHold(&engine->world().Find("Game/Hand")->transform());

    Cubes().CubeToGameElement(c1, &c2->gameObject());

    // A refused merge must change nothing: both cubes stay registered and out of the pool, and no
    // blast appears.
    if (!m.merges) {
        EXPECT_EQ(Cubes().ListCube.size(), 2u);
        EXPECT_TRUE(c1->isOut() && c2->isOut());
        EXPECT_EQ(BoomsOut(), 0);
        return;
    }
    ASSERT_EQ(Cubes().ListCube.size(), 1u) << "both gone, one new";
    AbstractCube* c3 = *Cubes().ListCube.begin();
    // The midpoint of (0, 0.5, 0) and (2, 0.5, 2) is (1, 0.5, 1); the new cube and the blast both
    // have to sit there.
    const Vector3 M = (a + b) * 0.5f;
    EXPECT_EQ(c3->levelCube, m.merged);
    EXPECT_TRUE(c3->isCubePlay);
    EXPECT_EQ(c3->transform().position(), M);
    EXPECT_EQ(c3->transform().forward(), (b - M).normalized()) << "faces the second cube's old place";
    EXPECT_EQ(Cubes().cubeFactory->pool()->NumActive(), 1);
    EXPECT_EQ(BoomsOut(), 1);
    const Vector3 boom = engine->world().FindObjectsOfType<FireBoom>()[0]->transform().position();
    EXPECT_EQ(boom, M);
    Frames(2);
    EXPECT_GT(c3->GetComponent<eng::Rigidbody>()->velocity().y, 5.0f) << "it hops";
}

// A merge raises the level by one, 2 to 3, and past the highest, 4, starts again at 0. A pair of
// level 0 is refused, so a wrapped cube merges no further.
INSTANTIATE_TEST_SUITE_P(Cubes, CubeMergeTest,
                         ::testing::Values(MergeCase{"Level2MakesLevel3", 2, 2, false, true, 3},
                                           MergeCase{"HighestLevelWrapsTo0", 4, 4, false, true, 0},
                                           MergeCase{"Level0NeverMerges", 0, 0, false, false, 0},
                                           MergeCase{"HeldCubeDoesNotMerge", 2, 2, true, false, 0},
                                           MergeCase{"DifferentLevelsDoNotMerge", 2, 3, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same merge reached through a real launch and collision: the shot starts at z -4 and runs
// towards the cube at z 3.
TEST_F(KitModulesTest, ALaunchedCubeMergesWithTheCubeItHits) {
    Load({}, json::array({{{"name", "Ground"},
                           {"pos", {0, -0.5, 0}},
                           {"components", {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}}}}}));
    AbstractCube* shot = CubeAt(2, {0, 0.5f, -4});
    AbstractCube* rest = CubeAt(2, {0, 0.5f, 3});
    ASSERT_TRUE(shot && rest);
    shot->GoForward();
    // The size is tested first, so begin() is read only when the list holds a cube. One cube left,
    // and of level 3, means that the two level 2 cubes have become one.
    const bool merged = driver->RunUntil(
        [&] { return Cubes().ListCube.size() == 1 && (*Cubes().ListCube.begin())->levelCube == 3; }, 120);
    EXPECT_TRUE(merged);
    EXPECT_EQ(BoomsOut(), 1);
}

struct StrikeCase {
    const char* name;
    int cube, figur;
    bool strikes;
    // Twice the common level when the cube strikes: level 3 gives 2 * 3 = 6, level 0 gives none.
    int coins;
};

class CubeStrikeTest : public KitModulesTest, public ::testing::WithParamInterface<StrikeCase> {};

// Launches the cube, then hands it a collision with the figure before any frame runs, so the
// outcome depends on the two levels alone.
TEST_P(CubeStrikeTest, ALaunchedCubeTouchingAFigure) {
    const StrikeCase& s = GetParam();
    Load({}, json::array({FigurObject("F", {0, 1, 5}, s.figur)}));
    ASSERT_EQ(Figurs().GetCountFigur(), 1);
    EXPECT_EQ(Get<eng::Renderer>("Game/F")->sharedMaterial(), Cubes().cubeConfig().LevelMaterialS[s.figur].ptr())
        << "the figure shows its level in the cube colours";
    AbstractCube* cube = CubeAt(s.cube, {0, 0.5f, 3});
    ASSERT_TRUE(cube);
    auto* c = static_cast<Cube*>(cube);
    cube->GoForward();
    // The launch must have switched the trail and the ice material on, or finding them off after
    // the hit would prove nothing.
    ASSERT_TRUE(c->TrailShown());
    ASSERT_EQ(c->_collider->material, c->PhysicMaterial_Ice);
    eng::Collision hit;
    hit.gameObject = engine->world().Find("Game/F");
    c->OnCollisionEnter(hit);

    // The hit ends the launch state in each case, even when the levels differ and the figure
    // stays.
    EXPECT_FALSE(c->TrailShown());
    EXPECT_EQ(c->_collider->material, c->PhysicMaterial_Std);
    EXPECT_EQ(CoinsOut().size(), static_cast<size_t>(s.coins));
    EXPECT_EQ(Figurs().GetCountFigur(), s.strikes ? 0 : 1);
    EXPECT_EQ(Cubes().ListCube.count(cube), s.strikes ? 0u : 1u);
    EXPECT_EQ(BoomsOut(), s.strikes ? 1 : 0);
    // Both are read after the hit, so what follows measures the landing of the coins alone.
    const int savesBefore = files.saves;
    const int start = SavedCoins();
    Frames(100); // 1.68 s
    EXPECT_EQ(SavedCoins(), start) << "credited only when the coins land";
    Frames(4); // 1.75 s
    EXPECT_EQ(SavedCoins(), start + s.coins);
    // A level 0 strike still saves once although it adds no coins, as the callback of an empty
    // burst still runs.
    EXPECT_EQ(files.saves - savesBefore, s.strikes ? 1 : 0) << "saved at once when credited";
}

INSTANTIATE_TEST_SUITE_P(Cubes, CubeStrikeTest,
                         ::testing::Values(StrikeCase{"SameLevelPaysTwiceTheLevel", 3, 3, true, 6},
                                           StrikeCase{"OtherLevelDoesNothing", 3, 2, false, 0},
                                           StrikeCase{"Level0PaysNothing", 0, 0, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FriendCase {
    const char* name;
    std::vector<std::pair<int, Vector3>> others; // level, position
    bool heldFirst;
    Vector3 expected;
};

class FriendSearchTest : public KitModulesTest, public ::testing::WithParamInterface<FriendCase> {};

// A zero vector means that no friend was found. The searching cube is itself registered, at
// distance 0 and of the right level, so the cases with a result also show that it skips itself.
TEST_P(FriendSearchTest, FindByFriendCube) {
    const FriendCase& f = GetParam();
    Load({}, json::array({{{"name", "Hand"}}}));
    AbstractCube* me = CubeAt(1, {0, 0, 0});
    std::vector<AbstractCube*> others;
    for (const auto& [level, pos] : f.others) others.push_back(CubeAt(level, pos));
    if (f.heldFirst) {
        others[0]->InHold(&engine->world().Find("Game/Hand")->transform());
        // Puts the held cube back at its listed place, 1 unit away and nearer than the other at 4,
        // so that only being held can rule it out.
        others[0]->transform().SetPosition(f.others[0].second);
    }
    EXPECT_EQ(Cubes().FindByFriendCube(me), f.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cubes, FriendSearchTest,
    ::testing::Values(FriendCase{"JustInside", {{1, {9.99f, 0, 0}}}, false, {9.99f, 0, 0}},
                      FriendCase{"TenUnitsAwayIsTooFar", {{1, {6, 0, 8}}}, false, {0, 0, 0}},
                      FriendCase{"NearestOfTwo", {{1, {0, 0, 5}}, {1, {3, 0, 0}}}, false, {3, 0, 0}},
                      FriendCase{"OtherLevelIgnored", {{2, {1, 0, 0}}}, false, {0, 0, 0}},
                      FriendCase{"HeldCubeIgnored", {{1, {1, 0, 0}}, {1, {4, 0, 0}}}, true, {4, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
    const char* name;
    float distance;
    bool registered;
    int raised;
};

class CubeStopTest : public KitModulesTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(CubeStopTest, CubeStop) {
    const StopCase& s = GetParam();
    Load({});
    StopFarProbe probe;
    ObserverHandlePtr h;
    Cubes().OnCubeStopFar().Add(h, &probe);
    // (0.6, 0, 0.8) has length 1, so the cube ends up at the case's distance from the origin: 6.0
    // gives (3.6, 0, 4.8).
    AbstractCube* cube = CubeAt(1, Vector3(0.6f, 0, 0.8f) * s.distance);
    // Taken out of the registry by hand; at 8 units it would be far enough, so the missing
    // registration is what keeps the event back.
    if (!s.registered) Cubes().ListCube.erase(cube);
    Cubes().CubeStop(cube);
    EXPECT_EQ(probe.calls, s.raised);
    h->Dispose();
}

INSTANTIATE_TEST_SUITE_P(Cubes, CubeStopTest,
                         ::testing::Values(StopCase{"At5_9NothingIsRaised", 5.9f, true, 0},
                                           StopCase{"At6_0TheEventIsRaised", 6.0f, true, 1},
                                           StopCase{"UnknownCubeRaisesNothing", 8.0f, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows a cube from the hand to rest, with the event raised by the cube's own stopping and not
// by a direct CubeStop call.
TEST_F(KitModulesTest, ALaunchedCubeThatComesToRestFarOutRaisesTheEventOnce) {
    Load({}, json::array({{{"name", "Ground"},
                           {"pos", {0, -0.5, 0}},
                           {"components", {{{"type", "BoxCollider"}, {"size", {20, 1, 200}}}}}}}));
    StopFarProbe probe;
    ObserverHandlePtr h;
    Cubes().OnCubeStopFar().Add(h, &probe);
    engine->world().Find("Game")->transform(); // the hand is the state object itself
    AbstractCube* cube = CubeAt(1, {0, 0.5f, 0});
    // A held cube is out of play and kinematic, so physics does not move it; GoForward undoes the
    // hold and detaches it from the hand.
    cube->InHold(&engine->world().Find("Game")->transform());
    EXPECT_FALSE(cube->isCubePlay);
    EXPECT_TRUE(cube->GetComponent<eng::Rigidbody>()->isKinematic);
    cube->GoForward();
    EXPECT_TRUE(cube->isCubePlay);
    EXPECT_EQ(cube->transform().parent(), nullptr);
    Frames(2);
    // The launch speed is 15 along z; the tolerance leaves room for what two frames take off.
    EXPECT_NEAR(cube->GetComponent<eng::Rigidbody>()->velocity().z, 15.0f, 1.0f);
    EXPECT_TRUE(driver->RunUntil([&] { return probe.calls > 0; }, 1500)) << "it stops and is far out";
    EXPECT_GE(cube->transform().position().magnitude(), 6.0f);
    Frames(30);
    EXPECT_EQ(probe.calls, 1) << "reported once";
    h->Dispose();
}

struct NextCase {
    int level;
    int next;
};

class NextLevelTest : public KitModulesTest, public ::testing::WithParamInterface<NextCase> {};

// The result is read from the registry, where the new cube must be the sole entry. Level 4 goes to
// 0, as it does in a merge.
TEST_P(NextLevelTest, NextLevelCubeReplacesTheCubeInPlace) {
    Load({});
    AbstractCube* old = CubeAt(GetParam().level, {1, 0.5f, 2});
    Cubes().NextLevelCube(old);
    ASSERT_EQ(Cubes().ListCube.size(), 1u) << "the old cube is no longer registered";
    AbstractCube* now = *Cubes().ListCube.begin();
    EXPECT_EQ(now->levelCube, GetParam().next);
    EXPECT_EQ(now->transform().position(), Vector3(1, 0.5f, 2));
    EXPECT_EQ(Cubes().cubeFactory->pool()->NumActive(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cubes, NextLevelTest, ::testing::Values(NextCase{1, 2}, NextCase{4, 0}));

TEST_F(KitModulesTest, SetLevelCubeTakesTheLevelMaterialAndCreatRegistersTheCube) {
    Load({});
    AbstractCube* cube = Cubes().Creat(3);
    ASSERT_TRUE(cube);
    EXPECT_EQ(Cubes().ListCube.count(cube), 1u);
    EXPECT_EQ(static_cast<Cube*>(cube)->_meshRenderer->sharedMaterial(),
              Cubes().cubeConfig().LevelMaterialS[3].ptr());
    Cubes().Del(cube);
    Cubes().Del(cube);
    EXPECT_EQ(Cubes().cubeFactory->pool()->NumActive(), 0) << "back once";
    EXPECT_FALSE(cube->isCubePlay);
}

} // namespace
} // namespace kittest

namespace kittest {
namespace {

// The strike again, this time through a real collision on the ground; a level 2 figure pays 2 * 2
// = 4 coins.
TEST_F(KitModulesTest, ALaunchedCubeKnocksDownTheFigureOfItsLevelItRunsInto) {
    Load({}, json::array({FigurObject("F", {0, 1, 5}, 2),
                          {{"name", "Ground"},
                           {"pos", {0, -0.5, 0}},
                           {"components", {{{"type", "BoxCollider"}, {"size", {40, 1, 40}}}}}}}));
    AbstractCube* cube = CubeAt(2, {0, 0.5f, 0});
    ASSERT_TRUE(cube);
    cube->GoForward();
    EXPECT_TRUE(driver->RunUntil([&] { return Figurs().GetCountFigur() == 0; }, 120));
    EXPECT_EQ(CoinsOut().size(), 4u);
}

} // namespace
} // namespace kittest

namespace kittest {
namespace {

// A cube placed in the scene by hand, with its level set through the manager's settings.
json HandPlacedCube(const std::string& name, Vector3 pos) {
    return {{"name", name}, {"template", "kit/cube"}, {"pos", {pos.x, pos.y, pos.z}}};
}

// Cubes that come with the scene are registered without a call to Creat and have isCubeFromFabrika
// false. Such a cube is destroyed by Del, where one from the factory goes back to the pool.
TEST_F(KitModulesTest, HandPlacedCubesAreTakenInAndDestroyedInsteadOfPooled) {
    Load({}, json::array({HandPlacedCube("H1", {3, 0.5f, 0}), HandPlacedCube("H2", {-3, 0.5f, 0})}));
    auto* h1 = Get<AbstractCube>("Game/H1");
    auto* h2 = Get<AbstractCube>("Game/H2");
    ASSERT_TRUE(h1 && h2);
    EXPECT_EQ(Cubes().ListCube.size(), 2u);
    EXPECT_FALSE(h1->isCubeFromFabrika);
    Cubes().Del(h1);
    // Replacing a hand-placed cube destroys it; the registry must not keep it for later searches.
    h2->SetLevelCube(1);
    Cubes().NextLevelCube(h2);
    // Both old cubes leave the registry at once, before the frame after which their objects are
    // gone.
    ASSERT_EQ(Cubes().ListCube.size(), 1u);
    AbstractCube* next = *Cubes().ListCube.begin();
    EXPECT_TRUE(next->isCubeFromFabrika);
    EXPECT_EQ(next->levelCube, 2);
    EXPECT_EQ(next->transform().position(), Vector3(-3, 0.5f, 0));
    Frames(1);
    EXPECT_EQ(engine->world().Find("Game/H1"), nullptr);
    EXPECT_EQ(engine->world().Find("Game/H2"), nullptr);
    EXPECT_EQ(Cubes().FindByFriendCube(next), Vector3::zero());
}

} // namespace
} // namespace kittest

namespace kittest {
namespace {

// Objects destroyed without going through their manager are never called again by it.
TEST_F(KitModulesTest, ACubeOrFigureDestroyedBehindTheManagersBackIsSkipped) {
    Load({}, json::array({HandPlacedCube("H", {3, 0.5f, 0}), FigurObject("F", {0, 1, 4}, 1)}));
    auto* h = Get<AbstractCube>("Game/H");
    h->SetLevelCube(1);
    AbstractCube* mine = CubeAt(1, {0, 0.5f, 0});
    IFigur* f = Get<Figur>("Game/F");
    // Both are first shown to be within reach, 3 and about 4.1 units away, so the zero vectors
    // later can only mean that the destroyed ones are skipped.
    ASSERT_EQ(Cubes().FindByFriendCube(mine), Vector3(3, 0.5f, 0));
    ASSERT_EQ(Figurs().FindByFigur({0, 0, 0}, 1), Vector3(0, 1, 4));
    h->Dispose();                                      // a hand-placed cube destroys itself
    engine->world().Destroy(&Get<Figur>("Game/F")->gameObject()); // so does the scene, here
    Frames(1);
    EXPECT_EQ(Cubes().FindByFriendCube(mine), Vector3::zero());
    EXPECT_EQ(Figurs().FindByFigur({0, 0, 0}, 1), Vector3::zero());
    // h and f now refer to destroyed objects, so the managers must recognise them by address and
    // not read through them. NextLevelCube must not make a replacement either, which the size of 1
    // confirms.
    Cubes().NextLevelCube(h);
    Cubes().CubeStop(h);
    Cubes().Del(h);
    EXPECT_EQ(Cubes().ListCube.size(), 1u);
    Figurs().FigurDie(f);
    EXPECT_EQ(Figurs().GetCountFigur(), 0);
}

} // namespace
} // namespace kittest
