/*
 * Writes lines to the engine log, at most one per call. Vector lists are gathered into a single
 * string, with each component rounded to two decimals, and logged once at the end.
 */
#include "framework/core/DebugOnly.h"

#include "platform/services/Log.h"

#include <cmath>
#include <iterator>

namespace Groundwork {

void DebugOnly::Message(std::string_view message) { eng::Log::Info(message); }
void DebugOnly::Warn(std::string_view message) { eng::Log::Warn(message); }
void DebugOnly::Error(std::string_view message) { eng::Log::Error(message); }

void DebugOnly::Check(bool condition, std::string_view message) {
    if (!condition) eng::Log::Error(fmt::format("Debug check failed: {}", message));
}

void DebugOnly::AppendEntry(std::string& line, std::size_t index, std::string_view text) {
    fmt::format_to(std::back_inserter(line), "{0} - {1} ...", index, text);
}

void DebugOnly::List_Vector2(std::span<const eng::Vector2> list) {
    std::string line;
    std::size_t i = 0;
    for (const eng::Vector2& v : list)
        AppendEntry(line, i++, fmt::format("({}, {})", FormatHash2(v.x), FormatHash2(v.y)));
    // An empty list still logs one empty line.
    Message(line);
}

std::string DebugOnly::FormatHash2(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    const double v = value;
    // Beyond this the hundredths are below float precision anyway.
    if (std::fabs(v) >= 1e15) return fmt::format("{:.0f}", v);
    // Midpoints round away from zero.
    const long long hundredths = std::llround(v * 100.0);
    // Catches values that round to zero, such as -0.004, before a lone minus sign could be
    // written.
    if (hundredths == 0) return "";
    // Negating as unsigned cannot overflow.
    const unsigned long long magnitude = hundredths < 0 ? 0ull - static_cast<unsigned long long>(hundredths)
                                                        : static_cast<unsigned long long>(hundredths);
    std::string text = hundredths < 0 ? "-" : "";
    // Below 1 the whole part is omitted: -0.5 gives magnitude 50 and the text "-.5".
    if (magnitude >= 100) text += fmt::format("{}", magnitude / 100);
    const unsigned long long fraction = magnitude % 100;
    if (fraction != 0) {
        text += '.';
        text += static_cast<char>('0' + fraction / 10);
        // A trailing zero is dropped: 1.5 leaves fraction 50 and appends ".5", while 1.05 leaves 5
        // and appends ".05".
        if (fraction % 10 != 0) text += static_cast<char>('0' + fraction % 10);
    }
    return text;
}

} // namespace Groundwork
