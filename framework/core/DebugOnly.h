#pragma once
// Development log lines through the engine log.
#include "platform/math/Vector.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Groundwork {

class DebugOnly {
public:
    DebugOnly() = delete;

    static void Message(std::string_view message);
    static void Warn(std::string_view message);
    static void Error(std::string_view message);
    // An error line "Debug check failed: <message>" when condition is false.
    static void Check(bool condition, std::string_view message);

    // One informational line: "{0} - {1} ..." per element (index, text form), no separator.
    template <class E>
    static void List(const std::vector<E>& list) {
        Array(list);
    }
    // The same, each component printed as "#.##" (at most two decimals, no trailing or leading zeros).
    static void List_Vector2(std::span<const eng::Vector2> list);
    // The same for any collection, in its own order.
    template <class C>
    static void Array(const C& collection) {
        std::string line;
        std::size_t i = 0;
        for (const auto& element : collection) AppendEntry(line, i++, Text(element));
        Message(line);
    }

    // Formats with "#.##": 1.5 -> "1.5", 0.5 -> ".5", 2.004 -> "2", 0 -> "".
    static std::string FormatHash2(float value);

private:
    static void AppendEntry(std::string& line, std::size_t index, std::string_view text);

    template <class E>
    static std::string Text(const E& element) {
        if constexpr (fmt::is_formattable<E>::value)
            return fmt::format("{}", element);
        else
            return fmt::format("{}", fmt::streamed(element));
    }
};

} // namespace Groundwork
