/*
 * Carries a program from parsed options to a finished run. CheckOptions and UsableDataDir need no
 * engine, so they belong before one is built; LoadStartScene must succeed before Run, which drives
 * whatever scene the engine then holds. The checks and the loader return false with a reason for
 * the caller to print.
 */
#include "apps/common/AppRun.h"

#include "platform/app/WindowDriver.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {
// Eight digits at most, so the largest index, 99999999, fits an int and std::stoi below cannot
// throw; '-1' or a longer number is taken as a scene name.
bool IsIndex(const std::string& s) {
    return !s.empty() && s.size() < 9 && s.find_first_not_of("0123456789") == std::string::npos;
}
} // namespace

bool UsableDataDir(const std::filesystem::path& dir, std::string& why) {
    const std::string named = "--data-dir '" + dir.string() + "'";
    std::error_code ec;
    const auto status = std::filesystem::status(dir, ec);
    if (std::filesystem::exists(status) && !std::filesystem::is_directory(status)) {
        why = named + " is not a folder";
        return false;
    }
    // For a folder that exists this returns false with no error, so false alone is not a failure.
    if (!std::filesystem::create_directories(dir, ec) && ec) {
        why = named + ": cannot create the folder: " + ec.message();
        return false;
    }
    // O_EXCL never opens a file that is already there, and the process id keeps two programs
    // probing one folder apart.
    const std::filesystem::path probe = dir / (".write-test-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0) {
        why = named + " is not writable: " + std::strerror(errno);
        return false;
    }
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
}

bool CheckOptions(const RunOptions& options, bool screenshotGiven, bool screenshotFrameGiven,
                  const std::string& dataDir, std::string& why) {
    if (options.headless && screenshotGiven) {
        why = "--screenshot needs a window: it cannot be used with --headless";
        return false;
    }
    if (screenshotFrameGiven && !screenshotGiven) {
        why = "--screenshot-frame requires --screenshot";
        return false;
    }
    // A negative count has no last frame to compare. Frames 60 with screenshot frame 60 passes; 59
    // is refused.
    if (screenshotGiven && options.frames >= 0 && options.frames < options.screenshotFrame) {
        why = "--frames " + std::to_string(options.frames) + " ends before --screenshot-frame " +
              std::to_string(options.screenshotFrame);
        return false;
    }
    return dataDir.empty() || UsableDataDir(dataDir, why);
}

bool LoadStartScene(eng::Engine& engine, const std::string& scene, std::string& error) {
    bool loaded = false;
    if (scene.empty()) {
        loaded = engine.sceneCountInBuildSettings() > 0 && engine.LoadScene(0, &error);
    } else if (IsIndex(scene)) {
        loaded = engine.LoadScene(std::stoi(scene), &error);
    } else {
        loaded = engine.LoadScene(scene, &error);
    }
    // With an empty build list LoadScene is never called, so no reason has been written yet.
    if (!loaded && error.empty()) error = "the build list has no scenes";
    return loaded;
}

int Run(eng::Engine& engine, const RunOptions& options,
        const std::function<void(eng::HeadlessDriver&)>& prepare) {
    if (!options.headless)
        return eng::RunInWindow(engine, options.frames, options.screenshot, options.screenshotFrame,
                                options.program);

    eng::HeadlessDriver driver(engine);
    if (prepare) prepare(driver);
    // Zero is passed on as it is; a negative count becomes 600.
    driver.RunFrames(options.frames < 0 ? 600 : options.frames);
    std::printf("%s: %lld frames, %.2f s of game time, scene '%s'\n", options.program.c_str(),
                static_cast<long long>(engine.world().time().frameCount),
                static_cast<double>(engine.world().time().time), engine.world().activeScene().name().c_str());
    return 0;
}

} // namespace app
