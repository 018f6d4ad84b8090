// Passers and their zones: creation with models and hand-held items, run and walk routes, the
// wall-clock spacing of spawns, sending back unseen passers, and the blast.
#include "../KitModulesTestSupport.h"
#include "framework/core/Rand.h"
#include "framework/kit/counters/DeadManager.h"
#include "framework/kit/passers/PasserManager.h"
#include "framework/kit/passers/PassersComponents.h"
#include "platform/anim/AnimComponents.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Layers.h"

#include <chrono>

namespace kittest {
namespace {

// Shared by the passer template, the walk zones and the layer name set in LoadStreet, so the three
// cannot drift apart. Run zones are built without it.
constexpr int kZonaPasserLayer = 11;

// A bone chain along `path` ("A/B/C"), ending in an empty object.
json Chain(const std::string& path) {
    // Each call peels off one name and recurses on the rest. "A/B" gives A with a single child B.
    // Without a slash, substr(0, npos) takes the whole string and the node gets no "children" key,
    // which ends the recursion.
    const size_t slash = path.find('/');
    json node = {{"name", path.substr(0, slash)}};
    if (slash != std::string::npos) node["children"] = json::array({Chain(path.substr(slash + 1))});
    return node;
}

// The grey material is deliberately different from both model colours. The first test later
// expects the left-hand item to share its model's material, which could not hold if the item kept
// this one.
json Item(const std::string& name) {
    return {{"name", name},
            {"components",
             {{{"type", "MeshFilter"}, {"mesh", {{"primitive", "Box"}, {"size", {0.1, 0.6, 0.1}}}}},
              {{"type", "MeshRenderer"}, {"materials", {{{"color", "#AAAAAA"}}}}}}}};
}

// The constructor writes the templates, LoadStreet then builds a scene that refers to them by
// name, and a test drives the result. Tests mostly call OnTriggerEnter, Run, Walk or BigBoom
// directly instead of moving colliders into each other. Spawn spacing follows the `clock` member,
// while movement and the out-of-sight rule are driven by running frames.
class PassersTest : public KitModulesTest {
protected:
    PassersTest() {
        // The templates and scenes name their components by type string, so these types have to be
        // registered before LoadStreet loads anything.
        RegisterPassersComponents(eng::ComponentRegistry::Global());
        eng::RegisterAnimComponents(eng::ComponentRegistry::Global());
        // Visibility, which sends unseen passers back, is decided by the renderer's frame.
        render = std::make_unique<eng::RenderSystem>(*engine);
        const auto& dir = AssetsRoot();
        // Two models with the hand bones; the hip carries the body's renderer.
        for (const char* colour : {"#CC3333", "#3333CC"}) {
            json hip = Chain(std::string(Passer::kLeftHand));
            // The whole right-hand chain is built, but only its part from the fourth name down is
            // grafted onto the left one. This works only while both paths have at least four names
            // and agree on the first three. The graft is appended, so the left arm stays child 0
            // at that level.
            json right = Chain(std::string(Passer::kRightHand));
            // Both arms hang from the same hip and spine.
            hip["children"][0]["children"][0]["children"].push_back(right["children"][0]["children"][0]["children"][0]);
            // The colour differs between the two models, so each has a body material of its own to
            // compare a carried item with.
            hip["components"] = json::array(
                {{{"type", "MeshFilter"}, {"mesh", {{"primitive", "Box"}}}},
                 {{"type", "MeshRenderer"}, {"materials", {{{"color", colour}}}}}});
            // The second character of the colour picks the file suffix: "#CC3333" has 'C' and
            // becomes passer_model_a, "#3333CC" has '3' and becomes passer_model_b. ModelS in the
            // passer template lists exactly these two names.
            WriteTemplate(dir, std::string("templates/kit/passer_model_") + (colour[1] == 'C' ? "a" : "b") + ".json",
                          {{"name", "Model"},
                           {"components", {{{"type", "Animator"}, {"controller", "anim/passer.controller.json"}}}},
                           {"children", json::array({hip})}});
        }
        // The animator's five parameters over one still state.
        WriteTemplate(dir, "anim/still.clip.json", json::parse(R"({"length": 1, "loop": true, "curves": [
            {"path": "BN_Hip", "property": "position", "keys": [{"t": 0, "v": [0, 0, 0]}, {"t": 1, "v": [0, 0, 0]}]}]})"));
        // The single state has no transitions, so the parameters select no other clip here. They
        // exist so that the tests can read back what the passer code wrote to them.
        WriteTemplate(dir, "anim/passer.controller.json",
                      {{"parameters",
                        {{{"name", "Stand"}, {"type", "int"}, {"default", 0}},
                         {{"name", "Walk"}, {"type", "int"}, {"default", 0}},
                         {{"name", "WalkShit"}, {"type", "int"}, {"default", 0}},
                         {{"name", "Run"}, {"type", "int"}, {"default", 0}},
                         {{"name", "toBegin"}, {"type", "trigger"}}}},
                       {"defaultState", "Still"},
                       {"states", {{{"name", "Still"}, {"clip", "anim/still.clip.json"}}}}});
        // The file names must match the four PrefabBonus entries of the passer template below.
        for (const char* item : {"sword", "spear", "axe", "shit"})
            WriteTemplate(dir, std::string("templates/kit/item_") + item + ".json", Item(item));
        // The root carries the trigger collider on the passer layer, while the visible box sits on
        // the "Look" child together with Passer_look. The model is not part of the template: a
        // passer takes one from ModelS when it is created.
        WriteTemplate(dir, "templates/kit/passer.json",
                      {{"name", "Passer"},
                       {"tag", "Passer"},
                       {"layer", kZonaPasserLayer},
                       {"components",
                        {{{"type", "Passer"},
                          {"ModelS", {"kit/passer_model_a", "kit/passer_model_b"}},
                          {"PrefabBonusSword", "kit/item_sword"},
                          {"PrefabBonusSpear", "kit/item_spear"},
                          {"PrefabBonusAxe", "kit/item_axe"},
                          {"PrefabBonusShit", "kit/item_shit"}},
                         {{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {0.6, 1.8, 0.6}}}}},
                       {"children",
                        {{{"name", "Look"},
                          {"components",
                           {{{"type", "MeshFilter"}, {"mesh", {{"primitive", "Box"}, {"size", {0.5, 1.8, 0.5}}}}},
                            {{"type", "MeshRenderer"}, {"materials", {{{"color", "#FFFFFF"}}}}},
                            {{"type", "Passer_look"}}}}}}}});
        WriteTemplate(dir, "templates/kit/dead.json",
                      {{"name", "Dead"},
                       {"components", {{{"type", "Dead"}}, {{"type", "Rigidbody"}, {"useGravity", false}}}}});
    }
    // The clock hook captures `this`, so it must be cleared or later users would call into a
    // destroyed fixture. The renderer was built on the inherited engine and therefore goes before
    // the base class is torn down.
    ~PassersTest() override {
        PasserClock::now = nullptr;
        render.reset();
    }

