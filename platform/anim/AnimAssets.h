#pragma once
// Controller and clip assets, read from the assets folder once and shared. A file that cannot be
// used is reported once, with the file and what is wrong, and every later request for it gets the
// same failure without another message.
#include "platform/anim/AnimatorController.h"

#include <filesystem>
#include <string>

namespace eng {

class AnimAssets {
public:
    // The assets folder: the one set by the running engine, else the one this build was made from.
    static std::filesystem::path Root();
    // Set by the engine at start (and restored when it ends); empty restores the default.
    // Changing the root forgets the cache.
    static void SetRoot(std::filesystem::path root);

    // Null on failure, with the message in *error. `user` names who asked, for the log line.
    static ControllerPtr LoadController(const std::string& path, const std::string& user,
                                        std::string* error = nullptr);
    static ClipPtr LoadClip(const std::string& path, const std::string& user, std::string* error = nullptr);
    // Forgets every cached asset and which failures were reported.
    static void ClearCache();
    // True the first time `key` is seen since the cache was last cleared: for warnings that
    // every instance of a template would otherwise repeat.
    static bool FirstReport(const std::string& key);
};

} // namespace eng
