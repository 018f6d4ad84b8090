#pragma once
// What the programs share after their own command lines: loading the start scene the way the user
// named it, and running in a window or headless with a summary line.
#include "platform/app/Headless.h"

#include <filesystem>
#include <functional>
#include <string>

namespace app {

// The build list's first scene when `scene` is empty, else the scene of that build index (all
// digits) or of that name. False with the reason in `error`.
bool LoadStartScene(eng::Engine& engine, const std::string& scene, std::string& error);

struct RunOptions {
    std::string program; // the window's title and the summary line's prefix
    bool headless = false;
    long long frames = -1; // -1: until the window closes; headless 600
    std::string screenshot;
    long long screenshotFrame = 60;
};

// Option combinations that could only do nothing or fail late, refused before anything starts: a
// screenshot without a window, a screenshot frame without a screenshot or after the last frame, and
// a save folder (when one is named) that is not a writable folder and cannot be made one. False with
// the reason, one line, in `why`.
bool CheckOptions(const RunOptions& options, bool screenshotGiven, bool screenshotFrameGiven,
                  const std::string& dataDir, std::string& why);
// The save-folder part of CheckOptions: creates the folder when missing and proves it writable.
bool UsableDataDir(const std::filesystem::path& dir, std::string& why);

// Runs the loaded engine; `prepare` may script a headless run's input. Headless runs end with
// "<program>: N frames, T s of game time, scene 'name'". Returns the exit code.
int Run(eng::Engine& engine, const RunOptions& options,
        const std::function<void(eng::HeadlessDriver&)>& prepare = {});

} // namespace app
