#pragma once
// The persistent-data folder of the browser build: an IndexedDB-backed folder (Emscripten's IDBFS),
// mounted and read back from IndexedDB by the page's start-up script before the program starts, so
// the save store reads its files as on the desktop. Writes land in memory; this flusher copies the
// folder to IndexedDB when PersistentStorage asks, and reports the result to the page as
// `Module.gwStorage` and a "gw-storage" event on window.
#include "platform/services/PersistentStorage.h"

#include <functional>
#include <string>

namespace eng {

// Where the start-up script (apps/runner/web/prejs.js) mounts the folder.
inline constexpr const char* kWebPersistentDataPath = "/persistent";

class IdbfsFlusher final : public IStorageFlusher {
public:
    // Installs itself as PersistentStorage's flusher for its lifetime.
    IdbfsFlusher();
    ~IdbfsFlusher() override;
    IdbfsFlusher(const IdbfsFlusher&) = delete;
    IdbfsFlusher& operator=(const IdbfsFlusher&) = delete;

    void StartFlush(std::function<void(const std::string& error)> done) override;

    // Called from JavaScript when FS.syncfs ends (error: null on success).
    void Finished(const char* error);

private:
    std::function<void(const std::string&)> done_;
    IStorageFlusher* previous_;
};

} // namespace eng
