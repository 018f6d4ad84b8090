// The runner's play tools: the bot's lane choice, the bot playing the test level to a win (figures
// checked against the game's state at the end), the validator's verdicts, recorded runs that play
// back to the same end (bot and scripted drag), and replays refused for changed levels and
// malformed files.
#include "RunRunner.h"
#include "apps/runner/Modules.h"
#include "apps/runner/Record.h"
#include "apps/runner/SceneChoice.h"
#include "apps/runner/Tools.h"
#include "game/bot/AutoBot.h"
#include "game/flow/GameManager.h"
#include "game/level/Subject.h"
#include "game/level/SubjectPeople_view.h"
#include "game/player/PL_Collider.h"
#include "game/player/PL_Main.h"
#include "platform/app/Engine.h"
#include "platform/app/Headless.h"
#include "platform/io/Assets.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using runnerapp::LevelRun;
using runnerapp::Recording;
using Runner::AutoBot;
using Kind = AutoBot::Kind;

using runnertest::Result;
using runnertest::RunRunner;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so a recording that was never written shows up in Recording::Parse as an empty file.
std::string ReadText(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& f, const std::string& text) { std::ofstream(f, std::ios::binary) << text; }

// A folder of its own, with a copy of the assets when asked.
struct Scratch {
    explicit Scratch(bool copyAssets = false) {
        // The process id keeps test processes running at the same time apart, and the counter
        // keeps several Scratch objects in one process apart.
        static int n = 0;
        root = fs::temp_directory_path() / ("runner_tools_" + std::to_string(::getpid()) + "_" + std::to_string(++n));
        // A folder left by an earlier process that had the same id would otherwise mix its files
        // with this test's.
        fs::remove_all(root);
        fs::create_directories(root / "data");
        // Without copyAssets, assets() names a folder that does not exist, so tests that edit
        // levels or pass --assets must ask for the copy.
        if (copyAssets) fs::copy(ASSETS, root / "assets", fs::copy_options::recursive);
    }
    ~Scratch() {
        // The overload that takes an error code reports a failed removal there instead of
        // throwing, which in a destructor would end the test program.
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path assets() const { return root / "assets"; }
    // The quotes keep a temporary path with spaces in it as one argument of the command line given
    // to RunRunner.
    std::string Data() const { return "--data-dir '" + (root / "data").string() + "'"; }
    fs::path root;
};

// ---- The bot's lane choice ----

struct LaneCase {
    const char* name;
    std::vector<AutoBot::Thing> ahead;
    float better, worse; // two lanes; the first must score higher
};

TEST(AutoBotLanes, ScoresWhatLiesAheadOnTheWay) {
    // The defaults describe a narrow thing that stands still and changes nothing when taken, so a
    // case spells out just the numbers it depends on.
    const auto thing = [](Kind k, float x, float z, float gain = 0, float half = 0.3f, float vx = 0) {
        AutoBot::Thing t;
        t.kind = k;
        t.x = x;
        t.z = z;
        t.halfWidth = half;
        t.gain = gain;
        t.vx = vx;
        return t;
    };
    // Times follow from the forward speed of 5 passed to ScoreLane below. The crossing car is 10
    // ahead, so the blob is there after 2 s, when the car has moved from -3 to -3 + 3 * 2 = 3: the
    // lane at 3 is the bad one, although the car starts in the other. The side-by-side gates have
    // half width 1 around -1 and 1, so their edges meet at 0 and a blob at 0 touches both.
    const LaneCase cases[] = {
        {"an enemy straight ahead: steer away", {thing(Kind::Hazard, 0, 6)}, 1.5f, 0},
        {"something edible to one side: steer to it", {thing(Kind::Edible, 1.5f, 6, 0.1f)}, 1.5f, 0},
        {"a plus gate beats a minus gate", {thing(Kind::Gate, -1.5f, 8, 0.5f), thing(Kind::Gate, 1.5f, 8, -0.5f)}, -1.5f, 1.5f},
        {"a minus gate beats an enemy", {thing(Kind::Gate, -1.5f, 8, -0.3f), thing(Kind::Hazard, 1.5f, 8)}, -1.5f, 1.5f},
        {"edible food behind an enemy is not worth it", {thing(Kind::Edible, 1.5f, 10, 0.2f), thing(Kind::Hazard, 1.5f, 8)}, 0, 1.5f},
        // At 5 units a second forward and 2 sideways, 3 units ahead is reached after 0.6 s: 1.2 units
        // aside at most, so steering to 2 cannot dodge an enemy at 0.5.
        {"an enemy too close to dodge across", {thing(Kind::Hazard, 0.5f, 3)}, -2.0f, 2.0f},
        // Two gates side by side, 2 wide each: between them the blob takes both, the bad one too.
        {"through the good gate alone, not both", {thing(Kind::Gate, -1, 8, 0.5f, 1), thing(Kind::Gate, 1, 8, -0.5f, 1)}, -1.5f, 0},
        {"a good gate is not worth the bad one beside it", {thing(Kind::Gate, -1, 8, 0.5f, 1), thing(Kind::Gate, 1, 8, -0.2f, 1)}, 3.0f, 0},
        // A car crossing from the left at 3 units a second is on the right when the blob gets there.
        {"a crossing car is met where it will be", {thing(Kind::Hazard, -3, 10, 0, 0.5f, 3)}, -3.0f, 3.0f},
    };
    // Both lanes are scored with the same arguments apart from the lane itself, so the order of
    // the scores is what is tested, not their size. The last argument, 20, is the look-ahead that
    // the distances 21 and 40 further down lie beyond.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float good = AutoBot::ScoreLane(c.better, 0, 0, 0.25f, 5, 2, c.ahead, 20);
        const float bad = AutoBot::ScoreLane(c.worse, 0, 0, 0.25f, 5, 2, c.ahead, 20);
        EXPECT_GT(good, bad);
    }
    // What lies beyond the look-ahead, or behind the blob, does not count.
    for (float z : {21.0f, 40.0f, -1.0f})
        EXPECT_EQ(AutoBot::ScoreLane(0, 0, 0, 0.25f, 5, 2, {thing(Kind::Hazard, 0, z)}, 20), 0.0f) << z;
}

