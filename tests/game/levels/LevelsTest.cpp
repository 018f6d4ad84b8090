// The game's levels as shipped: every level of the build list loads without a warning, has what a
// level needs, and is won by a run that keeps a sensible line (gates that grow, around hazards).
#include "apps/runner/Modules.h"
#include "framework/data/DataMainManager.h"
#include "game/flow/GameManager.h"
#include "game/flow/UI_stateWin_C.h"
#include "game/level/ObjSubject.h"
#include "game/level/Subject.h"
#include "game/level/ZoneBasic.h"
#include "game/player/PL_Collider.h"
#include "game/player/PL_Main.h"
#include "game/player/PL_X.h"
#include "platform/app/Headless.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Runner::GameManager;
using Runner::ZoneBasic;

// Scene names in build order. A name's place in the list is the build index that LevelRun hands to
// LoadScene, so reordering the file changes which level each test plays. A missing or malformed
// file makes json::parse throw, which fails the calling test.
std::vector<std::string> BuildList() {
    std::ifstream in(fs::path(GW_ASSETS_DIR) / "build.json");
    return json::parse(in)["scenes"].get<std::vector<std::string>>();
}

// One level run headless in a fresh data folder, with the log's warnings and errors kept.
class LevelRun {
public:
    // Play turns sideways distance into pixels with this same width, so drags keep their meaning
    // if it changes. The height follows in whole numbers: 1300 * 16 / 9 = 2311.
    static constexpr int kWidth = 1300;

    // withRender: trails, particles and skinning run too (their state only; nothing is drawn headless).
    explicit LevelRun(int buildIndex, uint64_t seed = 1, float frameTime = 1.0f / 60.0f, bool withRender = true) {
        RegisterAllComponents();
        // The process id keeps test processes running side by side apart, and the counter
        // separates successive runs within one process.
        dir_ = fs::temp_directory_path() / ("gw-levels-" + std::to_string(::getpid()) + "-" + std::to_string(++count_));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Installed before the engine exists, so that messages from its construction and from the
        // scene load are kept too. The sink captures this, so it must be taken out again before
        // the object goes.
        previous_ = eng::Log::SetSink([this](eng::LogLevel level, std::string_view text) {
            if (level >= eng::LogLevel::Warning) logged.emplace_back(text);
        });
        eng::EngineOptions o;
        o.dataDir = dir_;
        o.seed = seed;
        o.screenWidth = kWidth;
        o.screenHeight = kWidth * 16 / 9;
        engine = std::make_unique<eng::Engine>(o);
        physics = std::make_unique<eng::PhysicsWorld>(*engine);
        if (withRender) render = std::make_unique<eng::RenderSystem>(*engine);
        driver = std::make_unique<eng::HeadlessDriver>(*engine, frameTime);
        loaded = engine->LoadScene(buildIndex, &error);
        if (loaded) driver->RunFrames(1);
    }
    ~LevelRun() {
        // The parts built on the engine go first, then the engine itself. The explicit resets
        // matter: logged is declared after engine and would otherwise be destroyed before it,
        // while the sink could still write there during shutdown.
        driver.reset();
        render.reset();
        physics.reset();
        engine.reset();
        eng::Log::SetSink(previous_);
        std::error_code ec;
        // The error_code overload reports a failed removal without throwing, which would end the
        // process from inside a destructor.
        fs::remove_all(dir_, ec);
    }

    std::vector<eng::GameObject*> Tagged(const char* tag) { return engine->world().FindGameObjectsWithTag(tag); }
    GameManager* flow() { return engine->world().FindObjectOfType<GameManager>(); }
    Runner::PL_Main* player() { return engine->world().FindObjectOfType<Runner::PL_Main>(); }

    // Taps to start, then each frame drags towards the best line; true when the finish is reached.
    bool Play(int maxFrames, std::string& how);

