#pragma once
// Recorded runs: every input event with its frame, and the frame times, so a run plays back to the
// same end. A record file is text, one item per line, words separated by single spaces:
//
//   runner-record 1                       first line: the format and its version
//   seed 7                                the run's --seed
//   scene test_level                      the scene asked for at the start ("-": the build list's first)
//   build build.json                      the build list the run used
//   screen 1080 1920                      the screen size in pixels at the start
//   data nLevel int 3                     a saved value the run started with (int, bool, float)
//   file scenes/test_level.json 9c0f...   a level file (a scene that ran, and each template it
//                                         uses) and the FNV-1a 64-bit hash of its bytes, in hex
//   dt 1 0.0166666675                     from this frame on, each frame lasts this many seconds
//                                         (until the next dt line)
//   move 12 540 576                       frame, pointer position (pixels from the bottom-left)
//   button 12 0 1 540 576                 frame, mouse button, pressed (1) or released (0), position
//   touch 12 0 0 540 576                  frame, finger, phase (0 began, 1 moved, 2 stationary,
//                                         3 ended, 4 canceled), position
//   key 30 35 1                           frame, key code, pressed (1) or released (0)
//   end 742 test_level Win 1.3 0.5 110.2  the last frame, the running scene, the run's status
//                                         (beginScena, Game, Win, Lost, or none), the blob's size and
//                                         its x and z ("-" for each without a blob)
//
// Events of frame N are fed before that frame's tick, in file order. Floats are written with nine
// significant digits, so they read back to the same bits. Lines starting with '#' are comments.
#include "platform/input/Input.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace eng {
class Engine;
}

namespace runnerapp {

struct RecordEnd {
    int64_t frame = 0;
    std::string scene;
    std::string status = "none";
    std::string size = "-";
    std::string x = "-", z = "-";
    bool operator==(const RecordEnd&) const = default;
};

struct Recording {
    uint64_t seed = 1;
    std::string scene = "-";
    std::string buildList = "build.json";
    int screenWidth = 1080, screenHeight = 1920;
    // Saved values: key name -> (type, value text).
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> data;
    // Asset-relative path -> hash.
    std::map<std::string, std::string> files;
    // (first frame, frame time)
    std::vector<std::pair<int64_t, float>> frameTimes;
    std::vector<std::pair<int64_t, eng::InputEvent>> events;
    std::optional<RecordEnd> end;

    std::string Write() const;
    // Null, with the line and what is wrong in *error, when the text is not a whole record.
    static std::optional<Recording> Parse(const std::string& text, std::string* error);
    // The frame time of a frame (the last dt line at or before it).
    float FrameTime(int64_t frame) const;
};

// FNV-1a 64 of a file's bytes, as 16 hex digits; empty when it cannot be read.
std::string HashFile(const std::filesystem::path& file);
// The asset-relative files of a scene: its scene file and every template it uses, through templates.
std::vector<std::string> LevelFiles(const std::filesystem::path& assets, const std::string& sceneName);
// The running scene, its status and the blob's size.
RecordEnd EndState(eng::Engine& engine);

// Hears every input event and frame time of a run. Attach before the first frame; call AddFrame
// from the driver's before-tick hook, after any bot has fed its events.
class Recorder {
public:
    Recorder(eng::Engine& engine, uint64_t seed, std::string scene);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;
    void AddFrame(int64_t frame, float frameTime);
    // Stops listening and gives the whole record, ending in the engine's state now.
    Recording Finish();

private:
    eng::Engine& engine_;
    Recording rec_;
    std::shared_ptr<std::vector<std::string>> scenes_ = std::make_shared<std::vector<std::string>>();
    bool finished_ = false;
};

struct ReplayOptions {
    std::filesystem::path file;
    std::filesystem::path assets;   // empty: the build's assets
    bool headless = true;
    bool logScenes = false;
};
// Plays a record back; prints "replay matches" or what differs. 0 when it matched, 1 otherwise
// (a file that cannot be used, level files changed, divergence).
int Replay(const ReplayOptions& options);

} // namespace runnerapp
