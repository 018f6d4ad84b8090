/*
 * Drops lines below a minimum level, then passes the rest to the installed sink or, without one,
 * to stderr. The sink and the level are function-local statics, so logging also works during
 * another file's static initialisation.
 */
#include "platform/services/Log.h"

#include <cstdio>
#include <utility>

namespace eng {
namespace {
Log::Sink& CurrentSink() {
    static Log::Sink sink;
    return sink;
}
LogLevel& MinLevel() {
    static LogLevel level = LogLevel::Info;
    return level;
}
const char* Prefix(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return "debug: ";
    case LogLevel::Info: return "";
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    }
    return "";
}
} // namespace

void Log::Write(LogLevel level, std::string_view message) {
    if (level < MinLevel()) return;
    if (auto& sink = CurrentSink()) {
        sink(level, message);
        return;
    }
    // A string_view need not end in a null character, so the precision limits the read to its
    // length.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(message.size()), message.data());
}

Log::Sink Log::SetSink(Sink sink) {
    Sink previous = std::move(CurrentSink());
    CurrentSink() = std::move(sink);
    return previous;
}

LogLevel Log::SetMinLevel(LogLevel level) { return std::exchange(MinLevel(), level); }

bool Log::Enabled(LogLevel level) { return level >= MinLevel(); }

LogCapture::LogCapture() {
    // The sink holds `this`, so a capture must stay at one address, and nested captures must end
    // in reverse order.
    previous_ = Log::SetSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view fragment) const {
    for (const auto& line : lines_)
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

} // namespace eng
