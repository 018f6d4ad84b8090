#pragma once
// The assets folder: scenes, templates and the build list. Every path from a file or a command line
// is checked to stay inside it.
#include "platform/scene/Prefab.h"

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

// A scene or template file that cannot be used; the message names the file, the object and the field.
class SceneFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PrefabData {
    std::string name; // as referenced, e.g. "player/blob"
    std::string file; // path relative to the assets folder
    nlohmann::json root;
};

class Assets {
public:
    explicit Assets(std::filesystem::path root);

    const std::filesystem::path& root() const { return root_; }
    // The file for a relative asset path, or an error text when it would leave the assets folder.
    std::filesystem::path Resolve(std::string_view relative) const;
    // Parses a JSON file of the folder. Only regular files up to kMaxJsonBytes are read.
    nlohmann::json ReadJson(std::string_view relative) const;
    static constexpr uintmax_t kMaxJsonBytes = 64u << 20;

    // "player/blob" -> templates/player/blob.json, parsed once.
    Prefab LoadTemplate(std::string_view name);
    // The parsed templates, handed over: the next LoadTemplate of each reads its file again (a file
    // edited on disk). RestoreTemplates puts them back when what was read anew cannot be used, so
    // the running scene keeps spawning what it was built from.
    using TemplateCache = std::map<std::string, std::shared_ptr<const PrefabData>, std::less<>>;
    TemplateCache ForgetTemplates();
    void RestoreTemplates(TemplateCache cache);

    // The scenes of the build, index 0 first, from the build-list file (build.json unless set).
    const std::vector<std::string>& buildList();
    // Another build-list file inside the folder (a program with scenes of its own); read on next use.
    void SetBuildListFile(std::string relative);
    int BuildIndexOf(std::string_view sceneName);
    static std::string SceneFile(std::string_view sceneName) { return "scenes/" + std::string(sceneName) + ".json"; }

private:
    std::filesystem::path root_;
    TemplateCache templates_;
    std::vector<std::string> build_;
    std::string buildFile_ = "build.json";
    bool buildLoaded_ = false;
};

// Whether an asset name is a plain relative path: letters, digits, '_', '-', '.', '/', and no
// empty, "." or ".." part.
bool IsSafeAssetName(std::string_view name);

} // namespace eng
