/*
 * Holds the fixed tables that describe the saved keys and answers lookups in them by key or by
 * name. Nothing changes after construction, so the results of Find and of the name lookup stay
 * valid while the program runs. A new key needs a row in both tables.
 */
#include "framework/data/DataMain.h"

#include <array>
#include <charconv>
#include <utility>

namespace Groundwork {

namespace {
constexpr std::array<std::pair<DataMainPeremen, std::string_view>, 4> kNames{{
    {DataMainPeremen::nLevel, "nLevel"},
    {DataMainPeremen::countCoin, "countCoin"},
    {DataMainPeremen::speed, "speed"},
    {DataMainPeremen::difficulty, "difficulty"},
}};
} // namespace

const std::map<DataMainPeremen, DataMainSablon>& DataMain::dictionary() {
    // Each default must hold the alternative named by the type beside it: DataMainManager returns
    // it unconverted, and PlusDataMain reads it as an int32_t.
    static const std::map<DataMainPeremen, DataMainSablon> table{
        {DataMainPeremen::nLevel, {DataMainType::Int, std::int32_t{1}, 0x51A7}},
        {DataMainPeremen::countCoin, {DataMainType::Int, std::int32_t{100}, 0x2C93}},
        {DataMainPeremen::speed, {DataMainType::Float, 1.0f, 0}},
        {DataMainPeremen::difficulty, {DataMainType::Float, 0.5f, 0}},
    };
    return table;
}

const DataMainSablon* DataMain::Find(DataMainPeremen key) {
    const auto& table = dictionary();
    auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

std::string_view DataMainPeremenName(DataMainPeremen key) {
    for (const auto& [k, name] : kNames)
        if (k == key) return name;
    return {};
}

std::optional<DataMainPeremen> DataMainPeremenFromName(std::string_view name) {
    for (const auto& [k, n] : kNames)
        if (n == name) return k;
    return std::nullopt;
}

std::string DataMainValueText(const DataMainValue& value) {
    struct Visitor {
        std::string operator()(std::int32_t v) const { return std::to_string(v); }
        std::string operator()(bool v) const { return v ? "true" : "false"; }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(float v) const {
            char buf[32];
            // to_chars writes no terminating zero, so the text is cut at end. 0.5f gives "0.5" and
            // 1.0f gives "1".
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
            return ec == std::errc{} ? std::string(buf, end) : std::string("?");
        }
    };
    return std::visit(Visitor{}, value);
}

} // namespace Groundwork
