#pragma once
// Keys, value types and the built-in table of the saved data store.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Groundwork {

enum class DataMainPeremen : std::int32_t { nLevel = 10, countCoin = 20, speed = 30, difficulty = 40 };

enum class DataMainType : std::int32_t { Int = 0, Bool = 1, String = 2, Float = 3 };

// A boxed save value. The alternative index is its DataMainType, so a value's type is
// exactly the alternative it holds and nothing converts between them.
using DataMainValue = std::variant<std::int32_t, bool, std::string, float>;

constexpr DataMainType TypeOf(const DataMainValue& value) { return static_cast<DataMainType>(value.index()); }

struct DataMainSablon {
    DataMainType type;
    DataMainValue defaultFist;
    std::uint16_t shifr; // 0: the key carries no check code
};

// The built-in table: every key the store knows, with its type, default and check-code constant.
struct DataMain {
    DataMain() = delete;
    static const std::map<DataMainPeremen, DataMainSablon>& dictionary();
    // The template of a key, or null for a key outside the table.
    static const DataMainSablon* Find(DataMainPeremen key);
};

// Key names as written in code ("nLevel"); unknown keys give an empty view.
std::string_view DataMainPeremenName(DataMainPeremen key);
std::optional<DataMainPeremen> DataMainPeremenFromName(std::string_view name);

// Text of a value for people: integers in decimal, floats in their shortest exact form,
// booleans as true/false, strings as they are.
std::string DataMainValueText(const DataMainValue& value);

} // namespace Groundwork