    std::unique_ptr<eng::Engine> engine;
    std::unique_ptr<eng::PhysicsWorld> physics;
    std::unique_ptr<eng::RenderSystem> render;
    std::unique_ptr<eng::HeadlessDriver> driver;
    std::vector<std::string> logged;
    bool loaded = false;
    std::string error;

private:
    float ChooseX(float x, float z, float S, float left, float right);
    fs::path dir_;
    eng::Log::Sink previous_;
    static inline int count_ = 0;
};

// Half the width of an object's trigger along x (0.5 without one).
float HalfWidth(eng::GameObject& go) {
    if (auto* c = go.GetComponent<eng::Collider>()) return c->bounds().extents.x;
    return 0.5f;
}

// Scores candidate lanes a quarter unit apart between left and right by what lies ahead in each,
// and returns the best one. With no lane to try (left beyond right) it returns x, so the blob
// holds its line.
float LevelRun::ChooseX(float x, float z, float S, float left, float right) {
    // Looks further ahead as the blob grows: 14 units up to about size 1.27, then 11 times the
    // size, so 22 at size 2.
    const float horizon = std::max(14.0f, 5 * S * 2.2f);
    const float radius = 0.5f * S;
    // Gate arithmetic is done in tenths of a size, so the change below is divided by 10 to get
    // back to size units.
    const int tenths = Runner::PL_Collider::SizeInTenths(S);
    struct Thing {
        float x, z, half, score;
        bool hazard;
    };
    std::vector<Thing> ahead;
    auto consider = [&](const char* tag, auto&& value) {
        for (eng::GameObject* go : Tagged(tag)) {
            if (!go->activeInHierarchy()) continue;
            const eng::Vector3 p = go->transform().position();
            // Things up to half a unit behind the centre still count, since the blob may still be
            // touching them.
            if (p.z < z - 0.5f || p.z > z + horizon) continue;
            value(*go, p);
        }
    };
    // A gate is worth 12 per unit of size it adds: +0.5 scores 6, as much as six edible subjects,
    // and a loss scores below zero. A hazard's -60 therefore weighs like losing five units.
    consider("ZoneBasic", [&](eng::GameObject& go, const eng::Vector3& p) {
        const ZoneBasic* zone = go.GetComponent<ZoneBasic>();
        if (!zone) return;
        const float change = static_cast<float>(ZoneBasic::Change(zone->znak, zone->value, tenths)) / 10.0f;
        ahead.push_back({p.x, p.z, HalfWidth(go), change * 12, false});
    });
    for (const char* tag : {"Enemy", "Subject_right"})
        consider(tag, [&](eng::GameObject& go, const eng::Vector3& p) {
            ahead.push_back({p.x, p.z, HalfWidth(go), -60, true});
        });
    // Edible only from its own size upwards. One without the component is treated as a hazard too.
    consider("ObjSubject", [&](eng::GameObject& go, const eng::Vector3& p) {
        const auto* obj = go.GetComponent<Runner::ObjSubject>();
        if (obj && S >= obj->scaleSize) ahead.push_back({p.x, p.z, HalfWidth(go), 0.5f, false});
        else ahead.push_back({p.x, p.z, HalfWidth(go), -60, true});
    });
    consider("Subject", [&](eng::GameObject& go, const eng::Vector3& p) {
        ahead.push_back({p.x, p.z, HalfWidth(go), 1, false});
    });
    float best = x, bestScore = -1e9f;
    // The small tolerance keeps the right edge among the lanes despite rounding.
    for (float cx = left; cx <= right + 1e-3f; cx += 0.25f) {
        // Moving sideways costs 0.08 a unit, so among otherwise equal lanes the nearest wins and
        // the blob doesn't swing about for nothing.
        float score = -0.08f * std::abs(cx - x);
        for (const Thing& t : ahead) {
            // Hazards are given a wider berth than rewards, which must be overlapped well to
            // count. At size 2 with a half width of 0.5, a hazard blocks lanes within 1.75 of it,
            // while a reward pulls only within 1.3.
            const float reach = t.half + (t.hazard ? radius + 0.25f : radius * 0.8f);
            if (std::abs(cx - t.x) >= reach) continue;
            const float dz = t.z - z;
            // Nearer things weigh more: at 12.5 units ahead a score is halved, so a hazard there
            // counts -30. The max keeps things just behind at full weight.
            score += t.score / (1 + 0.08f * std::max(dz, 0.0f));
        }
        if (score > bestScore) {
            bestScore = score;
            best = cx;
        }
    }
    return best;
}

