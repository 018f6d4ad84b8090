// The bot plays level after level through real scene loads, as a long session on a phone would:
// resident memory stays flat, pools stop growing and each load leaves the same number of live
// objects. Label `soak`, outside the default run (ctest --preset soak). GW_SOAK_LEVELS sets how many
// levels are played (default 200).
#include "apps/runner/Modules.h"
#include "game/bot/AutoBot.h"
#include "game/flow/GameManager.h"
#include "platform/app/Headless.h"
#include "platform/di/MemoryPool.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/scene/Object.h"
#include "platform/scene/Ref.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// What one played level left: objects live once it was loaded, and its pools when it ended.
struct Level {
    std::string scene;
    size_t liveAfterLoad = 0;
    std::vector<int> poolTotals; // each pool's size (oldest first) at the level's end
    // Per pool, its bursts of growth (growth within a second of the last is one burst) after the
    // level's first two frames.
    std::vector<int> growthSpurts;
    long residentKb = 0;
    bool won = false;
};

TEST(Soak, TheBotPlaysLevelAfterLevelWithFlatMemoryAndNoGrowingPools) {
    const char* env = std::getenv("GW_SOAK_LEVELS");
    const int levels = env ? std::atoi(env) : 200;
    ASSERT_GT(levels, 0);
    const auto data = std::filesystem::temp_directory_path() / ("gw-soak-" + std::to_string(::getpid()));
    RegisterAllComponents();
    eng::EngineOptions options;
    options.dataDir = data;
    eng::Engine engine(options);
    eng::PhysicsWorld physics(engine);
    eng::RenderSystem render(engine);
    ASSERT_TRUE(engine.LoadScene(0));
    eng::HeadlessDriver driver(engine);
    Runner::AutoBot bot({7, true});
    driver.beforeTick = [&](int64_t, float& dt) { bot.Feed(engine.world(), engine.input(), dt); };

    std::vector<Level> played;
    const eng::Scene* scene = nullptr;
    int64_t sinceLoad = 0;
    std::map<const eng::IMemoryPool*, int> grown; // each pool's growths so far, while this level runs
    auto poolTotals = [] {
        std::vector<int> totals;
        for (const auto* p : eng::IMemoryPool::Live()) totals.push_back(p->NumTotal());
        return totals;
    };
    std::map<const eng::IMemoryPool*, int64_t> lastGrowth;
    eng::Ref<Runner::GameManager> gm;
    int64_t frames = 0;
    const int64_t maxFrames = static_cast<int64_t>(levels) * 60 * 240; // four minutes a level at most
    while (static_cast<int>(played.size()) <= levels && frames < maxFrames) {
        driver.Step();
        ++frames;
        eng::Scene* now = &engine.world().activeScene();
        if (now != scene) {
            scene = now;
            sinceLoad = 0;
            grown.clear();
            lastGrowth.clear();
            gm = engine.world().FindObjectOfType<Runner::GameManager>();
            // A level, not the boot scene or the empty stand-in that holds the place while a load
            // switches scenes.
            if (now->buildIndex() > 0 && gm) {
                Level level;
                level.scene = now->name();
                played.push_back(level);
            }
            continue;
        }
        if (played.empty() || !gm) continue;
        Level& level = played.back();
        if (++sinceLoad == 2) {
            // Once the scene's start hooks have run and the old scene's objects are gone.
            level.liveAfterLoad = eng::Object::LiveCount();
        
            for (const auto* p : eng::IMemoryPool::Live()) grown[p] = p->NumGrown();
            level.growthSpurts.assign(eng::IMemoryPool::Live().size(), 0);
        }
        if (sinceLoad > 2) {
            size_t i = 0;
            for (const auto* p : eng::IMemoryPool::Live()) {
                auto it = grown.find(p);
                if (it != grown.end() && p->NumGrown() > it->second && i < level.growthSpurts.size()) {
                    // Growth within a second of the last is one spurt (a burst of spawns over frames).
                    if (lastGrowth.count(p) == 0 || frames - lastGrowth[p] > 60) {
                        ++level.growthSpurts[i];
                        if (std::getenv("GW_SOAK_TRACE"))
                            std::printf("soak-trace: %s frame %lld pool %zu grew to %d (%d out)\n", level.scene.c_str(),
                                        static_cast<long long>(sinceLoad), i, p->NumTotal(), p->NumActive());
                    }
                    lastGrowth[p] = frames;
                    it->second = p->NumGrown();
                }
                ++i;
            }
        }
        level.poolTotals = poolTotals();
        level.residentKb = ResidentKb();
        if (gm) level.won = level.won || gm->statusGame == Runner::GameManager::StatusGame::Win;
    }
    std::filesystem::remove_all(data);
    ASSERT_GT(static_cast<int>(played.size()), levels) << "the bot stopped moving on after " << played.size()
                                                       << " levels in " << frames << " frames";
    played.pop_back(); // the level that was only just loaded

    // Every level's first play is the baseline of its later plays.
    std::map<std::string, const Level*> first;
    int won = 0;
    for (const Level& l : played) {
        won += l.won ? 1 : 0;
        const Level*& f = first[l.scene];
        if (!f) {
            f = &l;
            continue;
        }
        EXPECT_EQ(l.liveAfterLoad, f->liveAfterLoad) << l.scene << ": a load leaves other objects than its first load";
        EXPECT_EQ(l.poolTotals.size(), f->poolTotals.size()) << l.scene << ": pools outlive their scene";
    }
    int spurts = 0, worst = 0;
    for (const Level& l : played)
        for (int g : l.growthSpurts) {
            spurts += g;
            worst = std::max(worst, g);
        }
    if (std::getenv("GW_SOAK_TRACE"))
        for (size_t i = 0; i < played.size(); i += 12) std::printf("soak-trace: level %zu resident %ld KB\n", i, played[i].residentKb);
    // Steady state starts once every level has been played: first loads fill caches of meshes,
    // materials and templates that later loads share.
    size_t warm = 0;
    {
        std::map<std::string, int> seen;
        for (; warm < played.size() && seen.size() < first.size(); ++warm) ++seen[played[warm].scene];
    }
    ASSERT_LT(warm, played.size()) << "too few levels to see steady state";
    const long firstKb = played.front().residentKb, startKb = played[warm].residentKb, endKb = played.back().residentKb;
    std::printf("soak: %zu levels (%d won) in %lld frames, %zu scenes; resident memory %ld KB after the first level, "
                "%ld KB once every level was played (level %zu), %ld KB after the last; pool growth bursts %d in all, at "
                "most %d for one pool in one level\n",
                played.size(), won, static_cast<long long>(frames), first.size(), firstKb, startKb, warm + 1, endKb,
                spurts, worst);
    // A pool warms up to a level's demand in a few bursts (the start, a crowd, the finish's fireworks);
    // one that keeps growing burst after burst is losing its instances.
    EXPECT_LE(worst, 4) << "a pool kept growing through a level";
    EXPECT_GT(won, static_cast<int>(played.size()) / 2) << "the bot should win most levels";
    EXPECT_LT(endKb - startKb, 3 * 1024) << "resident memory grew by " << (endKb - startKb) / 1024
                                         << " MB after every level had been played once";
}

} // namespace
