/*
 * Saves a played run as text and plays it again to see whether it ends the same way. A Recorder
 * listens to the engine's input, is told frame times through AddFrame, and in Finish adds the end
 * state and the hashes of the level files; Write and Parse turn the result into text and back.
 * Replay refuses a record whose files have changed, seeds a temporary save folder, feeds times and
 * events frame by frame, and compares its own EndState with the recorded one. Both sides count
 * frames from 1 and file an event under the frame about to run.
 */
#include "apps/runner/Record.h"

#include "apps/common/AppRun.h"
#include "apps/runner/Modules.h"
#include "framework/core/Rand.h"
#include "framework/data/DataMainManager.h"
#include "game/flow/GameManager.h"
#include "game/player/PL_Main.h"
#include "platform/app/Engine.h"
#include "platform/app/Headless.h"
#include "platform/app/WindowDriver.h"
#include "platform/io/Fields.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/RenderSystem.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace runnerapp {
namespace fs = std::filesystem;

namespace {

// Nine significant digits bring a float back from text unchanged, so replayed times and positions
// equal the recorded ones, and end states can be compared as text. 0.1f becomes 0.100000001.
std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// The whole word must be the number: '12x' stops early and is refused, as are an empty word, a
// leading plus and a value beyond 64 bits.
bool ToInt(const std::string& s, int64_t& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}

// For an unsigned type from_chars takes no minus sign, so '-1' is refused instead of wrapping to a
// huge seed.
bool ToUint(const std::string& s, uint64_t& v) {
    const char* end = s.data() + s.size();
    auto r = std::from_chars(s.data(), end, v);
    return r.ec == std::errc() && r.ptr == end;
}

bool ToFloat(const std::string& s, float& v) {
    // On an empty string strtof uses nothing and leaves end at the start, which is also the
    // string's end, so the test below would accept it.
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtof(s.c_str(), &end);
    // isfinite turns away 'inf' and 'nan', which strtof reads happily, and '1e99', which overflows
    // to infinity.
    return end == s.c_str() + s.size() && std::isfinite(v);
}

// These words are written to the end line and compared on replay, so renaming one makes existing
// records differ.
const char* StatusName(Runner::GameManager::StatusGame s) {
    switch (s) {
    case Runner::GameManager::StatusGame::beginScena: return "beginScena";
    case Runner::GameManager::StatusGame::Game: return "Game";
    case Runner::GameManager::StatusGame::Win: return "Win";
    case Runner::GameManager::StatusGame::Lost: return "Lost";
    }
    return "none";
}

// SeedData finds a key again by comparing names with this function, so names must be distinct. A
// key without a case here would get an empty name and leave its data line a word short for Parse.
const char* KeyName(Groundwork::DataMainPeremen k) {
    switch (k) {
    case Groundwork::DataMainPeremen::nLevel: return "nLevel";
    case Groundwork::DataMainPeremen::countCoin: return "countCoin";
    case Groundwork::DataMainPeremen::speed: return "speed";
    case Groundwork::DataMainPeremen::difficulty: return "difficulty";
    }
    return "";
}

// Gathers the string under each "template" key at any depth. The value is searched as well, so a
// "template" that holds an object still yields the names inside it; the set drops repeats.
void CollectTemplates(const nlohmann::json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (it.key() == "template" && it.value().is_string()) out.insert(it.value().get<std::string>());
            CollectTemplates(it.value(), out);
        }
    } else if (j.is_array()) {
        for (const auto& e : j) CollectTemplates(e, out);
    }
}

} // namespace

