#pragma once
// The engine log. Lines go to stderr unless a sink is installed (tests capture them). Lines below the
// minimum level (Info unless lowered) are dropped before either, so debug lines are off by default.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class LogLevel { Debug = 0, Info = 10, Warning = 20, Error = 30 };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    // Detail for engine developers (each haptic request, say).
    static void Debug(std::string_view message) { Write(LogLevel::Debug, message); }
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warn(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Replaces the sink; returns the previous one. An empty sink restores stderr output.
    static Sink SetSink(Sink sink);
    // Lines below this level are dropped; returns the previous minimum.
    static LogLevel SetMinLevel(LogLevel level);
    // Whether lines of this level are kept: callers skip building a line that would be dropped.
    static bool Enabled(LogLevel level);
};

// Installs a capturing sink for its lifetime and restores the previous one afterwards.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::vector<Line>& lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    Log::Sink previous_;
};

} // namespace eng