    // The passer services, the zones in `zones`, and a camera that looks at `look`.
    void LoadStreet(json zones, int pool = 4) {
        eng::Layers::SetName(kZonaPasserLayer, "ZonaPasser");
        // The player stands at z = -30, which decides what "farthest from the player" means for
        // the run zones. "View" carries the PlayerZonaView tag and is the collider that tests pass
        // to OnTriggerEnter as the player's view.
        json extra = {
            {{"name", "Deads"},
             {"components",
              {{{"type", "DeadFactory"}, {"poolSize", 4}, {"PrefabDead", "kit/dead"}}, {{"type", "DeadManager"}}}}},
            {{"name", "Passers"},
             {"components",
              {{{"type", "PasserFactory"}, {"poolSize", pool}, {"PrefabPasser", "kit/passer"}},
               {{"type", "PasserManager"}}}}},
            {{"name", "Player"}, {"pos", {0, 0, -30}}},
            {{"name", "View"},
             {"tag", "PlayerZonaView"},
             {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}}}},
        };
        for (auto& z : zones) extra.push_back(z);
        Load({}, extra);
        // Zones start with LastCreatPasser at Never(), so the fake time begins about twenty years
        // after it. The first trigger is then far beyond the spawn wait and counts as due.
        clock = PasserClock::Never() + std::chrono::hours(24 * 365 * 20);
        // The lambda reads the member on each call, so a test moves time by adding to `clock`.
        // Running frames does not advance it.
        PasserClock::now = [this] { return clock; };
    }
    PasserManager& Passers() const { return *Get<PasserManager>("Game/Passers"); }
    DeadManager& Deads() const { return *Get<DeadManager>("Game/Deads"); }
    eng::Collider& View() const { return *Get<eng::Collider>("Game/View"); }
    // Filters on isOut() and does not read ListPasser, because a passer that was sent back stays
    // registered there.
    std::vector<Passer*> Out() const {
        std::vector<Passer*> out;
        for (Passer* p : engine->world().FindObjectsOfType<Passer>(true))
            if (p->isOut()) out.push_back(p);
        return out;
    }

    // Friends are given by bare name and turned into scene paths, so "B" becomes "Game/B". An
    // empty list makes the zone an end zone, which spawns nothing and is where runners finish.
    static json RunZone(const std::string& name, Vector3 pos, std::vector<std::string> friends) {
        json f = json::array();
        for (auto& n : friends) f.push_back("Game/" + n);
        return {{"name", name},
                {"pos", {pos.x, pos.y, pos.z}},
                {"components",
                 {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {4, 1, 4}}},
                  {{"type", "ZonaPasser"}, {"FriendZonaPasser", f}, {"transformPlayer", "Game/Player"}}}}};
    }
    // The collider has no size of its own, so the zone's extent comes from the transform's scale.
    // Rotating the transform turns the walking area too.
    static json WalkZone(const std::string& name, Vector3 pos, Vector3 scale) {
        return {{"name", name},
                {"tag", "ZonaPasserWalk"},
                {"layer", kZonaPasserLayer},
                {"pos", {pos.x, pos.y, pos.z}},
                {"scale", {scale.x, scale.y, scale.z}},
                {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}, {{"type", "ZonaPasserWalk"}}}}};
    }

    // A seed whose first Rand::Int(count) gives `want` (or not, with `equal` false).
    static uint32_t SeedGiving(int32_t count, bool zero) {
        // With `zero` true the first draw must be 0, with false it must be anything else. The
        // search has already consumed that draw when it returns, so callers must seed again with
        // the result. It does not end if no seed fits, so `count` has to allow the requested
        // outcome.
        for (uint32_t s = 1;; ++s) {
            Rand::Seed(s);
            if ((Rand::Int(count) == 0) == zero) return s;
        }
    }

    // The time that PasserClock::now returns once LoadStreet has run.
    PasserClock::TimePoint clock;
    std::unique_ptr<eng::RenderSystem> render;
};