// Keeps to the order Parse insists on: the format line first, the end line last. Values are
// separated by blanks and read back by position.
std::string Recording::Write() const {
    std::ostringstream o;
    o << "runner-record 1\n";
    o << "seed " << seed << "\n";
    o << "scene " << scene << "\n";
    o << "build " << buildList << "\n";
    o << "screen " << screenWidth << " " << screenHeight << "\n";
    for (const auto& [key, v] : data) o << "data " << key << " " << v.first << " " << v.second << "\n";
    for (const auto& [path, hash] : files) o << "file " << path << " " << hash << "\n";
    size_t t = 0;
    // Frame times and events interleaved by frame, so the file reads in play order.
    for (const auto& [frame, e] : events) {
        // A time goes out before the events of its own frame. Changes at frames 1 and 40 with
        // events at 10 and 40 give dt 1, event 10, dt 40, event 40.
        while (t < frameTimes.size() && frameTimes[t].first <= frame) {
            o << "dt " << frameTimes[t].first << " " << Num(frameTimes[t].second) << "\n";
            ++t;
        }
        const std::string at = Num(e.pos.x) + " " + Num(e.pos.y);
        switch (e.kind) {
        case eng::InputEvent::Kind::MouseMove: o << "move " << frame << " " << at << "\n"; break;
        case eng::InputEvent::Kind::MouseButton:
            o << "button " << frame << " " << e.code << " " << e.state << " " << at << "\n";
            break;
        case eng::InputEvent::Kind::Touch:
            o << "touch " << frame << " " << e.code << " " << e.state << " " << at << "\n";
            break;
        case eng::InputEvent::Kind::Key: o << "key " << frame << " " << e.code << " " << e.state << "\n"; break;
        }
    }
    // Time changes after the last event still shape the rest of the run.
    for (; t < frameTimes.size(); ++t) o << "dt " << frameTimes[t].first << " " << Num(frameTimes[t].second) << "\n";
    if (end)
        o << "end " << end->frame << " " << end->scene << " " << end->status << " " << end->size << " " << end->x << " "
          << end->z << "\n";
    return o.str();
}

