/*
 * Turns level start and end reports into single-line JSON, writes each to the log and, if a folder
 * is set, appends it to a file there. Both public reports build a small object and hand it to
 * Send, which adds the time and the extra properties. The folder and a warning flag are shared by
 * all calls, so repeated failures do not flood the log.
 */
#include "platform/services/Analytics.h"

#include "platform/services/Log.h"
#include "platform/services/PersistentStorage.h"

#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>

namespace eng {
namespace {

struct State {
    std::filesystem::path folder;
    bool warned = false; // one warning per folder
};

State& TheState() {
    static State s;
    return s;
}

std::string UtcNow() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    // The result takes 20 characters plus the terminator; "2024-05-01T12:00:00Z" is one.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// Problems come back through error instead of being thrown. The result of creating the folder is
// ignored, since a missing folder makes the open fail anyway.
void Append(const std::filesystem::path& file, const std::string& line, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (!out) {
        error = "cannot open for appending";
        return;
    }
    out << line << '\n';
    // Flushed before the check, because a buffered write can fail only when it reaches the file.
    out.flush();
    if (!out) error = "the write failed";
}

void Send(nlohmann::json event, const Analytics::Properties& extra) {
    try {
        event["utc"] = UtcNow();
        if (!extra.empty()) {
            // Nested under their own key, so an extra named "level" cannot overwrite the event's
            // field. For a repeated name the last value wins.
            auto& props = event["properties"];
            props = nlohmann::json::object();
            for (const auto& [k, v] : extra) props[k] = v;
        }
        // Text from outside may not be valid UTF-8; replace bad bytes rather than throw.
        const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        // Logged before the file is touched, so a failed write still leaves the event in the log.
        Log::Info("analytics: " + line);
        State& s = TheState();
        if (s.folder.empty()) return;
        const auto file = s.folder / Analytics::kFileName;
        std::string error;
        Append(file, line, error);
        // In the browser the folder reaches IndexedDB only when flushed.
        if (error.empty()) PersistentStorage::RequestFlush();
        if (!error.empty() && !s.warned) {
            s.warned = true;
            Log::Warn("analytics: " + file.string() + ": " + error + "; events go to the log only");
        }
    } catch (const std::exception& e) {
        if (!TheState().warned) {
            TheState().warned = true;
            Log::Warn(std::string("analytics: event dropped: ") + e.what());
        }
    }
}

} // namespace

void Analytics::GameStarted(std::string_view levelNumber, const Properties& extra) {
    Send({{"event", "gameStarted"}, {"level", std::string(levelNumber)}}, extra);
}

// The score is widened to double, so 0.1f is written as 0.10000000149011612; NaN and infinity
// become null.
void Analytics::GameFinished(bool levelComplete, float score, std::string_view levelNumber,
                             const Properties& extra) {
    Send({{"event", "gameFinished"},
          {"levelComplete", levelComplete},
          {"score", score},
          {"level", std::string(levelNumber)}},
         extra);
}

void Analytics::SetFolder(std::filesystem::path folder) {
    State& s = TheState();
    // A new folder may warn once again; setting the same one keeps the flag. The comparison must
    // come before the move.
    if (folder != s.folder) s.warned = false;
    s.folder = std::move(folder);
}

const std::filesystem::path& Analytics::Folder() { return TheState().folder; }

} // namespace eng