TEST_F(PassersTest, APasserGetsAModelItsItemsOnTheHandBonesAndSpeedsInRange) {
    LoadStreet(json::array(), 8);
    std::vector<AbstractPasser*> made;
    for (int i = 0; i < 8; ++i) made.push_back(Passers().Creat());
    int withRight = 0, withLeft = 0;
    // Models, items and speeds are drawn at random, so the loop checks rules that hold for
    // whatever was drawn. An item object exists exactly when the matching flag says so, and a
    // passer may have one in either hand, in both or in neither.
    for (AbstractPasser* a : made) {
        auto* p = static_cast<Passer*>(a);
        ASSERT_TRUE(p->model) << "a model from ModelS";
        EXPECT_GE(p->SPEED_RUN, 5.0f);
        EXPECT_LE(p->SPEED_RUN, 9.0f);
        EXPECT_GE(p->SPEED_WALK, 1.0f);
        EXPECT_LE(p->SPEED_WALK, 3.0f);
        EXPECT_EQ(static_cast<bool>(p->Bonus1), p->bonus != Passer::Bonus::not_);
        EXPECT_EQ(static_cast<bool>(p->BonusShit), p->isBonusShit);
        if (eng::GameObject* b = p->Bonus1.get()) {
            ++withRight;
            EXPECT_EQ(b->transform().parent()->gameObject().name(), "ND_R_HandEnd");
            EXPECT_FALSE(b->activeSelf()) << "hidden until it walks";
        }
        if (eng::GameObject* b = p->BonusShit.get()) {
            ++withLeft;
            EXPECT_EQ(b->transform().parent()->gameObject().name(), "ND_L_HandEnd");
            EXPECT_EQ(b->GetComponent<eng::Renderer>()->sharedMaterial(),
                      p->model->GetComponentInChildren<eng::Renderer>()->sharedMaterial())
                << "dressed like its model";
        }
    }
    // Guards the checks above: if none of the eight passers carried an item, the hand and material
    // expectations would have passed without being run.
    EXPECT_GT(withRight + withLeft, 0);
    EXPECT_EQ(Passers().ListPasser.size(), 8u);
}