// Stops at the first bad line and returns nothing, never a partly filled record. Unknown keywords
// are errors too, so a new kind of line needs a branch here as well as in Write.
std::optional<Recording> Recording::Parse(const std::string& text, std::string* error) {
    Recording r;
    std::istringstream in(text);
    std::string line;
    // Counts blank and comment lines too, so the number in a message is the one a text editor
    // shows.
    int n = 0;
    bool header = false;
    // Follows input events only. The dt lines are checked against their own list, so the two kinds
    // may be mixed in the file as long as each goes forward.
    int64_t lastFrame = 0;
    auto fail = [&](const std::string& why) -> std::optional<Recording> {
        if (error) *error = "line " + std::to_string(n) + ": " + why;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++n;
        // getline leaves the carriage return of a file with Windows line ends, which would spoil
        // the blank-line test.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const auto w = Words(line);
        if (!header) {
            if (w.size() != 2 || w[0] != "runner-record") return fail("not a runner record (it must start with 'runner-record 1')");
            if (w[1] != "1") return fail("record format version " + w[1] + " is not supported (only 1)");
            header = true;
            continue;
        }
        if (r.end) return fail("nothing may follow the end line");
        const std::string& k = w[0];
        // Reads w[i] unchecked, so each caller tests the word count first.
        auto frameAt = [&](size_t i, int64_t& f) {
            if (!ToInt(w[i], f) || f < 1) return false;
            return true;
        };
        if (k == "seed") {
            if (w.size() != 2 || !ToUint(w[1], r.seed)) return fail("expected 'seed N'");
        } else if (k == "scene") {
            if (w.size() != 2) return fail("expected 'scene NAME'");
            r.scene = w[1];
        } else if (k == "build") {
            if (w.size() != 2 || !eng::IsSafeAssetName(w[1])) return fail("expected 'build FILE'");
            r.buildList = w[1];
        } else if (k == "screen") {
            int64_t a = 0, b = 0;
            if (w.size() != 3 || !ToInt(w[1], a) || !ToInt(w[2], b) || a < 1 || b < 1 || a > 16384 || b > 16384)
                return fail("expected 'screen WIDTH HEIGHT'");
            r.screenWidth = static_cast<int>(a);
            r.screenHeight = static_cast<int>(b);
        } else if (k == "data") {
            if (w.size() != 4 || (w[2] != "int" && w[2] != "bool" && w[2] != "float"))
                return fail("expected 'data KEY int|bool|float VALUE'");
            // The type word is checked here, the value itself only in SeedData, where it is
            // converted.
            r.data.push_back({w[1], {w[2], w[3]}});
        } else if (k == "file") {
            if (w.size() != 3 || w[2].size() != 16) return fail("expected 'file PATH HASH'");
            r.files[w[1]] = w[2];
        } else if (k == "dt") {
            int64_t f = 0;
            float dt = 0;
            if (w.size() != 3 || !frameAt(1, f) || !ToFloat(w[2], dt) || dt < 0)
                return fail("expected 'dt FRAME SECONDS'");
            // Strictly forward: FrameTime stops at the first entry beyond the frame it wants, and
            // two times for one frame would have no clear winner.
            if (!r.frameTimes.empty() && f <= r.frameTimes.back().first) return fail("dt lines must go forward");
            r.frameTimes.push_back({f, dt});
        } else if (k == "move" || k == "button" || k == "touch" || k == "key") {
            // Counts include the keyword: 'move F X Y' and 'key F CODE STATE' have 4 words, button
            // and touch have code, state and position and so 6.
            const size_t want = k == "move" ? 4 : k == "key" ? 4 : 6;
            if (w.size() != want) return fail("expected " + std::to_string(want - 1) + " numbers after '" + k + "'");
            int64_t f = 0;
            if (!frameAt(1, f)) return fail("bad frame number '" + w[1] + "'");
            // Several events may share a frame, but none may go back, because Replay walks the
            // list once with a single index.
            if (f < lastFrame) return fail("events must be in frame order");
            lastFrame = f;
            eng::InputEvent e;
            int64_t code = 0, state = 0;
            size_t posAt = 2;
            if (k == "move") {
                e.kind = eng::InputEvent::Kind::MouseMove;
            } else {
                if (!ToInt(w[2], code) || !ToInt(w[3], state)) return fail("bad number in '" + k + "'");
                // The range tests below look at the 64-bit code and state, not these narrowed
                // copies, so 4294967296 is refused although it would narrow to 0.
                e.code = static_cast<int>(code);
                e.state = static_cast<int>(state);
                // Button and touch carry their position after code and state, at words 4 and 5; a
                // move has it at 2 and 3.
                posAt = 4;
                if (k == "button") {
                    e.kind = eng::InputEvent::Kind::MouseButton;
                    if (code < 0 || code >= eng::Input::kMouseButtons || (state != 0 && state != 1))
                        return fail("bad button or state");
                } else if (k == "touch") {
                    e.kind = eng::InputEvent::Kind::Touch;
                    if (code < 0 || code > 1000 || state < 0 || state > 4) return fail("bad finger or phase");
                } else {
                    e.kind = eng::InputEvent::Kind::Key;
                    if (code < 1 || code >= static_cast<int64_t>(eng::KeyCode::Count) || (state != 0 && state != 1))
                        return fail("bad key or state");
                }
            }
            if (k != "key" && (!ToFloat(w[posAt], e.pos.x) || !ToFloat(w[posAt + 1], e.pos.y)))
                return fail("bad position in '" + k + "'");
            r.events.push_back({f, e});
        } else if (k == "end") {
            RecordEnd end;
            if (w.size() != 7 || !frameAt(1, end.frame)) return fail("expected 'end FRAME SCENE STATUS SIZE X Z'");
            // Kept as text and not converted, since these values are only compared and printed.
            end.scene = w[2];
            end.status = w[3];
            end.size = w[4];
            end.x = w[5];
            end.z = w[6];
            if (end.frame < lastFrame) return fail("the end comes before the last event");
            r.end = end;
        } else {
            return fail("unknown line '" + k + "'");
        }
    }
    if (!header) {
        n = 1;
        return fail("the file is empty: not a runner record");
    }
    if (!r.end) return fail("the record has no end line (was the recording cut short?)");
    // With an entry for frame 1, FrameTime has a recorded value for every frame of the run.
    if (r.frameTimes.empty() || r.frameTimes.front().first != 1) return fail("the record has no frame time for frame 1");
    return r;
}