// Steers by one continuous drag: the finger goes down once and is then only moved. Each frame
// checks the result, picks a lane and shifts the finger towards it. On failure, how tells where
// and at what size the run ended.
bool LevelRun::Play(int maxFrames, std::string& how) {
    GameManager* gm = flow();
    Runner::PL_Main* pl = player();
    if (!gm || !pl) {
        how = "no flow or player";
        return false;
    }
    float px = kWidth / 2.0f;
    const eng::Vector2 start{px, 500};
    // Input is scripted by frame number, so it is set for the coming frame, which the next
    // RunFrames(1) plays.
    driver->script().Press(engine->world().time().frameCount + 1, start);
    driver->RunFrames(1);
    for (int f = 0; f < maxFrames; ++f) {
        if (gm->statusGame == GameManager::StatusGame::Win) return true;
        if (gm->statusGame == GameManager::StatusGame::Lost) break;
        const eng::Vector3 p = pl->transform().position();
        const float S = pl->sizePlayer;
        // The cap of 40 on each side bounds the scan to at most 321 lanes, however wide the
        // level's own limits are.
        const float left = std::max(pl->pl_X->Get_X_left(), -40.0f), right = std::min(pl->pl_X->Get_X_right(), 40.0f);
        const float target = ChooseX(p.x, p.z, S, left, right);
        // GW_LEVEL_TRACE=1 prints the run, for tuning a level that is lost.
        if (std::getenv("GW_LEVEL_TRACE") && f % 20 == 0)
            std::printf("  z %.1f x %.2f size %.2f shields %d target %.2f\n", p.z, p.x, S, pl->pl_Ememy->Chance, target);
        // A drag of dx pixels asks for 1.3 dx / width of the blob's sideways reach (4 S).
        float dx = (target - p.x) / (4 * std::max(S, 0.1f)) * kWidth / 1.3f * 0.5f;
        // The step aims at half the remaining gap but is held to 30 pixels a frame. At size 1 a
        // gap of one unit would ask for 125 pixels; the cap takes over beyond a gap of 0.24.
        dx = std::clamp(dx, -30.0f, 30.0f);
        px = std::clamp(px + dx, 1.0f, kWidth - 1.0f);
        driver->script().Move(engine->world().time().frameCount + 1, {px, 500});
        driver->RunFrames(1);
    }
    how = (gm->statusGame == GameManager::StatusGame::Lost ? "lost at z " : "out of time at z ") +
          std::to_string(pl->transform().position().z) + ", size " + std::to_string(pl->sizePlayer);
    // Read again because the loop checks the status before each frame, so a win on the very last
    // frame is only seen here.
    return gm->statusGame == GameManager::StatusGame::Win;
}

