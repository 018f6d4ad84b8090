/*
 * Picks the game's or the demos' build list by looking for the scene's name in their JSON files,
 * and falls back on the game's list whenever neither file settles it.
 */
#include "apps/runner/SceneChoice.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>

namespace Runner {

namespace {

bool Names(const std::filesystem::path& file, const std::string& scene) {
    std::ifstream in(file);
    if (!in) return false;
    // With exceptions off, broken JSON parses to a discarded value, which fails is_object and so
    // names no scene.
    const nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) return false;
    return std::any_of(doc["scenes"].begin(), doc["scenes"].end(),
                       [&](const nlohmann::json& s) { return s.is_string() && s.get<std::string>() == scene; });
}

} // namespace

std::string BuildListFor(const std::filesystem::path& assetsDir, const std::string& scene) {
    // Digits alone mean an index, so "12" takes the game's list without either file being read.
    const bool index = !scene.empty() && std::all_of(scene.begin(), scene.end(), [](unsigned char c) {
        return std::isdigit(c) != 0;
    });
    if (scene.empty() || index || Names(assetsDir / kGameBuildList, scene)) return kGameBuildList;
    return Names(assetsDir / kDemoBuildList, scene) ? kDemoBuildList : kGameBuildList;
}

} // namespace Runner