// The list holds changes only, and a time lasts until the next entry. With 0.016 from frame 1 and
// 0.02 from frame 40, frame 39 gets 0.016 and frame 40 gets 0.02. An empty list gives 1/60 s.
float Recording::FrameTime(int64_t frame) const {
    float dt = frameTimes.empty() ? 1.0f / 60.0f : frameTimes.front().second;
    for (const auto& [f, t] : frameTimes) {
        if (f > frame) break;
        dt = t;
    }
    return dt;
}

// A 64-bit FNV-1a hash of the file's raw bytes, so a change of line ends counts as a change. An
// unreadable file gives an empty string, which cannot equal the 16 characters Parse demands; a
// file deleted since the recording therefore shows up as changed.
std::string HashFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    uint64_t h = 0xcbf29ce484222325ull;
    char buf[8192];
    while (in) {
        // The last read usually falls short and fails, but gcount still tells how much arrived:
        // 10000 bytes come as 8192 and then 1808.
        in.read(buf, sizeof buf);
        for (std::streamsize i = 0; i < in.gcount(); ++i) {
            // Without the cast a byte from 0x80 up could be sign-extended and flip the upper bits
            // of the hash, depending on the platform's char.
            h ^= static_cast<unsigned char>(buf[i]);
            h *= 0x100000001b3ull;
        }
    }
    char out[17];
    // Leading zeros keep the text at 16 characters, the length Parse checks; the buffer has one
    // more for the terminator.
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// Follows a scene to the templates it names, and those to the templates they name, and returns
// paths relative to the assets folder. A file that cannot be opened is left out.
std::vector<std::string> LevelFiles(const fs::path& assets, const std::string& sceneName) {
    std::vector<std::string> files;
    std::set<std::string> seen;
    std::vector<std::string> todo{"scenes/" + sceneName + ".json"};
    while (!todo.empty()) {
        const std::string rel = todo.back();
        todo.pop_back();
        // A file is visited once, which also ends the walk when templates name each other in a
        // circle.
        if (!seen.insert(rel).second) continue;
        std::ifstream in(assets / rel);
        if (!in) continue;
        files.push_back(rel);
        std::set<std::string> templates;
        try {
            CollectTemplates(nlohmann::json::parse(in), templates);
        } catch (const std::exception&) {
            continue; // hashed as it is; the load says what is wrong
        }
        for (const auto& t : templates)
            if (eng::IsSafeAssetName(t)) todo.push_back("templates/" + t + ".json");
    }
    return files;
}

// Recorder and Replay both describe their ending with this function, so the two can be compared
// directly. Without a GameManager, or without its player, the fields concerned keep their initial
// values.
RecordEnd EndState(eng::Engine& engine) {
    RecordEnd e;
    e.frame = engine.world().time().frameCount;
    e.scene = engine.world().activeScene().name();
    // An empty name would leave the end line a word short, and Parse wants exactly seven.
    if (e.scene.empty()) e.scene = "-";
    if (auto* gm = engine.world().FindObjectOfType<Runner::GameManager>()) {
        e.status = StatusName(gm->statusGame);
        if (const auto* p = gm->pl_Main.get()) {
            e.size = Num(p->sizePlayer);
            e.x = Num(p->transform().position().x);
            e.z = Num(p->transform().position().z);
        }
    }
    return e;
}