// ---- The bot plays the test level ----

TEST(AutoBotPlays, WinsTheTestLevelWithEverySeedAndTheFiguresMatchTheGame) {
    for (uint64_t seed : {1u, 2u, 3u, 11u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Start values that no finished run gives: if the callback below does not get as far as
        // filling them in, the comparisons after the run fail instead of passing by chance.
        float sizeAtEnd = -1;
        int shieldsAtEnd = -1, subjectsLeft = -1, subjectsAtStart = 0;
        Runner::GameManager::StatusGame status{};
        {
            // Subjects the level starts with, from its document.
            std::ifstream in(fs::path(ASSETS) / "scenes/test_level.json");
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Counts occurrences in the raw text, so it depends on this exact spelling, with one
            // space after the colon. Stepping at by one after a match makes the next search start
            // past it.
            for (size_t at = 0; (at = text.find("\"tag\": \"Subject\"", at)) != std::string::npos; ++at) ++subjectsAtStart;
        }
        // The callback gets the engine while its world still exists, so the figures are copied out
        // into locals here and compared with the LevelRun afterwards.
        const LevelRun run = runnerapp::PlayLevel(ASSETS, "test_level", seed, 180, [&](eng::Engine& engine) {
            auto* gm = engine.world().FindObjectOfType<Runner::GameManager>();
            // Inside a lambda a failed ASSERT leaves just the lambda, and the test goes on below
            // with the start values.
            ASSERT_NE(gm, nullptr);
            status = gm->statusGame;
            sizeAtEnd = gm->pl_Main->sizePlayer;
            shieldsAtEnd = gm->pl_Main->pl_Ememy->Chance;
            subjectsLeft = 0;
            // A subject can still be found in the world while it is marked isDel, so the marked
            // ones are not counted as left.
            for (auto* s : engine.world().FindObjectsOfType<Runner::Subject>()) subjectsLeft += s->isDel ? 0 : 1;
        });
        EXPECT_TRUE(run.loadProblems.empty()) << (run.loadProblems.empty() ? "" : run.loadProblems.front());
        EXPECT_TRUE(run.finished);
        EXPECT_TRUE(run.won);
        EXPECT_EQ(status, Runner::GameManager::StatusGame::Win);
        EXPECT_EQ(run.finalSize, sizeAtEnd);
        EXPECT_GT(run.finalSize, run.startSize);
        EXPECT_GT(run.eaten, 0);
        // An upper bound, not an equality: with 10 subjects at the start and 4 left, up to 6 may
        // be reported as eaten.
        EXPECT_LE(run.eaten, subjectsAtStart - subjectsLeft) << "eaten subjects are gone from the level";
        // Chance counts down from 3, so 3 at the end means no shield was lost and 1 would mean two
        // were.
        EXPECT_EQ(run.shieldsLost, 3 - shieldsAtEnd);
        EXPECT_EQ(run.shieldsLost, 0) << "the level's one enemy is easy to steer round";
        EXPECT_GT(run.playSeconds, 1.0);
        EXPECT_LT(run.playSeconds, 180.0);
    }
}

TEST(AutoBotPlays, TheSameSeedPlaysTheSameRun) {
    const LevelRun a = runnerapp::PlayLevel(ASSETS, "test_level", 5, 180);
    const LevelRun b = runnerapp::PlayLevel(ASSETS, "test_level", 5, 180);
    // Exact equality, also for the size: any random draw or timing that does not come from the
    // seed soon shifts the frame count or the size.
    EXPECT_EQ(a.frames, b.frames);
    EXPECT_EQ(a.finalSize, b.finalSize);
    EXPECT_EQ(a.eaten, b.eaten);
}

// The game's integer draws (each person's look and idles) follow the seed as well.
TEST(AutoBotPlays, TheSameSeedGivesEveryPersonTheSameLook) {
    // Plays level_01 with a limit of 1, which is enough because the looks are read from the views
    // and not from how the run goes. The names are kept in the order the world returns the views,
    // so the comparisons below also need that order to repeat.
    auto looks = [](uint64_t seed) {
        std::vector<std::string> shown;
        runnerapp::PlayLevel(ASSETS, "level_01", seed, 1, [&](eng::Engine& engine) {
            for (auto* view : engine.world().FindObjectsOfType<Runner::SubjectPeople_view>())
                for (eng::Transform* child : view->transform().children())
                    if (child->gameObject().name().rfind("CH_", 0) == 0 && child->gameObject().activeSelf())
                        shown.push_back(child->gameObject().name());
        });
        return shown;
    };
    const std::vector<std::string> first = looks(4);
    // Guards the two comparisons below: empty lists would be equal for any seed, and with very few
    // people two seeds could give the same looks by chance.
    ASSERT_GE(first.size(), 5u);
    EXPECT_EQ(looks(4), first);
    EXPECT_NE(looks(5), first);
}

// The validator leaves the render system out after the first frame: play must not notice.
TEST(AutoBotPlays, RunsEndTheSameWithoutTheDrawState) {
    for (const char* scene : {"test_level", "level_01"}) {
        SCOPED_TRACE(scene);
        // The two calls differ just in the last argument, which says whether the draw state is
        // kept. The empty braces pass no callback for the end of the run.
        const LevelRun drawn = runnerapp::PlayLevel(ASSETS, scene, 2, 180, {}, true);
        const LevelRun bare = runnerapp::PlayLevel(ASSETS, scene, 2, 180, {}, false);
        // Without this, two runs that were both cut off at the limit could agree on everything
        // below and show little.
        EXPECT_TRUE(drawn.finished);
        EXPECT_EQ(drawn.frames, bare.frames);
        EXPECT_EQ(drawn.won, bare.won);
        EXPECT_EQ(drawn.finalSize, bare.finalSize);
        EXPECT_EQ(drawn.eaten, bare.eaten);
        EXPECT_EQ(drawn.shieldsLost, bare.shieldsLost);
    }
}

// ---- The validator's verdicts ----

// A copy of the test level with `edit` applied, saved under another name in the scratch assets.
void EditedLevel(const Scratch& s, const std::string& name, const std::function<void(json&)>& edit) {
    // Needs a Scratch made with copyAssets, since both the source and the edited copy lie in its
    // assets folder.
    json doc = json::parse(ReadText(s.assets() / "scenes/test_level.json"));
    edit(doc);
    WriteText(s.assets() / ("scenes/" + name + ".json"), doc.dump(1));
}

// Searches depth first in document order, so an object is found before its own children and the
// first of several equal names wins. The pointer leads into the list and is no longer valid once
// elements are added to or erased from the array that holds it. It is null when nothing matches,
// and the callers here dereference it at once, so the names they ask for must exist in the test
// level.
json* FindObject(json& list, const std::string& name) {
    for (auto& o : list) {
        if (o.value("name", "") == name) return &o;
        if (o.contains("children"))
            if (json* c = FindObject(o["children"], name)) return c;
    }
    return nullptr;
}

// The bot's look follows the level as it changes: enemies copied in front of the blob during the
// run, each on the line the blob holds at that moment, are steered round like the level's own. The
// level is the test level with nothing else to steer for (no subjects, gate or ramps), and its own
// enemy is moved past the finish to serve as the original.
TEST(AutoBotPlays, SteersRoundEnemiesThatAppearDuringTheRun) {
    Scratch s(true);
    EditedLevel(s, "bare_level", [](json& doc) {
        json& game = *FindObject(doc["objects"], "Game");
        json& track = *FindObject(doc["objects"], "Track");
        FindObject(game["children"], "Subjects")->erase("children");
        // Erasing moves the children that remain, so the enemy is looked up after this loop; a
        // pointer taken before it could end up on another object.
        for (json* list : {&game["children"], &track["children"]})
            list->erase(std::remove_if(list->begin(), list->end(),
                                       [](const json& o) {
                                           // Gate and Deck must match exactly, while any name that
                                           // begins with Ramp is taken out.
                                           const std::string n = o.value("name", "");
                                           return n == "Gate" || n.rfind("Ramp", 0) == 0 || n == "Deck";
                                       }),
                        list->end());
        (*FindObject(game["children"], "Enemy"))["pos"] = {0, 0, 200};
    });
    RegisterAllComponents();
    eng::EngineOptions options;
    options.seed = 3;
    options.dataDir = s.root / "data";
    // EditedLevel wrote bare_level into the scratch copy, so the engine has to read its assets
    // from there.
    options.assetsDir = s.assets();
    // Physics and rendering are built on the engine and so are declared after it; they are then
    // also destroyed before it.
    eng::Engine engine(options);
    eng::PhysicsWorld physics(engine);
    eng::RenderSystem render(engine);
    const std::string file = eng::Assets::SceneFile("bare_level");
    std::string error;
    ASSERT_TRUE(engine.LoadSceneDocument(engine.assets().ReadJson(file), file, "bare_level", &error)) << error;
    eng::HeadlessDriver driver(engine);
    AutoBot bot({3, false});
    // The bot reads the world and writes its steering into the engine's input before the tick, so
    // that same tick already acts on it.
    driver.beforeTick = [&](int64_t, float& dt) { bot.Feed(engine.world(), engine.input(), dt); };
    driver.Step();
    auto* gm = engine.world().FindObjectOfType<Runner::GameManager>();
    ASSERT_TRUE(gm && gm->pl_Main && gm->pl_Main->pl_Ememy);
    // Looked up before the first drop, while the level's own enemy, now at z 200, is the one to be
    // found. Once copies exist, a search by tag could return one of them.
    const eng::Ref<eng::GameObject> original = engine.world().FindWithTag("Enemy");
    ASSERT_TRUE(original);
    const int shields = gm->pl_Main->pl_Ememy->Chance;

    struct Dropped {
        eng::Ref<eng::GameObject> enemy;
        float x = 0, z = 0;
        float blobXThere = 0;
        bool passed = false;
    };
    std::vector<Dropped> dropped;
    // Drops come as the blob reaches z 8, 26, 44 and 62; the next value, 80, is past the limit of
    // 70. That makes the four drops expected after the run. Each copy is placed 20 ahead, so at 26
    // the second appears while the first, near 28, is still in front and the bot has two to deal
    // with.
    float nextAt = 8; // the blob's z at the next drop
    driver.onFrame = [&](int64_t) {
        const eng::Vector3 blob = gm->pl_Main->transform().position();
        for (auto& d : dropped)
            if (!d.passed && blob.z >= d.z) {
                // Set in the first frame in which the blob has reached the enemy's z, so
                // blobXThere is its position while passing and later steering does not overwrite
                // it.
                d.passed = true;
                d.blobXThere = blob.x;
            }
        // Stands after the loop above, so passing is still noted when no further drop is due or
        // the game has ended.
        if (gm->statusGame != Runner::GameManager::StatusGame::Game || blob.z < nextAt || nextAt > 70) return;
        nextAt += 18;
        // The copy gets the original's parent and, below, its height, so that only x and z differ
        // from the level's own enemy.
        eng::GameObject* copy = engine.Instantiate(*original, original->transform().parent());
        // On failure this leaves the callback alone. nextAt has already moved on, so the drop is
        // missing and the count after the run fails.
        ASSERT_NE(copy, nullptr);
        const eng::Vector3 at{blob.x, original->transform().position().y, blob.z + 20};
        copy->transform().SetPosition(at);
        dropped.push_back({copy, at.x, at.z});
    };
    // Stopping on a loss as well as a win ends a failed run at once instead of letting it go on to
    // the limit of 180 * 60 = 10800.
    driver.RunUntil([&] { return gm->statusGame == Runner::GameManager::StatusGame::Win ||
                                gm->statusGame == Runner::GameManager::StatusGame::Lost; },
                    180 * 60);
    EXPECT_EQ(gm->statusGame, Runner::GameManager::StatusGame::Win);
    ASSERT_EQ(dropped.size(), 4u);
    for (const auto& d : dropped) {
        SCOPED_TRACE("enemy dropped at z " + std::to_string(d.z));
        EXPECT_TRUE(d.passed);
        // A blob that did not react would pass at a distance near 0. The absolute value accepts
        // steering to either side.
        EXPECT_GT(std::abs(d.blobXThere - d.x), 0.75f) << "the blob passed it on its own line";
    }
    // The win alone does not show that the enemies were avoided, because a run can go on after
    // losing a shield.
    EXPECT_EQ(gm->pl_Main->pl_Ememy->Chance, shields) << "a shield was lost to a dropped enemy";
}

TEST(Validator, SaysWhichLevelCannotBeWonOrLoadsWithWarnings) {
    Scratch s(true);
    // A wall of enemies across the whole track, four deep: no way past with three shields.
    EditedLevel(s, "walled", [](json& doc) {
        json& game = (*FindObject(doc["objects"], "Game"))["children"];
        // The walls stand at z 20, 21.2, 22.4 and 23.6. Each is 12 wide and 0.4 deep, which leaves
        // gaps of 0.8 between them, so the blob meets them one after another and there is one more
        // wall than it has shields.
        for (int i = 0; i < 4; ++i)
            game.push_back(json{{"name", "Wall" + std::to_string(i)},
                                {"tag", "Enemy"},
                                {"pos", {0, 0, 20 + 1.2 * i}},
                                {"components", json::array({json{{"type", "BoxCollider"},
                                                                 {"isTrigger", true},
                                                                 {"center", {0, 0.5, 0}},
                                                                 {"size", {12, 1, 0.4}}}})}});
    });
    // A hint with an easing that does not exist: the level plays, but its load logs a warning.
    EditedLevel(s, "warned", [](json& doc) {
        doc["objects"].push_back(json{{"name", "BadHint"},
                                      {"components", json::array({json{{"type", "RectTransform"}},
                                                                  json{{"type", "UI_hintLoop"}, {"ease", "NoSuchEase"}}})}});
    });
    struct Case {
        const char* scene;
        int exit;
        const char* says;
    };
    // The unedited level is the control: it shows that copying the assets causes neither a loss
    // nor a warning. The other two both end with exit code 1, so it is the text that tells a level
    // that cannot be won from one that loads with warnings.
    const Case cases[] = {
        {"test_level", 0, "every level can be won and loads cleanly"},
        {"walled", 1, "NEVER WON"},
        {"warned", 1, "no easing named 'NoSuchEase'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        const Result r = RunRunner("--validate-levels --seeds 2 --scene " + std::string(c.scene) + " --assets '" +
                                   s.assets().string() + "'");
        EXPECT_EQ(r.exit, c.exit) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        // One progress line per run, then the table.
        EXPECT_NE(r.output.find(std::string("validate: ") + c.scene), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("win %"), std::string::npos) << r.output;
    }
}

// ---- Recorded runs ----

TEST(Record, ABotRunReplaysToTheSameEnd) {
    Scratch s;
    const fs::path file = s.root / "bot.rec";
    const Result rec = RunRunner("--headless --autoplay --scene test_level --seed 4 --record '" + file.string() + "' " + s.Data());
    ASSERT_EQ(rec.exit, 0) << rec.output;
    std::string error;
    const auto parsed = Recording::Parse(ReadText(file), &error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->seed, 4u);
    // Parse refuses a record without an end line, so end is set whenever parsing succeeded and can
    // be read here unchecked.
    EXPECT_EQ(parsed->end->status, "Win");
    EXPECT_FALSE(parsed->events.empty());
    EXPECT_TRUE(parsed->files.count("scenes/test_level.json"));
    EXPECT_TRUE(parsed->files.count("templates/player/blob.json")) << "the templates the level uses count too";

    // Neither seed nor scene is given: the replay has to take both from the recording.
    const Result play = RunRunner("--headless --replay '" + file.string() + "'");
    EXPECT_EQ(play.exit, 0) << play.output;
    EXPECT_NE(play.output.find("replay matches"), std::string::npos) << play.output;

    // The same input on another frame, or another end: the replay says it differs.
    struct Tamper {
        const char* name;
        std::function<void(Recording&)> change;
    };
    // These changes are meant to leave a well-formed record, so the replay runs to its end and
    // fails in the comparison. The first alters just the noted result; the other two alter the
    // input and leave the noted result as it was.
    const Tamper tampers[] = {
        {"another size at the end", [](Recording& r) { r.end->size = "9.5"; }},
        {"the first press a frame later", [](Recording& r) { ++r.events.front().first; }},
        {"a drag step left out", [](Recording& r) {
             for (auto it = r.events.begin(); it != r.events.end(); ++it)
                 if (it->second.kind == eng::InputEvent::Kind::MouseMove) {
                     // Erasing invalidates the iterator, so the function returns at once, with the
                     // first mouse move left out and the rest kept.
                     r.events.erase(it);
                     return;
                 }
         }},
    };
    for (const auto& t : tampers) {
        SCOPED_TRACE(t.name);
        // A fresh copy for each case, so the changes do not add up.
        Recording r = *parsed;
        t.change(r);
        const fs::path other = s.root / "tampered.rec";
        WriteText(other, r.Write());
        const Result bad = RunRunner("--headless --replay '" + other.string() + "'");
        EXPECT_EQ(bad.exit, 1) << bad.output;
        EXPECT_NE(bad.output.find("replay differs"), std::string::npos) << bad.output;
    }
}

// A run steered by a scripted drag, with uneven frame times as a window has, recorded in-process.
TEST(Record, AScriptedDragWithUnevenFramesReplaysToTheSameEnd) {
    Scratch s;
    const fs::path file = s.root / "drag.rec";
    // Declared outside the block because the engine inside it is gone before the runner replays
    // the file.
    float xAtEnd = 0;
    {
        RegisterAllComponents();
        eng::EngineOptions eo;
        eo.dataDir = s.root / "data";
        eo.seed = 9;
        // As the runner starts it: the build list that holds the scene.
        eo.buildList = Runner::BuildListFor(ASSETS, "test_level");
        eng::Engine engine(eo);
        eng::PhysicsWorld physics(engine);
        eng::RenderSystem render(engine);
        ASSERT_TRUE(engine.LoadScene("test_level"));
        // The seed and scene must be the ones the engine was started with: the recorder writes
        // what it is told, and the replay starts from what is written.
        runnerapp::Recorder recorder(engine, 9, "test_level");
        eng::HeadlessDriver driver(engine);
        // Tap, then a slow drag right and back left while the blob runs.
        driver.script().Press(10, {540, 600}).Release(12, {540, 600});
        // The first drag goes 360 to the right and the second 600 to the left, so the blob should
        // end left of the middle, as the check on xAtEnd expects.
        driver.script().Drag(30, 150, {540, 600}, {900, 620});
        driver.script().Drag(200, 320, {900, 600}, {300, 580});
        driver.beforeTick = [&](int64_t frame, float& dt) {
            // Three different values in turn, so no frame lasts as long as the one before it and
            // the recorder cannot merge neighbouring frames. The time is set before AddFrame, so
            // the recorder notes the value the tick will use.
            dt = frame % 3 == 0 ? 0.021f : frame % 3 == 1 ? 0.0125f : 0.0166f;
            recorder.AddFrame(frame, dt);
        };
        driver.RunFrames(700);
        const Recording rec = recorder.Finish();
        EXPECT_GE(rec.frameTimes.size(), 600u) << "every change of frame time is kept";
        // The tap gives a press and a release. A drag gives one event for each frame from its
        // first to its last, both included: 150 - 30 + 1 = 121, and the same for 200 to 320.
        // Together that is 2 + 242 = 244.
        EXPECT_EQ(rec.events.size(), 2u + 2 * 121) << "each press, move and release of the script";
        WriteText(file, rec.Write());
        xAtEnd = engine.world().FindObjectOfType<Runner::GameManager>()->pl_Main->transform().position().x;
    }
    EXPECT_LT(xAtEnd, -0.3f) << "the drags steered the blob, further left than right";
    const Result play = RunRunner("--headless --replay '" + file.string() + "'");
    EXPECT_EQ(play.exit, 0) << play.output;
    EXPECT_NE(play.output.find("replay matches"), std::string::npos) << play.output;
}

TEST(Record, AReplayOfAChangedLevelSaysSoBeforePlaying) {
    Scratch s(true);
    const fs::path file = s.root / "run.rec";
    const std::string assets = " --assets '" + s.assets().string() + "'";
    ASSERT_EQ(RunRunner("--headless --autoplay --scene test_level --record '" + file.string() + "' " + s.Data() + assets).exit, 0);
    // The control: with untouched files the recording plays back, so the refusals below come from
    // the edit alone.
    ASSERT_EQ(RunRunner("--headless --replay '" + file.string() + "'" + assets).exit, 0);
    struct Change {
        const char* file;
        const char* find;
        const char* replace;
    };
    const Change changes[] = {
        {"scenes/test_level.json", "\"pos\": [0.6, 0, 82]", "\"pos\": [0.6, 0, 83]"},
        {"templates/player/blob.json", "\"scale\": 0.25", "\"scale\": 0.26"},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.file);
        const fs::path f = s.assets() / c.file;
        const std::string before = ReadText(f);
        std::string after = before;
        const auto at = after.find(c.find);
        // Without this check, an edit whose text no longer occurs in the file would change
        // nothing, and the failure would seem to lie in the replay.
        ASSERT_NE(at, std::string::npos) << "the edit's text is in " << c.file;
        after.replace(at, std::string(c.find).size(), c.replace);
        WriteText(f, after);
        const Result r = RunRunner("--headless --replay '" + file.string() + "'" + assets);
        EXPECT_EQ(r.exit, 1) << r.output;
        EXPECT_NE(r.output.find("the level files changed since the recording (" + std::string(c.file) + ")"),
                  std::string::npos)
            << r.output;
        // A changed level and a run that ends differently both exit with 1. The missing text shows
        // that the replay was stopped by the file check and not by the comparison at the end.
        EXPECT_EQ(r.output.find("replay differs"), std::string::npos) << "it does not play";
        // Puts the file back, so that the next case has a single changed file and the message can
        // name just that one.
        WriteText(f, before);
    }
}

