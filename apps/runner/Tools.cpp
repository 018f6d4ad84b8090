/*
 * Plays levels with a bot, and records or replays runs, as the command line asks. AddOptions binds
 * the flags to fields, Check refuses combinations that clash, and RunStandalone carries out
 * validation or replay and returns its exit code. For an ordinary run, Begin must come before
 * Attach or WindowSetup, since both hook nothing unless a bot or recorder already exists.
 * BeforeTick then works ahead of each tick, Done reads the result frame that Attach's watcher
 * stores, and End writes the record. Validation builds a separate engine for each level and seed
 * through PlayLevel and sums the results up in a table.
 */
#include "apps/runner/Tools.h"

#include "apps/runner/Modules.h"
#include "framework/core/Rand.h"
#include "game/flow/GameManager.h"
#include "game/level/Subject.h"
#include "game/player/PL_Collider.h"
#include "game/player/PL_Main.h"
#include "platform/app/Engine.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"
#include "platform/services/Log.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <unistd.h>

namespace runnerapp {
namespace fs = std::filesystem;

namespace {

// A save folder for one run, removed with its contents at scope end, so no run sees the saves of
// another. If the folder cannot be made, path stays empty and the user must test for that.
struct TempFolder {
    TempFolder() {
        char tmpl[] = "/tmp/runner-validate-XXXXXX";
        if (::mkdtemp(tmpl)) path = tmpl;
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    fs::path path;
};

const char* LevelName(eng::LogLevel l) { return l == eng::LogLevel::Error ? "error" : "warning"; }

// Feeds the bot into a driver's before-tick hook.
void Drive(Runner::AutoBot& bot, eng::Engine& engine, float dt) { bot.Feed(engine.world(), engine.input(), dt); }

} // namespace

// Plays one scene with the bot until it is won, lost or out of time. Failures to set up or load
// come back in loadProblems, and a scene without a GameManager or player comes back as notALevel;
// in both cases the play figures are not filled in.
LevelRun PlayLevel(const fs::path& assets, const std::string& scene, uint64_t seed, double capSeconds,
                   const std::function<void(eng::Engine&)>& atEnd, bool drawState) {
    LevelRun run;
    run.scene = scene;
    run.seed = seed;
    // Declared before the engine, so it is destroyed after it: the save folder exists for as long
    // as the engine may write there.
    TempFolder data;
    if (data.path.empty()) {
        run.loadProblems.push_back("cannot make a temporary save folder");
        return run;
    }
    RegisterAllComponents();
    eng::EngineOptions eo;
    eo.seed = seed;
    // The game's integer draws (looks, idles) come from a stream of their own: seeded too.
    Groundwork::Rand::Seed(static_cast<uint32_t>(seed));
    eo.dataDir = data.path;
    if (!assets.empty()) eo.assetsDir = assets;
    // Capturing starts before the engine is built, so that warnings from its construction count as
    // load problems too.
    eng::LogCapture log;
    std::unique_ptr<eng::Engine> engine;
    try {
        engine = std::make_unique<eng::Engine>(eo);
    } catch (const std::exception& e) {
        run.loadProblems.push_back(e.what());
        return run;
    }
    eng::PhysicsWorld physics(*engine);
    // Held by pointer so that it can be dropped after the first frame when the caller does not
    // need draw state.
    auto render = std::make_unique<eng::RenderSystem>(*engine);
    std::string error;
    // This hook stays in place during play, so a scene load that fails later in the run is noted
    // as well.
    engine->sceneLoadFailedHooks.push_back([&](const std::string& m) { run.loadProblems.push_back(m); });
    // A scene outside the build list (a demo, a test copy) is loaded from its file.
    bool loaded = false;
    if (engine->IsInBuild(scene)) {
        loaded = engine->LoadScene(scene, &error);
    } else if (eng::IsSafeAssetName(scene)) {
        const std::string file = eng::Assets::SceneFile(scene);
        try {
            // A file that cannot be read or parsed throws, while a document that is refused
            // returns false; both end up in error and leave through the same exit below.
            loaded = engine->LoadSceneDocument(engine->assets().ReadJson(file), file, scene, &error);
        } catch (const std::exception& e) {
            error = e.what();
        }
    } else {
        error = "'" + scene + "' is not a scene name";
    }
    if (!loaded) {
        run.loadProblems.push_back(error);
        return run;
    }
    eng::HeadlessDriver driver(*engine);
    Runner::AutoBot bot({seed, false});
    driver.beforeTick = [&](int64_t, float& dt) { Drive(bot, *engine, dt); };
    // The first frame runs every start hook: what is logged until then belongs to the load.
    driver.Step();
    if (!drawState) render.reset();
    // The log is read only once, here, so warnings logged during later play do not count against
    // the level.
    for (const auto& line : log.lines())
        if (line.level >= eng::LogLevel::Warning)
            run.loadProblems.push_back(std::string(LevelName(line.level)) + ": " + line.text);
    auto* gm = engine->world().FindObjectOfType<Runner::GameManager>();
    Runner::PL_Main* player = gm ? gm->pl_Main.get() : nullptr;
    if (!gm || !player) {
        run.notALevel = true;
        return run;
    }
    run.startSize = player->sizePlayer;
    // Subjects as the run starts; one that vanishes while edible was eaten.
    struct Seen {
        // Looked up anew on each frame, because the subject may be destroyed during play.
        eng::Ref<Runner::Subject> subject;
        bool edible = false;
        bool gone = false;
    };
    std::vector<Seen> subjects;
    for (auto* s : engine->world().FindObjectsOfType<Runner::Subject>()) subjects.push_back({s, false, false});
    // Once a subject has vanished its flags can no longer be read, so the value from the previous
    // look decides. One that was edible on frame 10 and is gone on frame 11 adds one to eaten; one
    // that was not edible on frame 10 adds nothing. The gone flag keeps it from being counted
    // twice. Subjects that appear after the list was built are not counted.
    auto watch = [&] {
        for (auto& s : subjects) {
            if (s.gone) continue;
            const Runner::Subject* p = s.subject.get();
            if (!p || p->isDel) {
                s.gone = true;
                if (s.edible) ++run.eaten;
                continue;
            }
            s.edible = p->isMeCanEat && p->gameObject().CompareTag(Runner::kTagSubject);
        }
    };
    // Takes a first look before play goes on, so that a subject eaten in the very next frame
    // already has its edible flag set.
    watch();
    double startTime = -1;
    // The division is cut to a whole number, and the extra frame keeps the cap from falling short:
    // 10 s at 0.25 s a frame gives 41 frames.
    const auto capFrames = static_cast<int64_t>(capSeconds / static_cast<double>(driver.frameTime())) + 1;
    driver.onFrame = [&](int64_t) {
        watch();
        // The clock starts on the first frame seen outside beginScena; -1 means that has not
        // happened yet.
        if (startTime < 0 && gm->statusGame != Runner::GameManager::StatusGame::beginScena)
            startTime = static_cast<double>(engine->world().time().time);
    };
    const bool ended = driver.RunUntil(
        [&] {
            const auto s = gm->statusGame;
            return s == Runner::GameManager::StatusGame::Win || s == Runner::GameManager::StatusGame::Lost;
        },
        capFrames);
    const double now = static_cast<double>(engine->world().time().time);
    run.finished = ended;
    run.won = ended && gm->statusGame == Runner::GameManager::StatusGame::Win;
    // Waiting before the start is left out: started at 2 s and ended at 32 s gives 30. A run that
    // never left beginScena gives 0.
    run.playSeconds = startTime < 0 ? 0 : now - startTime;
    run.finalSize = player->sizePlayer;
    // Counted down from 3, so a Chance of 1 means two shields lost.
    if (const auto* enemy = player->pl_Ememy.get()) run.shieldsLost = 3 - enemy->Chance;
    run.frames = engine->world().time().frameCount;
    // Called while the engine and its save folder still exist, so the callback can inspect the
    // final state.
    if (atEnd) atEnd(*engine);
    return run;
}

// Returns 0 only when at least one level was counted and each counted level had a win and no load
// problems.
int ValidateLevels(const ValidateOptions& options) {
    const fs::path assets = options.assets.empty() ? fs::path(GW_ASSETS_DIR) : options.assets;
    std::vector<std::string> levels;
    if (!options.scene.empty()) {
        levels.push_back(options.scene);
    } else {
        try {
            eng::Assets a(assets);
            const auto& list = a.buildList();
            // Skips the first entry, the boot scene. An empty list must not be stepped into, hence
            // the zero offset.
            levels.assign(list.begin() + (list.empty() ? 0 : 1), list.end());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "runner: --validate-levels: %s\n", e.what());
            return 1;
        }
    }
    struct Row {
        std::string scene;
        std::vector<LevelRun> runs;
        std::vector<std::string> problems;
        bool level = true;
    };
    std::vector<Row> rows;
    for (const auto& scene : levels) {
        Row row{scene, {}, {}, true};
        for (int k = 0; k < options.seeds; ++k) {
            // Seeds are consecutive: a first seed of 7 with three runs plays 7, 8 and 9.
            const uint64_t seed = options.firstSeed + static_cast<uint64_t>(k);
            LevelRun r = PlayLevel(assets, scene, seed, options.capSeconds);
            // The same problem usually returns with each seed, so it is listed once per level.
            for (const auto& p : r.loadProblems)
                if (std::find(row.problems.begin(), row.problems.end(), p) == row.problems.end()) row.problems.push_back(p);
            // Skipped only when nothing went wrong: a scene that has no run but did log problems
            // stays in the table and fails.
            if (r.notALevel && r.loadProblems.empty()) {
                std::printf("validate: %-22s not a level (no run in the scene): skipped\n", scene.c_str());
                std::fflush(stdout);
                row.level = false;
                break;
            }
            std::printf("validate: %-22s seed %-4llu %-4s %6.1f s  size %5.2f -> %5.2f  eaten %3d  shields lost %d%s\n",
                        scene.c_str(), static_cast<unsigned long long>(seed),
                        r.won ? "won" : r.finished ? "lost" : "cap", r.playSeconds, static_cast<double>(r.startSize),
                        static_cast<double>(r.finalSize), r.eaten, r.shieldsLost,
                        r.loadProblems.empty() ? "" : "  (load problems)");
            // Flushed after each run so that progress shows at once even when the output goes to a
            // pipe or file.
            std::fflush(stdout);
            row.runs.push_back(std::move(r));
            // PlayLevel sets the frame count only after play, so zero here means the level was
            // never played and other seeds are not tried. It is read from the row because r has
            // been moved from.
            if (!row.problems.empty() && row.runs.back().frames == 0) break; // it cannot even load
        }
        rows.push_back(std::move(row));
    }
    std::printf("\n%-22s %7s %6s %9s %10s %7s %13s\n", "level", "wins", "win %", "time s", "final size", "eaten",
                "shields lost");
    bool ok = true;
    int counted = 0;
    for (const auto& row : rows) {
        if (!row.level) continue;
        ++counted;
        int wins = 0;
        double time = 0, size = 0, eaten = 0, shields = 0;
        for (const auto& r : row.runs) {
            wins += r.won ? 1 : 0;
            time += r.playSeconds;
            size += static_cast<double>(r.finalSize);
            eaten += r.eaten;
            shields += r.shieldsLost;
        }
        // Stands in for zero runs, so that the averages below do not divide by zero. Lost and
        // capped runs are part of the averages.
        const double n = row.runs.empty() ? 1.0 : static_cast<double>(row.runs.size());
        const std::string winsText = std::to_string(wins) + "/" + std::to_string(row.runs.size());
        // One win is enough, so 1/3 passes, but a single load problem fails the level even at 3/3.
        const bool bad = wins == 0 || !row.problems.empty();
        ok = ok && !bad;
        std::printf("%-22s %7s %5.0f%% %9.1f %10.2f %7.1f %13.1f%s\n", row.scene.c_str(), winsText.c_str(),
                    100.0 * wins / n, time / n, size / n, eaten / n, shields / n,
                    wins == 0 ? "  NEVER WON" : !row.problems.empty() ? "  LOAD PROBLEMS" : "");
        for (const auto& p : row.problems) std::printf("    %s: %s\n", row.scene.c_str(), p.c_str());
    }
    if (counted == 0) {
        std::printf("validate: no level in the build list\n");
        return 1;
    }
    std::printf("validate: %s\n", ok ? "every level can be won and loads cleanly" : "FAILED");
    return ok ? 0 : 1;
}

void Tools::AddOptions(CLI::App& app) {
    app.add_flag("--autoplay", autoplay_, "the bot plays (window or headless; headless stops after the first result)");
    app.add_flag("--validate-levels", validate_,
                 "play every level headless with the bot, --seeds times each, and print a table");
    // The option itself is kept so that Check can tell a --seeds given by the user from the
    // default, even when both are 3.
    seedsOption_ = app.add_option("--seeds", seeds_, "seeds per level for --validate-levels (default: 3)")
                       ->check(CLI::Range(1, 1000));
    app.add_option("--record", record_, "write the run's input and frame times to FILE (see README)");
    app.add_option("--replay", replay_, "play a recorded run back and check that it ends the same");
}

// Fills why only when it returns false.
bool Tools::Check(std::string& why) const {
    if (seedsOption_ && seedsOption_->count() > 0 && !validate_) {
        why = "--seeds requires --validate-levels";
        return false;
    }
    if (validate_ && (!record_.empty() || !replay_.empty() || autoplay_)) {
        why = "--validate-levels runs on its own (not with --autoplay, --record or --replay)";
        return false;
    }
    if (!replay_.empty() && (!record_.empty() || autoplay_)) {
        why = "--replay plays the recorded input: it cannot be used with --record or --autoplay";
        return false;
    }
    return true;
}

// Returns -1 when neither mode was asked for, telling the caller to go on with an ordinary run;
// other values are exit codes.
int Tools::RunStandalone(bool headless, const std::string& assets, const std::string& scene, uint64_t seed,
                         bool logScenes) {
    if (validate_) {
        ValidateOptions o;
        o.assets = assets;
        o.seeds = seeds_;
        o.firstSeed = seed;
        // Empty means every level in the build list.
        o.scene = scene;
        return ValidateLevels(o);
    }
    if (!replay_.empty()) {
        ReplayOptions o;
        o.file = replay_;
        o.assets = assets;
        o.headless = headless;
        o.logScenes = logScenes;
        return Replay(o);
    }
    return -1;
}

// Keeps the engine's address, so the engine must outlive the hooks and the call to End.
void Tools::Begin(eng::Engine& engine, uint64_t seed, const std::string& scene) {
    engine_ = &engine;
    if (autoplay_) bot_ = std::make_unique<Runner::AutoBot>(Runner::AutoBot::Options{seed, true});
    if (!record_.empty()) recorder_ = std::make_unique<Recorder>(engine, seed, scene);
}

// The bot goes first, so that its events for this frame reach the recorder before the frame itself
// is added.
void Tools::BeforeTick(int64_t frame, float& dt) {
    if (bot_) Drive(*bot_, *engine_, dt);
    if (recorder_) recorder_->AddFrame(frame, dt);
}

// The hooks capture this, so the Tools object must stay in place while the driver runs.
void Tools::Attach(eng::HeadlessDriver& driver) {
    if (!bot_ && !recorder_) return;
    driver.beforeTick = [this](int64_t frame, float& dt) { BeforeTick(frame, dt); };
    driver.onFrame = [this](int64_t frame) {
        // The first result stands; later frames cannot move it.
        if (resultFrame_ >= 0) return;
        const eng::Scene* scene = &engine_->world().activeScene();
        // Searching the world on each frame would be wasteful, so it happens when the active scene
        // changes and, while no GameManager is held, on every 30th frame. If a scene appears on
        // frame 31 without one, the next search is on frame 60.
        if (scene != watchedScene_ || (!watched_ && frame % 30 == 0)) {
            watchedScene_ = scene;
            watched_ = engine_->world().FindObjectOfType<Runner::GameManager>();
        }
        if (auto* gm = watched_.get())
            if (gm->statusGame == Runner::GameManager::StatusGame::Win ||
                gm->statusGame == Runner::GameManager::StatusGame::Lost)
                resultFrame_ = frame;
    };
}

// Hooks only the work before each tick. The result is not watched here, so a win or loss does not
// make Done true in a window.
std::function<void(eng::WindowOptions&, eng::WindowDriver*)> Tools::WindowSetup() {
    if (!bot_ && !recorder_) return {};
    return [this](eng::WindowOptions&, eng::WindowDriver* driver) {
        if (driver) driver->beforeTick = [this](int64_t frame, float& dt) { BeforeTick(frame, dt); };
    };
}

// Needs a bot: a run that is only being recorded goes on past a win or loss.
bool Tools::Done() const {
    return bot_ && resultFrame_ >= 0;
}

int Tools::End() {
    if (!recorder_) return 0;
    const Recording rec = recorder_->Finish();
    // Binary mode keeps the line ends exactly as Write made them, and an existing file is
    // replaced.
    std::ofstream out(record_, std::ios::binary | std::ios::trunc);
    out << rec.Write();
    // Closed before the test below, because a write error may only show when the buffer is
    // flushed. A file that could not be opened fails the same test.
    out.close();
    if (!out) {
        std::fprintf(stderr, "runner: --record: cannot write '%s'\n", record_.c_str());
        return 1;
    }
    std::printf("runner: recorded %zu events over %lld frames into %s\n", rec.events.size(),
                static_cast<long long>(rec.end->frame), record_.c_str());
    return 0;
}

} // namespace runnerapp