// Must be made before play starts: it reads the save folder for the values the run begins with,
// and input is recorded only from here on. The input handler holds this object's address, so the
// recorder must stay where it is while recording.
Recorder::Recorder(eng::Engine& engine, uint64_t seed, std::string scene) : engine_(engine) {
    rec_.seed = seed;
    // '-' keeps the scene line at two words; Replay turns it back into an empty name, which loads
    // the first scene of the build list.
    rec_.scene = scene.empty() ? "-" : scene;
    rec_.buildList = engine.options().buildList;
    rec_.screenWidth = eng::Screen::width();
    rec_.screenHeight = eng::Screen::height();
    Groundwork::DataMainManager store(engine.persistentDataPath().string());
    store.Load();
    for (const auto& [key, sablon] : Groundwork::DataMain::dictionary()) {
        const auto v = store.GetDataMain(key);
        // A key with no value is left out of the record, so SeedData does not set it either.
        if (!v) continue;
        // A variant holds one type at a time, so at most one of these three tests adds an entry.
        // The type word tells SeedData which type to restore.
        if (const auto* i = std::get_if<int32_t>(&*v)) rec_.data.push_back({KeyName(key), {"int", std::to_string(*i)}});
        if (const auto* b = std::get_if<bool>(&*v)) rec_.data.push_back({KeyName(key), {"bool", *b ? "1" : "0"}});
        if (const auto* f = std::get_if<float>(&*v)) rec_.data.push_back({KeyName(key), {"float", Num(*f)}});
    }
    engine_.input().onEvent = [this](const eng::InputEvent& e) {
        // Filed under the coming frame: with frameCount at 0 an event belongs to frame 1, and
        // Replay feeds it before that frame's tick.
        if (!finished_) rec_.events.push_back({engine_.world().time().frameCount + 1, e});
    };
    // The level files of every scene that runs; the hook outlives the recorder harmlessly.
    engine_.AddRenderHook([scenes = scenes_, e = &engine_]() {
        // Adds a name when the scene changes, not on every call. A scene visited twice may be
        // listed twice, which does no harm because the hashes are keyed by path.
        if (scenes->empty() || scenes->back() != e->world().activeScene().name())
            scenes->push_back(e->world().activeScene().name());
    });
}

Recorder::~Recorder() {
    // The handler points at this object and must not outlive it. After Finish it is already gone,
    // and a handler someone set since then is left alone.
    if (!finished_) engine_.input().onEvent = nullptr;
}

// Expects frames in rising order starting with 1, since Parse refuses a record without a time for
// frame 1.
void Recorder::AddFrame(int64_t frame, float frameTime) {
    if (finished_) return;
    if (rec_.frameTimes.empty()) {
        // The window sets the screen's size when it opens, after the recorder was made.
        rec_.screenWidth = eng::Screen::width();
        rec_.screenHeight = eng::Screen::height();
    }
    // Compared exactly, so the smallest difference is kept. Times 0.016, 0.016, 0.02 for frames 1
    // to 3 leave entries for frames 1 and 3.
    if (rec_.frameTimes.empty() || rec_.frameTimes.back().second != frameTime) rec_.frameTimes.push_back({frame, frameTime});
}

// Call it while the engine still holds the final state. The first call closes the record; later
// calls return the same one.
Recording Recorder::Finish() {
    if (!finished_) {
        finished_ = true;
        engine_.input().onEvent = nullptr;
        rec_.end = EndState(engine_);
        // Covers a scene the render hook has not seen yet, such as one loaded after the last call.
        scenes_->push_back(engine_.world().activeScene().name());
        const fs::path assets = engine_.assetsRoot();
        // Which level a start without a scene name loads depends on the build list too.
        if (eng::IsSafeAssetName(rec_.buildList)) rec_.files[rec_.buildList] = HashFile(assets / rec_.buildList);
        for (const auto& s : *scenes_)
            if (!s.empty() && eng::IsSafeAssetName(s))
                for (const auto& f : LevelFiles(assets, s)) rec_.files[f] = HashFile(assets / f);
    }
    return rec_;
}

