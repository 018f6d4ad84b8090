#pragma once
// The analytics facade: the game reports the start and the end of each level. Every event goes to
// the log and is appended as one JSON object per line to analytics.jsonl in the persistent-data
// folder. Reporting never disturbs the game: a failed write costs one warning and the event stays
// in the log only.
//
//   {"event":"gameStarted","level":"7","utc":"2024-05-01T12:00:00Z"}
//   {"event":"gameFinished","levelComplete":true,"score":10.0,"level":"7","utc":"...","properties":{"k":"v"}}
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

class Analytics {
public:
    Analytics() = delete;
    using Properties = std::vector<std::pair<std::string, std::string>>;
    static constexpr const char* kFileName = "analytics.jsonl";

    static void GameStarted(std::string_view levelNumber, const Properties& extra = {});
    static void GameFinished(bool levelComplete, float score, std::string_view levelNumber,
                             const Properties& extra = {});

    // Where analytics.jsonl goes; set by the engine to its persistent-data folder. Empty: the log only.
    static void SetFolder(std::filesystem::path folder);
    static const std::filesystem::path& Folder();
};

} // namespace eng