TEST_F(PassersTest, RunnersAndWalkersPickTheirAnimationAndGoBackToTheFirstIdleInThePool) {
    LoadStreet(json::array({RunZone("A", {0, 0.5f, 0}, {"B"}), RunZone("B", {0, 0.5f, 12}, {}),
                            WalkZone("W", {0, 0, 30}, {4, 1, 4})}),
               8);
    // Collects the drawn run variants. Each must lie in 1 to 6, and the twelve together must show
    // at least two different values, so a fixed variant fails.
    std::vector<int> runs;
    for (int i = 0; i < 12; ++i) {
        auto* p = static_cast<Passer*>(Passers().Creat());
        p->Run(Get<ZonaPasser>("Game/A"), Get<ZonaPasser>("Game/B"));
        eng::Animator* a = p->passer_animator.get();
        ASSERT_TRUE(a);
        runs.push_back(a->GetInteger("Run"));
        EXPECT_GE(runs.back(), 1);
        EXPECT_LE(runs.back(), 6);
        // Dispose must zero the movement parameters and fire toBegin. Otherwise a reused passer
        // would start with the animation values of its previous route.
        p->Dispose();
        EXPECT_EQ(a->GetInteger("Run"), 0);
        EXPECT_EQ(a->GetInteger("Stand"), 0);
        EXPECT_EQ(a->GetInteger("Walk"), 0);
        EXPECT_TRUE(a->GetTrigger("toBegin"));
    }
    EXPECT_NE(*std::min_element(runs.begin(), runs.end()), *std::max_element(runs.begin(), runs.end()))
        << "the run variant is drawn";
    for (int i = 0; i < 6; ++i) {
        auto* p = static_cast<Passer*>(Passers().Creat());
        p->Walk(Get<ZonaPasserWalk>("Game/W"));
        eng::Animator* a = p->passer_animator.get();
        // Exactly one of the two walk parameters is set, chosen by whether the passer carries the
        // left-hand item. The other must stay 0.
        EXPECT_EQ(a->GetInteger(p->isBonusShit ? "WalkShit" : "Walk"), 1);
        EXPECT_EQ(a->GetInteger(p->isBonusShit ? "Walk" : "WalkShit"), 0);
        p->Dispose();
    }
}

TEST_F(PassersTest, AnEndZoneNeverSpawnsAndRunnersThatReachItGoBack) {
    LoadStreet(json::array({RunZone("A", {0, 0.5f, 0}, {"B"}), RunZone("B", {0, 0.5f, 12}, {})}));
    auto* a = Get<ZonaPasser>("Game/A");
    auto* b = Get<ZonaPasser>("Game/B");
    EXPECT_FALSE(a->isZonaEnd);
    EXPECT_TRUE(b->isZonaEnd);
    EXPECT_EQ(a->Best_ZonaPasser.get(), b);
    // B has no friends, which makes it an end zone. Even the player's view must leave it without
    // passers and with an untouched timestamp.
    b->OnTriggerEnter(View());
    EXPECT_TRUE(Out().empty());
    EXPECT_EQ(b->LastCreatPasser, PasserClock::Never()) << "an end zone does not even start its wait";

    AbstractPasser* runner = Passers().Creat();
    runner->Run(a, b);
    auto* p = static_cast<Passer*>(runner);
    EXPECT_TRUE(p->isDoingRun);
    EXPECT_EQ(p->doing, Passer::Doing::run);
    // The finish point is picked within the target zone's bounds, but its height is 0 and not the
    // zone's own 0.5, so runners stay on the ground.
    EXPECT_GE(p->pointFinish.z, b->posMin.z);
    EXPECT_LE(p->pointFinish.z, b->posMax.z);
    EXPECT_EQ(p->pointFinish.y, 0.0f);
    if (eng::GameObject* item = p->Bonus1.get()) {
        EXPECT_FALSE(item->activeSelf()) << "runners hide their items";
    }
    // Frames run at 60 per second, so a route of 12 units at speed 6 takes 2 s, or 120 frames. The
    // extra 10 cover the truncation to int and the arrival itself.
    const float seconds = (p->pointFinish - p->transform().position()).magnitude() / p->SPEED_RUN;
    Frames(static_cast<int>(seconds * 60) + 10);
    EXPECT_FALSE(p->isOut()) << "sent back at the end of its route";
    EXPECT_EQ(p->doing, Passer::Doing::stand);
    EXPECT_EQ(Passers().ListPasser.count(runner), 1u) << "only Del unregisters";
}

