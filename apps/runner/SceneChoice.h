#pragma once
// Which build list a run uses: the game's (boot and levels) unless the scene asked for by name is
// only in the demo list, which has its own boot scene first so that its index arithmetic holds.
#include <filesystem>
#include <string>

namespace Runner {

inline constexpr const char* kGameBuildList = "build.json";
inline constexpr const char* kDemoBuildList = "demos.json";

// The build list (relative to assetsDir) for a run that starts in `scene` (a name, an index or
// empty). A list that cannot be read counts as not naming the scene; loading reports it later.
std::string BuildListFor(const std::filesystem::path& assetsDir, const std::string& scene);

} // namespace Runner
