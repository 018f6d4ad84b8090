#pragma once
// The saved data store: typed values with defaults and check codes, change events, and the
// three-file save protocol in the persistent-data folder.
#include "framework/core/AbstractBehaviour.h"
#include "platform/io/ComponentRegistry.h"
#include "framework/core/ObserverList.h"
#include "framework/data/DataMain.h"
#include "framework/data/DataMainFiles.h"
#include "framework/data/DataMainTable.h"
#include "platform/services/PersistentStorage.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Groundwork {

class IOnChangeDataMain : public virtual IObserver {
public:
    // Runs inside SetDataMain and PlusDataMain, after the value is stored and before any save.
    // oldValue is what GetDataMain gave just before; the observer must not set values itself.
    virtual void Do(DataMainPeremen dataMainPeremen, const DataMainValue& oldValue, const DataMainValue& newValue) = 0;
};

class IDataMainManager {
public:
    virtual ~IDataMainManager() = default;
    virtual IObserverList<IOnChangeDataMain>& OnChangeDataMain() = 0;
    // The key's effective value; null for a key outside the built-in table.
    virtual std::optional<DataMainValue> GetDataMain(DataMainPeremen dataMainPeremen) const = 0;
    // Ignored unless the key is in the table and the value is exactly of the key's type; a float
    // must be finite.
    virtual void SetDataMain(DataMainPeremen dataMainPeremen, const DataMainValue& value, bool isSave) = 0;
    // Adds a 32-bit integer to an Int key, wrapping around; ignored otherwise.
    virtual void PlusDataMain(DataMainPeremen dataMainPeremen, const DataMainValue& plusValue, bool isSave) = 0;
    // Writes the table; a failure propagates as std::system_error and leaves the main file as it was.
    // Saves into one folder are serialised across processes by an advisory lock.
    virtual void Save() = 0;
};

// Which file the last Load took its table from.
enum class DataMainSource { None = 0, Main = 10, New = 20, Old = 30, Defaults = 40 };

class DataMainManager : public AbstractService<IDataMainManager>, public IDataMainManager {
public:
    using ST = DataMainST;

    // Construction only sets the folder; nothing is read until Load.
    explicit DataMainManager(std::string persistentDataPath = {});

    void SetPersistentDataPath(std::string persistentDataPath) { persistentDataPath_ = std::move(persistentDataPath); }
    const std::string& PersistentDataPath() const { return persistentDataPath_; }
    // Replaces the file operations (tests stop the writer with them); null restores the real ones.
    void SetFiles(DataMainFiles* files) { files_ = files ? files : &DataMainFiles::Default(); }

    std::string FilePath() const { return persistentDataPath_ + "/DataMain.bin"; }
    std::string FilePath_new() const { return persistentDataPath_ + "/DataMain_new.bin"; }
    std::string FilePath_old() const { return persistentDataPath_ + "/DataMain_old.bin"; }
    // Locked for the whole of a save (exclusive) or a load (shared); never deleted, so every process
    // locks the same file.
    std::string FilePath_lock() const { return persistentDataPath_ + "/DataMain.lock"; }

    IObserverList<IOnChangeDataMain>& OnChangeDataMain() override { return onChangeDataMain_; }
    std::optional<DataMainValue> GetDataMain(DataMainPeremen dataMainPeremen) const override;
    void SetDataMain(DataMainPeremen dataMainPeremen, const DataMainValue& value, bool isSave) override;
    void PlusDataMain(DataMainPeremen dataMainPeremen, const DataMainValue& plusValue, bool isSave) override;
    // Runs the three-file protocol, then asks for the folder to be made durable: on the desktop the
    // save is durable when this returns; in the browser once the flush to IndexedDB completes.
    void Save() override;
    // Whether the last Save has reached durable storage (true before any save).
    bool SaveDurable() const { return eng::PersistentStorage::IsDurable(saveTicket_); }
    // Runs `done` once the last Save is durable (at once when it is). What tells the player or a tool
    // that progress was saved waits for this.
    void WhenSaved(std::function<void()> done) const { eng::PersistentStorage::WhenDurable(saveTicket_, std::move(done)); }

    // Replaces the table with the first readable file of main, new, old, or an empty one. Never
    // fails; the component's created hook calls it once.
    void Load();
    // Created hook: takes the engine's persistent-data folder unless one was set, then loads, so
    // every value is in place before any start hook reads it.
    void Awake() override;
    DataMainSource LoadedFrom() const { return loadedFrom_; }
    // One line per file the last Load passed over, saying why ("missing", "not a regular file",
    // "not a table: ...").
    const std::vector<std::string>& LoadNotes() const { return loadNotes_; }

    const DataMainTable& BD() const { return bd_; }

private:
    static std::uint16_t Get_kodData(std::uint16_t shifr_class, std::int32_t value);
    static std::uint16_t CodeOf(const DataMainSablon& sablon, const DataMainValue& value);
    // True when the file holds a table Load would take.
    bool Loads(const std::string& path) const;

    std::string persistentDataPath_;
    DataMainFiles* files_ = &DataMainFiles::Default();
    ObserverList<IOnChangeDataMain> onChangeDataMain_;
    DataMainTable bd_;
    DataMainSource loadedFrom_ = DataMainSource::None;
    eng::PersistentStorage::Ticket saveTicket_ = 0;
    std::vector<std::string> loadNotes_;
};

// Registers the store's component type (idempotent).
void RegisterDataComponents(eng::ComponentRegistry& registry);

} // namespace Groundwork
