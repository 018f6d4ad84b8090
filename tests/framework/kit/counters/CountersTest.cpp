// Figure and enemy counters, fly-offs, stains and the placeholder pool.
#include "../KitModulesTestSupport.h"
#include "framework/kit/counters/DeadManager.h"
#include "framework/kit/counters/EEEManager.h"
#include "framework/kit/counters/EnemyManager.h"
#include "framework/kit/counters/KljksaManager.h"

namespace kittest {
namespace {

// A figure that is not a scene object: it records its disposal.
struct FakeFigur : IFigur, IDisposable {
    int level = 0;
    Vector3 pos;
    int disposed = 0;
    FakeFigur(int l, Vector3 p) : level(l), pos(p) {}
    int32_t LevelFigur() const override { return level; }
    void RegistationFigur() override {}
    Vector3 GetPos() const override { return pos; }
    // Counts instead of freeing anything, so the figure can stay on the stack and a second
    // disposal would show.
    void Dispose() override { ++disposed; }
};

struct FakeEnemy : IEnemy {
    void RegistationEnemy() override {}
};

// Writes what the counters tell, in order.
struct Told : IOnChangeCountFigur, IOnAllFigursDie, IOnChangeCountEnemy, IOnAllEnemysDie {
    // One log takes both the counts and the "all die" events, so their order relative to each
    // other is checked too. Each Do overrides the function of that signature in both the figure
    // and the enemy interface.
    std::vector<std::string> log;
    void Do(int32_t n) override { log.push_back(std::to_string(n)); }
    void Do() override { log.push_back("all"); }
};

// Adding an already registered figure repeats the count without raising it, and removing an
// unknown or already removed one tells nothing: the second FigurDie(&a) leaves no entry between
// "1" and "0".
TEST(FigurManagerTest, CountsAreToldInOrderAndTheLastRemovalAlsoTellsAllDie) {
    FigurManager m;
    Told told;
    ObserverHandlePtr h1, h2;
    m.OnChangeCountFigur().Add(h1, static_cast<IOnChangeCountFigur*>(&told));
    m.OnAllFigursDie().Add(h2, static_cast<IOnAllFigursDie*>(&told));
    FakeFigur a(1, {}), b(2, {}), stranger(1, {});
    m.FigurAdd(&a);
    m.FigurAdd(&b);
    m.FigurAdd(&a); // already there: the same count again
    m.FigurDie(&stranger);
    m.FigurDie(&a);
    m.FigurDie(&a);
    m.FigurDie(&b);
    EXPECT_EQ(told.log, (std::vector<std::string>{"1", "2", "2", "1", "0", "all"}));
    EXPECT_EQ(a.disposed, 1);
    EXPECT_EQ(stranger.disposed, 0) << "an unregistered figure is left alone";
    EXPECT_EQ(m.GetCountFigur(), 0);
}

TEST(EnemyManagerTest, CountsAreToldInOrderAndTheLastRemovalAlsoTellsAllDie) {
    EnemyManager m;
    Told told;
    ObserverHandlePtr h1, h2;
    m.OnChangeCountEnemy().Add(h1, static_cast<IOnChangeCountEnemy*>(&told));
    m.OnAllEnemysDie().Add(h2, static_cast<IOnAllEnemysDie*>(&told));
    FakeEnemy a, b, stranger;
    m.EnemyAdd(&a);
    m.EnemyAdd(&b);
    m.EnemyDie(&stranger);
    m.EnemyDie(&b);
    m.EnemyDie(&a);
    // The manager goes on working after "all": adding a again counts from 1, even though it was
    // removed before.
    m.EnemyAdd(&a);
    EXPECT_EQ(told.log, (std::vector<std::string>{"1", "2", "1", "0", "all", "1"}));
    EXPECT_EQ(m.GetCountEnemy(), 1);
}

struct FindCase {
    const char* name;
    std::vector<std::pair<int, Vector3>> figures;
    int level;
    // The zero vector stands for nothing found, so no case expects a figure at the origin.
    Vector3 expected;
};

class FindByFigurTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindByFigurTest, NearestOfTheLevelWithinTenUnits) {
    const FindCase& c = GetParam();
    FigurManager m;
    // Each figure is held by pointer because the manager gets raw addresses, which must survive
    // the vector's growth.
    std::vector<std::unique_ptr<FakeFigur>> figures;
    for (const auto& [level, pos] : c.figures) {
        figures.push_back(std::make_unique<FakeFigur>(level, pos));
        m.FigurAdd(figures.back().get());
    }
    EXPECT_EQ(m.FindByFigur({1, 0, 1}, c.level), c.expected);
}

// Distances are from (1, 0, 1). (11, 0, 1) is exactly 10 away and falls outside, while (1, 0,
// 10.99) is 9.99 away and counts. In NearestWins the three are 5, 3 and 8 away, and the winner is
// 3 straight up, so height is part of the distance.
INSTANTIATE_TEST_SUITE_P(
    Counters, FindByFigurTest,
    ::testing::Values(FindCase{"ExactlyTenAwayIsNotFound", {{2, {11, 0, 1}}}, 2, {0, 0, 0}},
                      FindCase{"JustInsideIsFound", {{2, {1, 0, 10.99f}}}, 2, {1, 0, 10.99f}},
                      FindCase{"NearestWins", {{2, {6, 0, 1}}, {2, {1, 3, 1}}, {2, {1, 0, 9}}}, 2, {1, 3, 1}},
                      FindCase{"OtherLevelsAreSkipped", {{1, {1, 0, 2}}, {2, {1, 0, 6}}}, 2, {1, 0, 6}},
                      FindCase{"NoneOfTheLevel", {{1, {1, 0, 2}}}, 3, {0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

class PropsTest : public KitModulesTest {
protected:
    // The templates are written before Load because the factories in the scene refer to them by
    // name. With pools this small, growth, reuse and double returns show in the counts.
    void LoadProps(int stainPool = 1) {
        // Gravity is off, so the velocity read a frame after the throw can be compared exactly.
        WriteTemplate(AssetsRoot(), "templates/kit/dead.json",
                      {{"name", "Dead"},
                       {"components",
                        {{{"type", "Dead"}}, {{"type", "Rigidbody"}, {"useGravity", false}},
                         {{"type", "SphereCollider"}, {"radius", 0.2}}}}});
        WriteTemplate(AssetsRoot(), "templates/kit/stain.json",
                      {{"name", "Stain"},
                       {"components",
                        {{{"type", "Kljksa"}},
                         {{"type", "MeshFilter"}, {"mesh", {{"primitive", "Plane"}}}},
                         {{"type", "MeshRenderer"}, {"materials", {{{"color", "#FFFFFF"}}}}}}}});
        WriteTemplate(AssetsRoot(), "templates/kit/eee.json", {{"name", "EEE"}, {"components", {{{"type", "EEE"}}}}});
        Load({}, json::array({
                     {{"name", "Deads"},
                      {"components",
                       {{{"type", "DeadFactory"}, {"poolSize", 2}, {"PrefabDead", "kit/dead"}}, {{"type", "DeadManager"}}}}},
                     {{"name", "Stains"},
                      {"components",
                       {{{"type", "KljksaFactory"}, {"poolSize", stainPool}, {"PrefabKljksa", "kit/stain"}},
                        {{"type", "KljksaManager"}}}}},
                     {{"name", "EEEs"},
                      {"components",
                       {{{"type", "EEEFactory"}, {"poolSize", 1}, {"PrefabEEE", "kit/eee"}}, {{"type", "EEEManager"}}}}},
                 }));
    }
};

TEST_F(PropsTest, AFlyOffIsThrownAtTwentyAlongItsDirectionAndReturnsOnce) {
    LoadProps();
    auto& m = *Get<DeadManager>("Game/Deads");
    // The direction is normalised before the speed is applied: (0, 0, -4) has length 4 and gives
    // (0, 0, -20), not -80.
    m.Creat({1, 2, 3}, {0, 0, -4});
    ASSERT_EQ(m.ListDead.size(), 1u);
    AbstractDead* dead = *m.ListDead.begin();
    EXPECT_EQ(dead->transform().position(), Vector3(1, 2, 3));
    Frames(1);
    EXPECT_EQ(static_cast<Dead*>(dead)->_rigidbody->velocity(), Vector3(0, 0, -20));
    m.Del(dead);
    m.Del(dead);
    EXPECT_EQ(m.deadFactory->pool()->NumActive(), 0);
    EXPECT_EQ(m.deadFactory->pool()->NumInactive(), 2) << "back once";
}

TEST_F(PropsTest, AReusedStainKeepsTurningOnTopOfItsLastTurnAndReturnsAfterFiveSeconds) {
    LoadProps(1);
    auto& m = *Get<KljksaManager>("Game/Stains");
    // With one stain in the pool, each Creat below has to hand out this same object, so it can be
    // looked up once while still unused.
    auto* stain = engine->world().FindObjectsOfType<Kljksa>(true).at(0);
    // The starting rotation is the first entry, so three uses give four entries and three steps
    // between them.
    std::vector<eng::Quaternion> turns{stain->transform().rotation()};
    for (int use = 0; use < 3; ++use) {
        m.Creat({2, 0, 1}, {1.5f, 1, 1.5f}, {0.2f, 0.4f, 0.6f});
        ASSERT_TRUE(stain->isOut());
        EXPECT_EQ(stain->transform().localScale(), Vector3(1.5f, 1, 1.5f));
        const eng::Color c = stain->_material->GetColor("_Color");
        EXPECT_NEAR(c.r, 0.2f, 1e-5f);
        EXPECT_NEAR(c.b, 0.6f, 1e-5f);
        EXPECT_EQ(c.a, 0.0f);
        turns.push_back(stain->transform().rotation());
        // 298 frames and then 4 more bracket the return between 4.97 and 5.03 s.
        Frames(298); // 4.97 s
        EXPECT_TRUE(stain->isOut());
        Frames(4);
        EXPECT_FALSE(stain->isOut()) << "back after 5 s";
    }
    // Each turn is about the vertical only, and the orientation moves on from the previous one.
    for (size_t i = 1; i < turns.size(); ++i) {
        // Taking out the previous orientation leaves the single turn; if that keeps the up vector,
        // its axis is vertical.
        const eng::Quaternion step = eng::Quaternion::Inverse(turns[i - 1]) * turns[i];
        EXPECT_EQ(step * Vector3::up(), Vector3::up());
    }
    EXPECT_FALSE(turns[1] == turns[2] && turns[2] == turns[3]) << "the turns accumulate";
    m.Del(stain); // does nothing
    EXPECT_FALSE(stain->isOut());
}

TEST_F(PropsTest, ThePlaceholderReturnsOnceThroughItsManagerAndItsPoolGrows) {
    LoadProps();
    auto& m = *Get<EEEManager>("Game/EEEs");
    AbstractEEE* a = m.Creat();
    // The pool starts with one, so this call has to make a second object rather than fail or share
    // the first.
    AbstractEEE* b = m.Creat();
    ASSERT_TRUE(a && b && a != b);
    EXPECT_EQ(m.eeeFactory->pool()->NumTotal(), 2);
    m.Del(a);
    // A second return of a must not lower the active count, since b is still out.
    m.Del(a);
    EXPECT_EQ(m.eeeFactory->pool()->NumActive(), 1);
    EXPECT_EQ(m.ListEEE.size(), 1u);
}

} // namespace
} // namespace kittest