namespace {

// A data folder of its own for a replay, removed afterwards.
struct TempData {
    TempData() {
        // mkdtemp writes the chosen name over the X's, so this must be a writable array. On
        // failure path stays empty, which Replay tests.
        char tmpl[] = "/tmp/runner-replay-XXXXXX";
        if (::mkdtemp(tmpl)) path = tmpl;
    }
    ~TempData() {
        // The error_code form keeps the destructor from throwing if the folder cannot be removed.
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    fs::path path;
};

// Puts the recorded starting values into the store at `dir`, so it has to run before the engine
// opens that folder. Save comes once, after every value has been accepted; a bad entry returns
// before anything is saved here.
bool SeedData(const fs::path& dir, const Recording& rec, std::string& why) {
    Groundwork::DataMainManager store(dir.string());
    store.Load();
    for (const auto& [name, v] : rec.data) {
        std::optional<Groundwork::DataMainPeremen> key;
        for (const auto& [k, s] : Groundwork::DataMain::dictionary())
            if (name == KeyName(k)) key = k;
        if (!key) {
            why = "saved value '" + name + "' is not a key of the store";
            return false;
        }
        int64_t i = 0;
        float f = 0;
        // A value that does not fit its type word falls through to the last branch: 'int 1.5' and
        // 'bool 2' are both refused.
        if (v.first == "int" && ToInt(v.second, i))
            store.SetDataMain(*key, static_cast<int32_t>(i), false);
        else if (v.first == "bool" && (v.second == "0" || v.second == "1"))
            store.SetDataMain(*key, v.second == "1", false);
        else if (v.first == "float" && ToFloat(v.second, f))
            store.SetDataMain(*key, f, false);
        else {
            why = "saved value '" + name + "' has a bad value '" + v.second + "'";
            return false;
        }
    }
    try {
        store.Save();
    } catch (const std::exception& e) {
        why = std::string("cannot seed the replay's save folder: ") + e.what();
        return false;
    }
    return true;
}

} // namespace

// Returns 0 only when the replay ends as recorded. The record, its files and its saved values are
// checked before the engine is built, so a refused record starts nothing.
int Replay(const ReplayOptions& options) {
    std::ifstream in(options.file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "runner: --replay: cannot read '%s'\n", options.file.c_str());
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto rec = Recording::Parse(text.str(), &error);
    if (!rec) {
        std::fprintf(stderr, "runner: --replay: '%s' is not a usable record: %s\n", options.file.c_str(), error.c_str());
        return 1;
    }
    const fs::path assets = options.assets.empty() ? fs::path(GW_ASSETS_DIR) : options.assets;
    std::vector<std::string> changed;
    for (const auto& [file, hash] : rec->files) {
        // A name that fails the asset-name test is never opened and is listed as changed. The loop
        // goes on after a mismatch so that the message can name every such file.
        if (!eng::IsSafeAssetName(file) || HashFile(assets / file) != hash) changed.push_back(file);
    }
    if (!changed.empty()) {
        std::string list;
        for (const auto& f : changed) list += (list.empty() ? "" : ", ") + f;
        std::fprintf(stderr, "runner: --replay: the level files changed since the recording (%s); not replaying\n",
                     list.c_str());
        return 1;
    }
    // Declared before the engine, so the folder is removed only after the engine has been
    // destroyed.
    TempData data;
    if (data.path.empty()) {
        std::fprintf(stderr, "runner: --replay: cannot make a temporary save folder\n");
        return 1;
    }
    if (!SeedData(data.path, *rec, error)) {
        std::fprintf(stderr, "runner: --replay: %s\n", error.c_str());
        return 1;
    }

    RegisterAllComponents();
    eng::EngineOptions eo;
    eo.seed = rec->seed;
    // Rand is seeded apart from the engine, and both need the recorded seed for random choices to
    // repeat.
    Groundwork::Rand::Seed(static_cast<uint32_t>(rec->seed));
    eo.dataDir = data.path;
    eo.assetsDir = assets;
    // Recorded positions are in pixels, so they hit the same things only on a screen of the same
    // size.
    eo.screenWidth = rec->screenWidth;
    eo.screenHeight = rec->screenHeight;
    eo.buildList = rec->buildList;
    std::unique_ptr<eng::Engine> engine;
    try {
        engine = std::make_unique<eng::Engine>(eo);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "runner: %s\n", e.what());
        return 1;
    }
    eng::PhysicsWorld physics(*engine);
    eng::RenderSystem render(*engine);
    if (!app::LoadStartScene(*engine, rec->scene == "-" ? std::string() : rec->scene, error)) {
        std::fprintf(stderr, "runner: --replay: cannot start: %s\n", error.c_str());
        return 1;
    }
    // The hook keeps the last name in its own mutable copy and prints a line only when the scene
    // changes.
    if (options.logScenes)
        engine->AddRenderHook([e = engine.get(), last = std::string()]() mutable {
            const std::string& name = e->world().activeScene().name();
            if (name == last) return;
            last = name;
            std::printf("scene: '%s' is running\n", name.c_str());
            // Flushed so that the line appears at once even when the output goes to a pipe or a
            // file.
            std::fflush(stdout);
        });
    size_t next = 0;
    const int64_t endFrame = rec->end->frame;
    // Runs before each tick in both modes: sets the frame's time and hands over its events. `next`
    // lives outside and only grows, so no event is fed twice.
    auto feed = [&](int64_t frame, float& dt) {
        dt = rec->FrameTime(frame);
        // Using <= rather than == means an event is still delivered if its exact frame number was
        // passed over.
        while (next < rec->events.size() && rec->events[next].first <= frame) {
            engine->input().Feed(rec->events[next].second);
            ++next;
        }
    };
    if (options.headless) {
        eng::HeadlessDriver driver(*engine);
        driver.beforeTick = feed;
        driver.RunUntil([&] { return engine->world().time().frameCount >= endFrame; }, endFrame);
    } else {
        const int code = eng::RunInWindow(*engine, endFrame, "", 60, "runner replay", rec->screenWidth,
                                          rec->screenHeight, [&](eng::WindowOptions& o, eng::WindowDriver* d) {
                                              // Live input or a resized window would alter the run
                                              // and make the comparison meaningless.
                                              o.ignoreInput = true;
                                              o.resizable = false;
                                              if (d) d->beforeTick = feed;
                                          });
        if (code != 0) return code;
        // Another size only brings a warning; whether the replay passes is decided by the
        // comparison of end states.
        if (eng::Screen::width() != rec->screenWidth || eng::Screen::height() != rec->screenHeight)
            std::fprintf(stderr, "runner: --replay: the window's %dx%d pixels differ from the recorded %dx%d\n",
                         eng::Screen::width(), eng::Screen::height(), rec->screenWidth, rec->screenHeight);
    }
    const RecordEnd got = EndState(*engine);
    const auto describe = [](const RecordEnd& e) {
        return "frame " + std::to_string(e.frame) + ", scene '" + e.scene + "', " + e.status + ", size " + e.size +
               ", at x " + e.x + " z " + e.z;
    };
    if (got == *rec->end) {
        std::printf("runner: replay matches: %s\n", describe(got).c_str());
        return 0;
    }
    // A different ending is a result and goes to stdout, unlike the refusals above, but it returns
    // 1 as they do.
    std::printf("runner: replay differs: recorded %s; replayed %s\n", describe(*rec->end).c_str(), describe(got).c_str());
    return 1;
}

} // namespace runnerapp