TEST_F(PassersTest, RunnersGoOnFromZoneToZoneTowardsTheFriendFarthestFromThePlayer) {
    LoadStreet(json::array({RunZone("A", {0, 0.5f, 0}, {"Near", "Far"}), RunZone("Near", {0, 0.5f, -20}, {}),
                            RunZone("Far", {0, 0.5f, 8}, {"End"}), RunZone("End", {8, 0.5f, 8}, {})}));
    auto* a = Get<ZonaPasser>("Game/A");
    // Near lies about 10 units from the player and Far about 38, so Far wins although Near comes
    // first in the friend list.
    EXPECT_EQ(a->Best_ZonaPasser.get(), Get<ZonaPasser>("Game/Far")) << "the player stands at z = -30";
    auto* p = static_cast<Passer*>(Passers().Creat());
    p->Run(a, a->Best_ZonaPasser.get());
    // Far has a friend of its own, so on reaching it the runner is retargeted to End and remains
    // out. End has no friends, so the second wait finishes with the runner sent back.
    EXPECT_TRUE(driver->RunUntil([&] { return p->I_TO_ZonaPasser.get() == Get<ZonaPasser>("Game/End"); }, 600));
    EXPECT_TRUE(p->isOut());
    EXPECT_TRUE(driver->RunUntil([&] { return !p->isOut(); }, 600));
}

// One point in time after a first trigger, and whether a second trigger at that moment may spawn.
struct SpawnCase {
    const char* name;
    double secondsLater;
    bool spawnsAgain;
};

class SpawnSpacingTest : public PassersTest, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(SpawnSpacingTest, AZeroPasserSpawnStillStartsTheTwentySecondWait) {
    LoadStreet(json::array({RunZone("A", {0, 0.5f, 0}, {"B"}), RunZone("B", {0, 0.5f, 12}, {})}));
    auto* a = Get<ZonaPasser>("Game/A");
    // The draw of 0 out of 10 stands for "no runner this time". This relies on Int(10) being the
    // first number the zone takes from Rand after the seed; another draw before it would break the
    // setup.
    Rand::Seed(SeedGiving(10, true));
    a->OnTriggerEnter(View());
    EXPECT_TRUE(Out().empty()) << "this draw gave no runner";
    EXPECT_EQ(a->LastCreatPasser, clock);
    const auto first = clock;

    // The fractional seconds need an explicit cast to the clock's own tick type. The two cases
    // bracket the limit: 19.9 s is still too early, while exactly 20 s already counts as due.
    clock += std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(GetParam().secondsLater));
    // Forces a non-zero draw, so an empty street afterwards can only mean that the wait refused
    // the spawn, not that the draw gave nobody.
    Rand::Seed(SeedGiving(10, false));
    a->OnTriggerEnter(View());
    EXPECT_EQ(a->LastCreatPasser, GetParam().spawnsAgain ? clock : first);
    EXPECT_EQ(Out().empty(), !GetParam().spawnsAgain);
}

