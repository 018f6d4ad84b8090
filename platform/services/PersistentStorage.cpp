#include "platform/services/PersistentStorage.h"

#include "platform/services/Log.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace eng {
namespace {

struct State {
    IStorageFlusher* flusher = nullptr;
    PersistentStorage::Ticket requested = 0;
    PersistentStorage::Ticket durable = 0;
    bool inFlight = false;
    uint64_t failures = 0;
    std::string lastError;
    std::vector<std::pair<PersistentStorage::Ticket, std::function<void()>>> waiters;
};

State& S() {
    static State s;
    return s;
}

void RunWaiters() {
    State& s = S();
    // A waiter may request or wait again: take the due ones out before running any.
    std::vector<std::function<void()>> due;
    auto it = std::stable_partition(s.waiters.begin(), s.waiters.end(),
                                    [&](const auto& w) { return w.first > s.durable; });
    for (auto i = it; i != s.waiters.end(); ++i) due.push_back(std::move(i->second));
    s.waiters.erase(it, s.waiters.end());
    for (auto& f : due) f();
}

void Start();

void Finished(PersistentStorage::Ticket covers, const std::string& error) {
    State& s = S();
    s.inFlight = false;
    const bool askedSince = s.requested > covers;
    if (error.empty()) {
        s.durable = std::max(s.durable, covers);
    } else {
        ++s.failures;
        // A storage that keeps failing the same way (no IndexedDB in a private window) says so once.
        if (error != s.lastError)
            Log::Error("persistent data: the flush to durable storage failed: " + error);
        s.lastError = error;
    }
    // A request made during this flush may have written after its copy began. After a failure only
    // such a request is retried at once, so a storage that keeps failing is not hammered.
    if (askedSince && s.flusher) Start();
    RunWaiters();
}

void Start() {
    State& s = S();
    s.inFlight = true;
    const PersistentStorage::Ticket covers = s.requested;
    s.flusher->StartFlush([covers](const std::string& error) { Finished(covers, error); });
}

} // namespace

PersistentStorage::Ticket PersistentStorage::RequestFlush() {
    State& s = S();
    const Ticket ticket = ++s.requested;
    if (!s.flusher) {
        s.durable = ticket;
        RunWaiters();
    } else if (!s.inFlight) {
        Start();
    }
    return ticket;
}

bool PersistentStorage::IsDurable(Ticket ticket) { return ticket <= S().durable; }

void PersistentStorage::WhenDurable(Ticket ticket, std::function<void()> done) {
    if (!done) return;
    if (IsDurable(ticket)) {
        done();
        return;
    }
    S().waiters.emplace_back(ticket, std::move(done));
}

PersistentStorage::Ticket PersistentStorage::lastRequested() { return S().requested; }
PersistentStorage::Ticket PersistentStorage::lastDurable() { return S().durable; }
bool PersistentStorage::flushing() { return S().inFlight; }
uint64_t PersistentStorage::failures() { return S().failures; }
const std::string& PersistentStorage::lastError() { return S().lastError; }

IStorageFlusher* PersistentStorage::SetFlusher(IStorageFlusher* flusher) {
    return std::exchange(S().flusher, flusher);
}

void PersistentStorage::Reset() {
    IStorageFlusher* flusher = S().flusher;
    S() = State{};
    S().flusher = flusher;
}

} // namespace eng
