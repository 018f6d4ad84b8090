#pragma once
// Durability of what is written into the persistent-data folder. On the desktop a write that was
// flushed to disk (fsync) is durable when it returns. In the browser the folder is an in-memory copy
// that reaches IndexedDB only through an asynchronous flush of the whole folder. So a writer asks for
// a flush after its last step, and whoever tells the player or a tool that something was saved waits
// until the flush covering it has completed. Main thread only.
//
// One flush runs at a time: a request made while one runs is served by the next, which starts when
// the running one ends, so the last state written always reaches durable storage.
#include <cstdint>
#include <functional>
#include <string>

namespace eng {

// Copies the persistent-data folder to durable storage (the browser's IndexedDB).
class IStorageFlusher {
public:
    virtual ~IStorageFlusher() = default;
    // Starts a flush of everything written so far. `done` is called exactly once, on the main thread,
    // later or from inside this call, with an empty text on success and the reason otherwise.
    virtual void StartFlush(std::function<void(const std::string& error)> done) = 0;
};

class PersistentStorage {
public:
    using Ticket = uint64_t;

    PersistentStorage() = delete;

    // Asks for everything written so far to be made durable; the ticket names this request. With no
    // flusher installed (the desktop) the request is durable at once.
    static Ticket RequestFlush();
    // True once a flush that started after the ticket's request has completed.
    static bool IsDurable(Ticket ticket);
    // Runs `done` once the ticket is durable: at once when it already is, else after the flush that
    // covers it. A flush that fails runs nothing; the next request retries the whole folder.
    static void WhenDurable(Ticket ticket, std::function<void()> done);

    static Ticket lastRequested();
    static Ticket lastDurable();
    // A flush is running (a request waiting for it to end is served right after).
    static bool flushing();
    // Failed flushes so far, and the reason of the last one (logged as an error when it changes).
    static uint64_t failures();
    static const std::string& lastError();

    // Installs the flusher (null: writes are durable when they return). Returns the previous one. Not
    // to be swapped while a flush runs.
    static IStorageFlusher* SetFlusher(IStorageFlusher* flusher);
    // Forgets every request, waiter and failure (tests).
    static void Reset();
};

} // namespace eng
