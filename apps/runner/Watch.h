#pragma once
// `runner --watch`: live reload for level designers. The scene, template and material files of the
// assets folder (every .json file under scenes/, templates/ and materials/) are polled a few times a
// second. When one changes, the running scene is built anew from disk, as if it had just been
// started, and replaces the running one only if it builds whole; otherwise the running one carries
// on untouched, and the reason shows on screen (over the game) and in the log until a later reload
// succeeds.
#include "platform/app/Engine.h"
#include "platform/scene/Ref.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

class SceneWatch {
public:
    // startScene: the build-list scene to reload while no scene of the build list runs (its start
    // failed and the error screen shows).
    SceneWatch(eng::Engine& engine, std::string startScene);

    // Once a frame: looks at the files at most every kPollSeconds of real time.
    void Poll();
    // Looks at the files now and reloads when one that matters changed; whether it tried.
    bool CheckNow();
    // What the overlay says, empty when the last reload (if any) succeeded.
    const std::string& message() const { return message_; }

    static constexpr double kPollSeconds = 0.25;
    // The overlay object's name (it lives in the persistent scene, over whatever runs).
    static constexpr const char* kOverlayName = "WatchMessage";

private:
    struct Stamp {
        std::filesystem::file_time_type time;
        uintmax_t size = 0;
        bool operator==(const Stamp&) const = default;
    };
    using Stamps = std::map<std::string, Stamp>;
    Stamps Scan() const;
    // The first problem among the changed templates and materials the scene may not use.
    std::string CheckChangedFiles(const std::vector<std::string>& changed);
    void Reload(const std::vector<std::string>& changed);
    void ShowMessage(const std::string& text);

    eng::Engine& engine_;
    std::string target_;
    Stamps stamps_;
    std::chrono::steady_clock::time_point next_;
    std::string message_;
    eng::Ref<eng::GameObject> overlay_;
};

// Polls a SceneWatch once a frame for as long as the engine runs. sceneOption: the --scene value
// (a name, a build index, or empty for the first scene of the build list).
void StartWatching(eng::Engine& engine, const std::string& sceneOption);
