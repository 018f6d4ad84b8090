#include "framework/data/DataMainManager.h"

#include "framework/data/DataMainNrbf.h"
#include "platform/app/Engine.h"

#include <cmath>
#include <stdexcept>
#include <system_error>

namespace Groundwork {

namespace {

// The check code is an affine function of the value, offset by the key's constant.
constexpr std::uint32_t kCodeMultiplier = 0x9E37; // odd, so any change of the low 16 bits shows
constexpr std::uint32_t kCodeAddend = 0x3A5D;

// Length of a text as the runtime counts it: UTF-16 code units.
std::int32_t Utf16Length(const std::string& text) {
    std::int32_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + length > text.size()) length = 1;
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

} // namespace

DataMainManager::DataMainManager(std::string persistentDataPath) : persistentDataPath_(std::move(persistentDataPath)) {}

std::uint16_t DataMainManager::Get_kodData(std::uint16_t shifr_class, std::int32_t value) {
    const std::uint32_t x = static_cast<std::uint32_t>(value) * kCodeMultiplier + kCodeAddend + shifr_class;
    const auto code = static_cast<std::uint16_t>(x & 0xFFFF);
    return code == 0 ? 1 : code;
}

std::uint16_t DataMainManager::CodeOf(const DataMainSablon& sablon, const DataMainValue& value) {
    if (sablon.shifr == 0) return 0;
    switch (TypeOf(value)) {
    case DataMainType::Int: return Get_kodData(sablon.shifr, std::get<std::int32_t>(value));
    case DataMainType::Bool: return Get_kodData(sablon.shifr, std::get<bool>(value) ? 1 : 0);
    case DataMainType::String: return Get_kodData(sablon.shifr, Utf16Length(std::get<std::string>(value)));
    case DataMainType::Float: return 0;
    }
    return 0;
}

std::optional<DataMainValue> DataMainManager::GetDataMain(DataMainPeremen dataMainPeremen) const {
    const DataMainSablon* sablon = DataMain::Find(dataMainPeremen);
    if (!sablon) return std::nullopt;
    const ST* st = bd_.Find(dataMainPeremen);
    if (!st) return sablon->defaultFist;
    // A missing value or one of another type can only come from a file; callers get the key's type.
    if (!st->v || TypeOf(*st->v) != sablon->type) return sablon->defaultFist;
    // So can a non-finite float, which no caller can use as a speed or a difficulty.
    if (const float* f = std::get_if<float>(&*st->v); f && !std::isfinite(*f)) return sablon->defaultFist;
    if (sablon->shifr == 0) return st->v;
    if (sablon->type == DataMainType::Float) return st->s != 0 ? sablon->defaultFist : *st->v;
    return st->s == CodeOf(*sablon, *st->v) ? *st->v : sablon->defaultFist;
}

void DataMainManager::SetDataMain(DataMainPeremen dataMainPeremen, const DataMainValue& value, bool isSave) {
    const DataMainSablon* sablon = DataMain::Find(dataMainPeremen);
    if (!sablon || TypeOf(value) != sablon->type) return;
    if (const float* f = std::get_if<float>(&value); f && !std::isfinite(*f)) return;
    const DataMainValue oldValue = *GetDataMain(dataMainPeremen);
    bd_.Set(dataMainPeremen, ST{value, CodeOf(*sablon, value)});
    onChangeDataMain_.Dispatch(dataMainPeremen, oldValue, value);
    if (isSave) Save();
}

void DataMainManager::PlusDataMain(DataMainPeremen dataMainPeremen, const DataMainValue& plusValue, bool isSave) {
    const DataMainSablon* sablon = DataMain::Find(dataMainPeremen);
    if (!sablon || sablon->type != DataMainType::Int || TypeOf(plusValue) != DataMainType::Int) return;
    const auto current = std::get<std::int32_t>(*GetDataMain(dataMainPeremen));
    const auto sum = static_cast<std::int32_t>(static_cast<std::uint32_t>(current) +
                                               static_cast<std::uint32_t>(std::get<std::int32_t>(plusValue)));
    SetDataMain(dataMainPeremen, sum, isSave);
}

bool DataMainManager::Loads(const std::string& path) const {
    const DataMainFileContents contents = files_->Read(path);
    return contents.bytes && ReadDataMainNrbf(*contents.bytes).table.has_value();
}

void DataMainManager::Save() {
    // Without a folder the paths would land at the file system's root.
    if (persistentDataPath_.empty()) throw std::logic_error("DataMainManager: no persistent-data folder set");
    const std::vector<std::uint8_t> bytes = WriteDataMainNrbf(bd_);
    const std::string main = FilePath(), fresh = FilePath_new(), old = FilePath_old();
    // Another process (the save tool, a second game) may save into the folder: one save at a time.
    const DataMainFolderLock lock = files_->Lock(FilePath_lock(), true);
    bool mainLoads = Loads(main);
    // A complete new file without a good main file is the latest save (an earlier save stopped
    // between its renames, and Load may have taken it). It becomes the main file before the new
    // file is rewritten, so no stop from here on loses it.
    if (!mainLoads && Loads(fresh)) {
        files_->Rename(fresh, main);
        files_->SyncFolder(persistentDataPath_);
        mainLoads = true;
    }
    // The new file is complete on disk before the main file moves, so one complete file always exists.
    files_->WriteSynced(fresh, bytes);
    // Only a main file that loads becomes the backup; a damaged one is simply replaced, keeping the backup.
    if (mainLoads) {
        if (files_->Exists(old)) files_->Remove(old);
        files_->Rename(main, old);
    }
    files_->Rename(fresh, main);
    files_->SyncFolder(persistentDataPath_);
    saveTicket_ = eng::PersistentStorage::RequestFlush();
}

void DataMainManager::Awake() {
    if (persistentDataPath_.empty())
        if (auto* engine = eng::Engine::TryCurrent()) persistentDataPath_ = engine->persistentDataPath().string();
    Load();
}

void DataMainManager::Load() {
    loadNotes_.clear();
    if (!persistentDataPath_.empty()) {
        // Shared, so that a save in another process is not read halfway through its renames. A
        // folder no save has locked yet, or one that cannot be locked, is read all the same.
        DataMainFolderLock lock;
        try {
            lock = files_->Lock(FilePath_lock(), false);
        } catch (const std::system_error&) {
        }
        const std::pair<std::string, DataMainSource> order[] = {
            {FilePath(), DataMainSource::Main}, {FilePath_new(), DataMainSource::New}, {FilePath_old(), DataMainSource::Old}};
        for (const auto& [path, source] : order) {
            const DataMainFileContents contents = files_->Read(path);
            if (!contents.bytes) {
                loadNotes_.push_back(path + ": " + contents.error);
                continue;
            }
            DataMainNrbfResult result = ReadDataMainNrbf(*contents.bytes);
            if (result.table) {
                bd_ = std::move(*result.table);
                loadedFrom_ = source;
                return;
            }
            loadNotes_.push_back(path + ": " + result.error);
        }
    }
    bd_ = DataMainTable{};
    loadedFrom_ = DataMainSource::Defaults;
}

} // namespace Groundwork

namespace Groundwork {
void RegisterDataComponents(eng::ComponentRegistry& registry) { registry.Register<DataMainManager>("DataMainManager"); }
} // namespace Groundwork