TEST(Record, MalformedFilesAreRefusedWithTheLineAndWhy) {
    const std::string good = "runner-record 1\nseed 3\nscene test_level\nscreen 1080 1920\ndt 1 0.0166666675\n"
                             "button 5 0 1 540 576\nend 10 test_level Game 0.5 0 1\n";
    // Proves the base text valid, so the cases built from it fail because of what they cut off or
    // add. It also shows that the error pointer may be null.
    ASSERT_TRUE(Recording::Parse(good, nullptr));
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    // Most cases have no end line either, yet expect the message for an earlier line: the first
    // bad line is reported before the missing end. The binary case gives its length, 10, because
    // the text would otherwise stop at the first zero byte, after 7 characters. Its literal is
    // split after \x7f because the E that follows is a hex digit and would be read as part of the
    // escape.
    const Case cases[] = {
        {"empty", "", "the file is empty"},
        {"another kind of file", "{\"scenes\": []}\n", "line 1: not a runner record"},
        {"a later version", "runner-record 2\n", "version 2 is not supported"},
        {"a seed that is not a number", "runner-record 1\nseed abc\n", "line 2: expected 'seed N'"},
        {"an unknown line", "runner-record 1\nwobble 3\n", "line 2: unknown line 'wobble'"},
        {"a frame of zero", "runner-record 1\ndt 1 0.01\nmove 0 1 2\n", "line 3: bad frame number '0'"},
        {"a position that is not finite", "runner-record 1\ndt 1 0.01\nmove 3 nan 2\n", "bad position"},
        {"too few numbers", "runner-record 1\ndt 1 0.01\nbutton 3 0 1 5\n", "expected 5 numbers after 'button'"},
        {"a button out of range", "runner-record 1\ndt 1 0.01\nbutton 3 7 1 5 5\n", "bad button"},
        {"a key out of range", "runner-record 1\ndt 1 0.01\nkey 3 9999 1\n", "bad key"},
        {"events out of order", "runner-record 1\ndt 1 0.01\nmove 5 1 1\nmove 4 1 1\n", "line 4: events must be in frame order"},
        {"a negative frame time", "runner-record 1\ndt 1 -0.5\n", "expected 'dt FRAME SECONDS'"},
        {"no end line (cut short)", good.substr(0, good.find("end ")), "no end line"},
        {"something after the end", good + "move 11 1 1\n", "nothing may follow the end line"},
        {"no frame time", "runner-record 1\nend 10 x Game 0.5 - -\n", "no frame time for frame 1"},
        {"a file path that leaves the assets", "runner-record 1\nbuild ../../etc/passwd\n", "expected 'build FILE'"},
        {"binary garbage", std::string("\x7f" "ELF\x02\x01\x01\0\0\0", 10), "not a runner record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_FALSE(Recording::Parse(c.text, &error));
        // Searches for a part of the message, so a case names the line number just where it
        // matters to it.
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // The runner itself says which file and why, and ends non-zero.
    Scratch s;
    const fs::path bad = s.root / "bad.rec";
    WriteText(bad, "runner-record 1\nseed 1\nmove x\n");
    const Result r = RunRunner("--headless --replay '" + bad.string() + "'");
    EXPECT_EQ(r.exit, 1);
    EXPECT_NE(r.output.find("is not a usable record: line 3: expected 3 numbers after 'move'"), std::string::npos) << r.output;
    // Nothing writes none.rec in this fresh folder, so the path is missing. The runner must report
    // that as unreadable and not as a malformed record.
    const Result missing = RunRunner("--headless --replay '" + (s.root / "none.rec").string() + "'");
    EXPECT_EQ(missing.exit, 1);
    EXPECT_NE(missing.output.find("cannot read"), std::string::npos) << missing.output;
}

} // namespace
