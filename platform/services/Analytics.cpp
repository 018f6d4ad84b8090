#include "platform/services/Analytics.h"

#include "platform/services/Log.h"
#include "platform/services/PersistentStorage.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

namespace eng {
namespace {

struct State {
    std::filesystem::path folder;
    std::string file; // analytics.jsonl in it, made once with the folder
    bool warned = false; // one warning per folder
};

State& TheState() {
    static State s;
    return s;
}

// "2024-05-01T12:00:00Z" into buf.
std::string_view UtcNow(char (&buf)[32]) {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    return {buf, std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm)};
}

// One write of the line and its newline, at the end of the file; the folder is made when missing.
const char* Append(const std::string& file, std::string_view line) {
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
        fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) return "cannot open for appending";
    char small[512];
    bool ok;
    if (line.size() < sizeof small) {
        std::memcpy(small, line.data(), line.size());
        small[line.size()] = '\n';
        ok = ::write(fd, small, line.size() + 1) == static_cast<ssize_t>(line.size() + 1);
    } else {
        ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::write(fd, "\n", 1) == 1;
    }
    ok = ::close(fd) == 0 && ok;
    return ok ? nullptr : "the write failed";
}

// A finished line to the log and the file.
void Emit(std::string_view line) {
    char logged[512];
    constexpr std::string_view kPrefix = "analytics: ";
    if (kPrefix.size() + line.size() <= sizeof logged) {
        std::memcpy(logged, kPrefix.data(), kPrefix.size());
        std::memcpy(logged + kPrefix.size(), line.data(), line.size());
        Log::Info({logged, kPrefix.size() + line.size()});
    } else {
        Log::Info(std::string(kPrefix) + std::string(line));
    }
    State& s = TheState();
    if (s.file.empty()) return;
    const char* error = Append(s.file, line);
    // In the browser the folder reaches IndexedDB only when flushed.
    if (!error) PersistentStorage::RequestFlush();
    if (error && !s.warned) {
        s.warned = true;
        Log::Warn("analytics: " + s.file + ": " + error + "; events go to the log only");
    }
}

void Send(nlohmann::json event, const Analytics::Properties& extra) {
    try {
        char utc[32];
        event["utc"] = std::string(UtcNow(utc));
        if (!extra.empty()) {
            auto& props = event["properties"];
            props = nlohmann::json::object();
            for (const auto& [k, v] : extra) props[k] = v;
        }
        // Text from outside may not be valid UTF-8; replace bad bytes rather than throw.
        Emit(event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    } catch (const std::exception& e) {
        if (!TheState().warned) {
            TheState().warned = true;
            Log::Warn(std::string("analytics: event dropped: ") + e.what());
        }
    }
}

// The usual event, with plain text and no extra properties, written into a buffer on the stack as
// the JSON dump would write it (keys in order, numbers as its own), so that reporting the end of a
// level allocates nothing in the frame of the win. Anything else takes the JSON path.
class PlainLine {
public:
    // Printable ASCII without quotes or backslashes: written as it is.
    static bool Plain(std::string_view s) {
        for (const char c : s)
            if (c < 0x20 || c > 0x7e || c == '"' || c == '\\') return false;
        return true;
    }
    PlainLine& Raw(std::string_view s) {
        if (n_ + s.size() > sizeof buf_) {
            full_ = true;
            return *this;
        }
        std::memcpy(buf_ + n_, s.data(), s.size());
        n_ += s.size();
        return *this;
    }
    PlainLine& Text(std::string_view key, std::string_view value) {
        return Raw(n_ > 1 ? ",\"" : "\"").Raw(key).Raw("\":\"").Raw(value).Raw("\"");
    }
    PlainLine& Bool(std::string_view key, bool value) {
        return Raw(n_ > 1 ? ",\"" : "\"").Raw(key).Raw("\":").Raw(value ? "true" : "false");
    }
    PlainLine& Number(std::string_view key, double value) {
        Raw(n_ > 1 ? ",\"" : "\"").Raw(key).Raw("\":");
        if (!std::isfinite(value)) return Raw("null");
        char digits[64];
        const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
        return Raw({digits, static_cast<size_t>(end - digits)});
    }
    bool full() const { return full_; }
    std::string_view view() const { return {buf_, n_}; }

private:
    char buf_[256];
    size_t n_ = 0;
    bool full_ = false;
};

} // namespace

void Analytics::GameStarted(std::string_view levelNumber, const Properties& extra) {
    if (extra.empty() && PlainLine::Plain(levelNumber)) {
        char utc[32];
        PlainLine line;
        line.Raw("{").Text("event", "gameStarted").Text("level", levelNumber).Text("utc", UtcNow(utc)).Raw("}");
        if (!line.full()) return Emit(line.view());
    }
    Send({{"event", "gameStarted"}, {"level", std::string(levelNumber)}}, extra);
}

void Analytics::GameFinished(bool levelComplete, float score, std::string_view levelNumber,
                             const Properties& extra) {
    if (extra.empty() && PlainLine::Plain(levelNumber)) {
        char utc[32];
        PlainLine line;
        line.Raw("{")
            .Text("event", "gameFinished")
            .Text("level", levelNumber)
            .Bool("levelComplete", levelComplete)
            .Number("score", score)
            .Text("utc", UtcNow(utc))
            .Raw("}");
        if (!line.full()) return Emit(line.view());
    }
    Send({{"event", "gameFinished"},
          {"levelComplete", levelComplete},
          {"score", score},
          {"level", std::string(levelNumber)}},
         extra);
}

void Analytics::SetFolder(std::filesystem::path folder) {
    State& s = TheState();
    if (folder != s.folder) s.warned = false;
    s.folder = std::move(folder);
    s.file = s.folder.empty() ? std::string() : (s.folder / kFileName).string();
}

const std::filesystem::path& Analytics::Folder() { return TheState().folder; }

} // namespace eng
