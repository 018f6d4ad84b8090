#pragma once
// The runner's play tools: --autoplay (the bot plays), --validate-levels (the bot plays every level
// headless and reports), --record FILE and --replay FILE (see Record.h for the file format).
#include "apps/runner/Record.h"
#include "game/bot/AutoBot.h"
#include "platform/app/Headless.h"
#include "platform/app/WindowDriver.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace runnerapp {

// One headless run of a level by the bot.
struct LevelRun {
    std::string scene;
    uint64_t seed = 1;
    bool won = false;
    // The run reached a result (won or lost) within the cap.
    bool finished = false;
    // Game seconds from the run's start (the first tap) to its result, or to the cap.
    double playSeconds = 0;
    float startSize = 0;
    float finalSize = 0;
    int eaten = 0;
    int shieldsLost = 0;
    int64_t frames = 0;
    // Warnings and errors logged while the level loaded and started, and why it could not run.
    std::vector<std::string> loadProblems;
    // The scene has no run (not a level).
    bool notALevel = false;
};

struct ValidateOptions {
    std::filesystem::path assets; // empty: the build's assets
    int seeds = 3;
    uint64_t firstSeed = 1;
    // Only this scene (by name), instead of every level of the build list.
    std::string scene;
    double capSeconds = 180;
};

// Plays `scene` with a fresh engine and a fresh save folder. atEnd, when set, sees the engine when
// the run is over (tests compare the figures with the game's state). Unless drawState is set, the
// render system (skinning, trails, particles, visibility: state only pictures read) runs for the
// load and the first frame only, which makes a run several times faster.
LevelRun PlayLevel(const std::filesystem::path& assets, const std::string& scene, uint64_t seed,
                   double capSeconds, const std::function<void(eng::Engine&)>& atEnd = {},
                   bool drawState = false);

// Plays every level (build-list scenes after the boot scene that have a run) with each seed, one
// progress line per run, then a table per level. 0 when every level was won with some seed and
// loaded without warnings.
int ValidateLevels(const ValidateOptions& options);

// The options and their part in a normal run of the runner.
class Tools {
public:
    void AddOptions(CLI::App& app);

    // --validate-levels or --replay: the whole run; -1 when neither was asked for.
    int RunStandalone(bool headless, const std::string& assets, const std::string& scene, uint64_t seed,
                      bool logScenes);
    // Refuses combinations that cannot work; false with the reason.
    bool Check(std::string& why) const;

    // After the start scene was loaded: the bot and the recorder, as asked for.
    void Begin(eng::Engine& engine, uint64_t seed, const std::string& scene);
    void Attach(eng::HeadlessDriver& driver);
    std::function<void(eng::WindowOptions&, eng::WindowDriver*)> WindowSetup();
    // A headless --autoplay run without --frames is over after its first result.
    bool Done() const;
    bool autoplay() const { return autoplay_; }
    // Writes the record; the run's exit code when that fails, else 0.
    int End();

private:
    void BeforeTick(int64_t frame, float& dt);

    bool autoplay_ = false;
    CLI::Option* seedsOption_ = nullptr;
    bool validate_ = false;
    int seeds_ = 3;
    std::string record_;
    std::string replay_;
    eng::Engine* engine_ = nullptr;
    std::unique_ptr<Runner::AutoBot> bot_;
    std::unique_ptr<Recorder> recorder_;
    int64_t resultFrame_ = -1;
    // The running scene's game manager, looked up once per scene rather than every frame.
    const eng::Scene* watchedScene_ = nullptr;
    eng::Ref<Runner::GameManager> watched_;
};

} // namespace runnerapp