TEST(Levels, EveryLevelLoadsCleanlyAndHasWhatALevelNeeds) {
    const std::vector<std::string> scenes = BuildList();
    ASSERT_GE(scenes.size(), 13u) << "the boot scene and at least twelve levels";
    EXPECT_EQ(scenes[0], "boot");
    std::set<ZoneBasic::Znak> signs;
    std::set<std::string> designs;
    // Entry 0 is the boot scene, which has no level to check.
    for (int i = 1; i < static_cast<int>(scenes.size()); ++i) {
        SCOPED_TRACE(scenes[static_cast<size_t>(i)]);
        LevelRun run(i);
        ASSERT_TRUE(run.loaded) << run.error;
        // Half a second of play, so that warnings from the first frames are caught as well as
        // those from loading.
        run.driver->RunFrames(30);
        // The streamed message is evaluated only when the check fails, so front() is not called on
        // an empty list.
        EXPECT_TRUE(run.logged.empty()) << run.logged.front();
        EXPECT_NE(run.player(), nullptr);
        EXPECT_NE(run.flow(), nullptr);
        EXPECT_EQ(run.Tagged("Finish").size(), 1u);
        EXPECT_GE(run.Tagged("PosX_left").size(), 1u);
        EXPECT_GE(run.Tagged("PosX_right").size(), 1u);
        // Subjects are retagged by their size relative to the blob, so all three tags must be
        // added up to count them.
        EXPECT_GE(run.Tagged("Subject").size() + run.Tagged("Subject_left").size() +
                      run.Tagged("Subject_right").size(),
                  20u)
            << "things to eat";
        const auto gates = run.Tagged("ZoneBasic");
        EXPECT_GE(gates.size(), 1u);
        for (eng::GameObject* g : gates)
            if (const ZoneBasic* z = g->GetComponent<ZoneBasic>()) signs.insert(z->znak);
        // The banner design shows the win banner; the praise design turns it off and shows the praise.
        eng::GameObject* banner = run.engine->world().Find("Game/WinBanner");
        const auto* win = banner ? banner->GetComponent<Runner::UI_stateWin_C>() : nullptr;
        ASSERT_NE(win, nullptr) << "every level has the win banner's screen";
        designs.insert(win->enabled() ? "banner" : "praise");
        // The finish lies ahead of the blob, beyond every gate.
        const float finishZ = run.Tagged("Finish").front()->transform().position().z;
        for (eng::GameObject* g : gates) EXPECT_LT(g->transform().position().z, finishZ);
    }
    EXPECT_EQ(signs, (std::set<ZoneBasic::Znak>{ZoneBasic::Znak::plus, ZoneBasic::Znak::umnoshit, ZoneBasic::Znak::minus}))
        << "gates of every sign across the levels";
    EXPECT_EQ(designs, (std::set<std::string>{"banner", "praise"})) << "both result-screen designs";
}

// One test per level of the build list, so that they run side by side.
class LevelPlay : public ::testing::TestWithParam<int> {};

TEST_P(LevelPlay, IsWonByARunThatKeepsAGoodLine) {
    const std::vector<std::string> scenes = BuildList();
    const int i = GetParam();
    // The parameters are fixed when the tests are registered, so a shorter build list skips the
    // surplus ones.
    if (i >= static_cast<int>(scenes.size())) GTEST_SKIP() << "the build list has no level " << i;
    // Without the render system's per-frame work (skinning, particles), which steers nothing.
    LevelRun run(i, 1, 1.0f / 60.0f, false);
    ASSERT_TRUE(run.loaded) << run.error;
    std::string how;
    // At most 7200 frames, two minutes of play at 60 frames a second.
    const bool won = run.Play(60 * 120, how);
    EXPECT_TRUE(won) << scenes[static_cast<size_t>(i)] << ": " << how;
    std::printf("%s: %s, size %.1f, %lld frames\n", scenes[static_cast<size_t>(i)].c_str(), won ? "won" : how.c_str(),
                run.player()->sizePlayer, static_cast<long long>(run.engine->world().time().frameCount));
}

// The upper end is excluded: this plays levels 1 to 12. A level added to the build list beyond
// those is played only once the range is widened. The test name carries the build index, not the
// scene name.
INSTANTIATE_TEST_SUITE_P(BuildList, LevelPlay, ::testing::Range(1, 13),
                         [](const ::testing::TestParamInfo<int>& p) { return "level" + std::to_string(p.param); });

} // namespace