INSTANTIATE_TEST_SUITE_P(Passers, SpawnSpacingTest,
                         ::testing::Values(SpawnCase{"After19_9s", 19.9, false}, SpawnCase{"After20s", 20.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PassersTest, OnlyThePlayersViewStartsASpawn) {
    LoadStreet(json::array({WalkZone("W", {0, 0, 0}, {6, 1, 4}),
                            {{"name", "Other"}, {"components", {{{"type", "BoxCollider"}, {"isTrigger", true}}}}}}));
    // "Other" has the same kind of trigger box as View but lacks its tag. The timestamp is checked
    // instead of the passers, so the result does not hang on how many were drawn.
    auto* w = Get<ZonaPasserWalk>("Game/W");
    w->OnTriggerEnter(*Get<eng::Collider>("Game/Other"));
    EXPECT_EQ(w->LastCreatPasser, PasserClock::Never());
    w->OnTriggerEnter(View());
    EXPECT_EQ(w->LastCreatPasser, clock);
}

TEST_F(PassersTest, WalkersWanderInsideTheirZoneAndShowTheirItems) {
    LoadStreet(json::array({WalkZone("W", {3, 0, 5}, {6, 1, 4})}));
    auto* w = Get<ZonaPasserWalk>("Game/W");
    w->transform().SetEulerAngles({0, 90, 0}); // the zone's rectangle turns with it: 4 along x, 6 along z
    // Half extents after the turn are 2 along x and 3 along z around the centre (3, 5), plus 0.001
    // for rounding. If the rotation were ignored, points up to 3 away along x would turn up and
    // fail here.
    auto inside = [](Vector3 p) { return std::abs(p.x - 3) <= 2.001f && std::abs(p.z - 5) <= 3.001f; };
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(inside(w->Get_RanPosMir()));
    auto* p = static_cast<Passer*>(Passers().Creat());
    p->Walk(w);
    EXPECT_EQ(p->doing, Passer::Doing::walk);
    // Either pointer may be null, since items are drawn at random. Those that exist were hidden at
    // creation and must be shown by Walk.
    for (eng::GameObject* item : {p->Bonus1.get(), p->BonusShit.get()}) {
        if (item) {
            EXPECT_TRUE(item->activeSelf());
        }
    }
    Vector3 last = p->transform().position();
    float moved = 0;
    // Covers 5 s. The length of each step is summed, not the distance from the start, so turning
    // round inside the zone does not count against the walker. At speed 2 it must cover more than
    // 8 of the possible 10 units.
    for (int f = 0; f < 300; ++f) {
        Frames(1);
        const Vector3 now = p->transform().position();
        const float step = (now - last).magnitude();
        ASSERT_LE(step, p->SPEED_WALK / 60 + 1e-4f) << "at most its walking speed";
        moved += step;
        last = now;
        ASSERT_TRUE(inside(now));
    }
    EXPECT_GT(moved, p->SPEED_WALK * 4) << "it keeps wandering";
    w->isZonaDead = true;
    // An hour is far beyond the spawn wait, so only isZonaDead can hold the spawn back. The
    // timestamp is still Never() because this zone was not triggered earlier in the test.
    clock += std::chrono::hours(1);
    w->OnTriggerEnter(View());
    EXPECT_EQ(w->LastCreatPasser, PasserClock::Never()) << "a dead zone spawns no more";
}

// `hit` is a lower bound because the walk zone may or may not take one of the 20 places when more
// colliders are in range than fit.
struct BoomCase {
    const char* name;
    int inRange;
    int outOfRange;
    int hit; // at least
};

class BlastTest : public PassersTest, public ::testing::WithParamInterface<BoomCase> {};

TEST_P(BlastTest, BigBoom) {
    const BoomCase& c = GetParam();
    // The pool is set to 4 while the largest case asks for 25 passers, so the test also relies on
    // Creat working beyond the pool size.
    LoadStreet(json::array({WalkZone("W", {2, 0, 2}, {3, 1, 3})}), 4);
    std::vector<Passer*> near, far;
    for (int i = 0; i < c.inRange; ++i) {
        auto* p = static_cast<Passer*>(Passers().Creat());
        // Lays the passers out on a 5 by 5 grid from -2 to 2 around the blast. The integer
        // division gives the row: i = 7 lands at x = 0, z = -1. Creat alone already puts them out,
        // so neither Run nor Walk is needed.
        p->transform().SetPosition({static_cast<float>(i % 5) - 2, 0, static_cast<float>(i / 5) - 2});
        near.push_back(p);
    }
    for (int i = 0; i < c.outOfRange; ++i) {
        auto* p = static_cast<Passer*>(Passers().Creat());
        p->transform().SetPosition({14, 0, static_cast<float>(i)});
        far.push_back(p);
    }
    const int start = SavedCoins();
    Passers().BigBoom({0, 0, 0});
    int gone = 0;
    for (Passer* p : near) gone += p->isOut() ? 0 : 1;
    // The walk zone lies in range too and takes a slot of the 20-hit buffer when it is found.
    const bool zoneDead = Get<ZonaPasserWalk>("Game/W")->isZonaDead;
    // With 3 near, 3 passers and the zone make 4. With 25 near, 26 colliders compete for 20
    // places, so either 20 passers go, or 19 and the zone.
    EXPECT_EQ(gone + (zoneDead ? 1 : 0), std::min(20, c.inRange + 1)) << "every collider in the buffer, no more";
    // Below 20 passers the zone still fits into the buffer, so the outcome is exact and does not
    // depend on the order in which colliders are found.
    if (c.inRange < 20) {
        EXPECT_EQ(gone, c.inRange);
        EXPECT_TRUE(zoneDead);
    }
    EXPECT_GE(gone, c.hit);
    for (Passer* p : far) EXPECT_TRUE(p->isOut()) << "outside the radius";
    EXPECT_EQ(Deads().ListDead.size(), static_cast<size_t>(gone)) << "one fly-off per passer";
    for (AbstractDead* d : Deads().ListDead) EXPECT_LE(d->transform().position().magnitude(), 10.0f);
    EXPECT_EQ(CoinsOut().size(), static_cast<size_t>(gone));
    // The coins are out right after the blast, but the saved total is compared only once these
    // frames have given them time to be credited.
    Frames(103); // 1.72 s
    EXPECT_EQ(SavedCoins(), start + gone) << "one coin per passer hit";
}

INSTANTIATE_TEST_SUITE_P(Passers, BlastTest,
                         ::testing::Values(BoomCase{"ThreeNearOneFar", 3, 1, 3}, BoomCase{"NoneNear", 0, 2, 0},
                                           BoomCase{"TwentyFiveNearOnlyTwentyTaken", 25, 0, 19}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PassersTest, APasserOutOfSightGoesBackTenSecondsAfterItWasLastSeen) {
    // The zone is one unit wide, which keeps the walker within half a unit of the point the camera
    // looks at. It therefore cannot wander out of view by itself.
    LoadStreet(json::array({WalkZone("W", {0, 0, 8}, {1, 1, 1})}));
    auto* cam = eng::Camera::main();
    cam->transform().SetPosition({0, 3, -2});
    cam->transform().LookAt({0, 1, 8});
    auto* p = static_cast<Passer*>(Passers().Creat());
    p->Walk(Get<ZonaPasserWalk>("Game/W"));
    // Longer than the 10 s limit on purpose: time spent in sight must not count towards it.
    // `clock` stays still throughout this test, so the rule has to work from frame time and not
    // from PasserClock.
    Frames(720); // 12 s, in sight all along
    ASSERT_TRUE(p->isOut()) << "a passer in sight stays";
    cam->transform().LookAt({0, 1, -20}); // away from it
    // The two runs bracket the limit: 570 frames are 9.5 s, and 60 more make 10.5 s.
    Frames(570); // 9.5 s unseen
    EXPECT_TRUE(p->isOut());
    Frames(60);
    EXPECT_FALSE(p->isOut()) << "10 s unseen";

    // The camera still faces away, so this passer is not seen at all and its 10 s must count from
    // when it went out. If the pool hands back the same object, a last-seen time left over from
    // before would send it back too early.
    auto* q = static_cast<Passer*>(Passers().Creat());
    q->Walk(Get<ZonaPasserWalk>("Game/W"));
    Frames(570);
    EXPECT_TRUE(q->isOut()) << "never sent back in its first 10 s";
    Frames(60);
    EXPECT_FALSE(q->isOut());
}

} // namespace
} // namespace kittest
