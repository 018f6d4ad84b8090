#include "platform/app/WebStorage.h"

#include <emscripten/emscripten.h>

namespace eng {
namespace {

IdbfsFlusher* g_flusher = nullptr;

// FS.syncfs(false) copies to IndexedDB every file of the mount whose time differs from its copy's, and
// deletes there what was deleted here. A file's time has the clock's resolution (a millisecond, 100 ms
// or more where privacy settings coarsen timers), so a file written twice within one tick would keep
// its first copy: each file is first given a time no copy has yet, and every flush copies the whole
// folder (a few small files).
// clang-format off
EM_JS(void, gw_idbfs_flush, (const char* folder), {
    const stamp = Math.max(Date.now(), (Module.gwStorageStamp || 0) + 1);
    Module.gwStorageStamp = stamp;
    (function touch(dir) {
        for (const name of FS.readdir(dir)) {
            if (name === "." || name === "..") continue;
            const path = dir + "/" + name;
            if (FS.isDir(FS.stat(path).mode)) touch(path);
            else FS.utime(path, stamp, stamp);
        }
    })(UTF8ToString(folder));
    FS.syncfs(false, function(err) {
        let text = 0;
        if (err) {
            const msg = String((err && (err.message || err.name || err.errno)) || err);
            const n = lengthBytesUTF8(msg) + 1;
            text = _malloc(n);
            stringToUTF8(msg, text, n);
        }
        _gw_idbfs_flushed(text);
        if (text) _free(text);
    });
});
// clang-format on

// clang-format off
EM_JS(void, gw_publish_storage, (double requested, double durable, int flushing, double failures, const char* error), {
    const s = Module.gwStorage || (Module.gwStorage = {});
    s.requested = requested;
    s.durable = durable;
    s.flushing = !!flushing;
    s.failures = failures;
    s.lastError = error ? UTF8ToString(error) : "";
    window.dispatchEvent(new CustomEvent("gw-storage", { detail: Object.assign({}, s) }));
});
// clang-format on

void Publish() {
    gw_publish_storage(
        static_cast<double>(PersistentStorage::lastRequested()),
        static_cast<double>(PersistentStorage::lastDurable()), PersistentStorage::flushing() ? 1 : 0,
        static_cast<double>(PersistentStorage::failures()), PersistentStorage::lastError().c_str());
}

} // namespace

IdbfsFlusher::IdbfsFlusher() : previous_(PersistentStorage::SetFlusher(this)) { g_flusher = this; }

IdbfsFlusher::~IdbfsFlusher() {
    PersistentStorage::SetFlusher(previous_);
    if (g_flusher == this) g_flusher = nullptr;
}

void IdbfsFlusher::StartFlush(std::function<void(const std::string& error)> done) {
    done_ = std::move(done);
    gw_idbfs_flush(kWebPersistentDataPath);
    // The page sees a flush running from its start: a request made meanwhile ends in a later flush,
    // so "not flushing and durable" never shows while a request waits.
    Publish();
}

void IdbfsFlusher::Finished(const char* error) {
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done(error ? error : "");
    Publish();
}

} // namespace eng

extern "C" {
EMSCRIPTEN_KEEPALIVE void gw_idbfs_flushed(const char* error) {
    if (eng::g_flusher) eng::g_flusher->Finished(error);
}
// For the page and its tests: every write requested so far is in IndexedDB when these are equal.
EMSCRIPTEN_KEEPALIVE double gw_storage_requested() {
    return static_cast<double>(eng::PersistentStorage::lastRequested());
}
EMSCRIPTEN_KEEPALIVE double gw_storage_durable() {
    return static_cast<double>(eng::PersistentStorage::lastDurable());
}
}
