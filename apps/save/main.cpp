// groundwork-save: shows the saved values in a persistent-data folder, or sets one through the store
// and its three-file protocol.
#include "framework/data/DataMainManager.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>

namespace {

using namespace Groundwork;

// Loads the store from the folder on the command line, then either prints the value of each
// dictionary key or changes one key and saves. The key's dictionary entry decides how the typed
// text is parsed, so a wrong key or value ends with code 2 before the store is changed. A save
// that throws ends with code 1.
const char* SourceFile(DataMainSource source) {
    switch (source) {
    case DataMainSource::Main: return "/DataMain.bin";
    case DataMainSource::New: return "/DataMain_new.bin";
    case DataMainSource::Old: return "/DataMain_old.bin";
    // Null tells the caller that none of the three files was the source, so defaults are in use.
    default: return nullptr;
    }
}

const char* TypeName(DataMainType type) {
    switch (type) {
    case DataMainType::Int: return "a 32-bit integer";
    case DataMainType::Bool: return "true or false";
    case DataMainType::String: return "a text";
    case DataMainType::Float: return "a finite number";
    }
    return "?";
}

// The text as a value of exactly the key's type; nothing else is accepted.
std::optional<DataMainValue> Parse(DataMainType type, const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    switch (type) {
    case DataMainType::Int: {
        std::int32_t v = 0;
        // Parsing stops at the first unfit character, so "12abc" yields 12 with the end short of
        // the last character and is refused. A leading space or plus sign, or a number beyond 32
        // bits, reports an error.
        auto [end, ec] = std::from_chars(first, last, v);
        if (ec == std::errc{} && end == last && !text.empty()) return DataMainValue{v};
        return std::nullopt;
    }
    case DataMainType::Float: {
        float v = 0;
        auto [end, ec] = std::from_chars(first, last, v);
        // "nan" and "inf" parse, but the store keeps only finite numbers.
        if (ec == std::errc{} && end == last && !text.empty() && std::isfinite(v)) return DataMainValue{v};
        return std::nullopt;
    }
    // The match is exact: "True" and "1" are refused.
    case DataMainType::Bool:
        if (text == "true") return DataMainValue{true};
        if (text == "false") return DataMainValue{false};
        return std::nullopt;
    case DataMainType::String: return DataMainValue{text};
    }
    return std::nullopt;
}

void Show(const DataMainManager& store) {
    if (const char* file = SourceFile(store.LoadedFrom()))
        std::printf("read %s%s\n", store.PersistentDataPath().c_str(), file);
    else
        std::printf("read nothing: no readable save file in %s, using defaults\n", store.PersistentDataPath().c_str());
    // Notes about missing files are left out, so an absent file is not listed as skipped.
    for (const std::string& note : store.LoadNotes())
        if (note.find(": missing") == std::string::npos) std::printf("skipped %s\n", note.c_str());
    // Walks the dictionary, not the files, so keys left at their defaults are printed too. The
    // name is copied into a string because %s needs a terminated text.
    for (const auto& [key, sablon] : DataMain::dictionary())
        std::printf("%s %s\n", std::string(DataMainPeremenName(key)).c_str(),
                    DataMainValueText(*store.GetDataMain(key)).c_str());
}

int Set(DataMainManager& store, const std::string& keyName, const std::string& text) {
    const auto key = DataMainPeremenFromName(keyName);
    if (!key) {
        std::fprintf(stderr, "groundwork-save: unknown key '%s' (keys: nLevel, countCoin, speed, difficulty)\n",
                     keyName.c_str());
        return 2;
    }
    // Relies on each key that can be found by name having a dictionary entry, since the result is
    // dereferenced unchecked.
    const DataMainSablon& sablon = *DataMain::Find(*key);
    const auto value = Parse(sablon.type, text);
    if (!value) {
        std::fprintf(stderr, "groundwork-save: %s takes %s, not '%s'\n", keyName.c_str(), TypeName(sablon.type), text.c_str());
        return 2;
    }
    try {
        store.SetDataMain(*key, *value, true);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "groundwork-save: could not save: %s\n", e.what());
        return 1;
    }
    // Prints the value read back from the store, not the typed text: "007" for an integer key was
    // parsed to 7.
    std::printf("%s %s\nsaved %s\n", keyName.c_str(), DataMainValueText(*store.GetDataMain(*key)).c_str(),
                store.FilePath().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Shows or sets the saved values in a persistent-data folder."};
    std::string dir;
    app.add_option("DIR", dir, "the persistent-data folder holding DataMain.bin")->required();
    std::string key, value;
    CLI::App* set = app.add_subcommand("set", "store VALUE under KEY, as the key's own type");
    set->add_option("KEY", key, "nLevel, countCoin, speed or difficulty")->required();
    set->add_option("VALUE", value, "the new value")->required();
    // After KEY everything is the value, so "-inf" or "-x" reaches the type check instead of being
    // taken for an option.
    set->positionals_at_end();
    // On help or a parse error this macro returns from main, so the store is opened only with a
    // complete command line.
    CLI11_PARSE(app, argc, argv);

    DataMainManager store(dir);
    store.Load();
    // True when the set subcommand was given; it is optional, and without it the values are shown.
    if (*set) return Set(store, key, value);
    Show(store);
    return 0;
}
