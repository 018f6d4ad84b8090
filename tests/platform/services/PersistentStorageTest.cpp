/*
 * Checks when a requested flush counts as durable and when callbacks waiting for it run.
 * RequestFlush hands out a ticket and starts a flush on the installed flusher unless one is
 * running; the flusher reports the end through its done callback, with an empty text for success.
 * That callback settles tickets, runs waiters and may start the next flush. The state is static,
 * so each test begins from a reset, and the two fake flushers decide whether a flush ends later or
 * inside its own start.
 */
#include "platform/services/PersistentStorage.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace eng;

namespace {

// A flusher whose flushes end when the test says, like the browser's asynchronous copy to IndexedDB.
class ManualFlusher final : public IStorageFlusher {
public:
    // Keeps the callback without calling it, so the flush counts as running until End is called.
    void StartFlush(std::function<void(const std::string&)> done) override {
        ++started;
        pending.push_back(std::move(done));
    }
    // Ends the oldest running flush.
    void End(const std::string& error = "") {
        ASSERT_FALSE(pending.empty());
        // The callback is taken out of the list before it is called, because it may start the next
        // flush, which appends to the same list.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(error);
    }
    int started = 0;
    std::vector<std::function<void(const std::string&)>> pending;
};

// Ends each flush inside StartFlush, as a synchronous store would.
class ImmediateFlusher final : public IStorageFlusher {
public:
    void StartFlush(std::function<void(const std::string&)> done) override {
        ++started;
        done("");
    }
    int started = 0;
};

class PersistentStorageTest : public ::testing::Test {
protected:
    void SetUp() override { PersistentStorage::Reset(); }
    void TearDown() override {
        // The flushers are locals of the tests and are gone by now, so the pointer is dropped
        // before anything could use it.
        PersistentStorage::SetFlusher(nullptr);
        PersistentStorage::Reset();
    }
};

TEST_F(PersistentStorageTest, WithoutAFlusherEveryRequestIsDurableAtOnce) {
    const auto t = PersistentStorage::RequestFlush();
    EXPECT_TRUE(PersistentStorage::IsDurable(t));
    EXPECT_FALSE(PersistentStorage::flushing());
    int ran = 0;
    // The ticket is already durable, so the waiter runs inside this call.
    PersistentStorage::WhenDurable(t, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

TEST_F(PersistentStorageTest, ARequestIsDurableOnlyOnceItsFlushHasEnded) {
    ManualFlusher flusher;
    PersistentStorage::SetFlusher(&flusher);
    const auto t = PersistentStorage::RequestFlush();
    int ran = 0;
    PersistentStorage::WhenDurable(t, [&] { ++ran; });
    EXPECT_FALSE(PersistentStorage::IsDurable(t));
    EXPECT_TRUE(PersistentStorage::flushing());
    EXPECT_EQ(ran, 0);
    flusher.End();
    EXPECT_TRUE(PersistentStorage::IsDurable(t));
    EXPECT_FALSE(PersistentStorage::flushing());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(flusher.started, 1);
}

// The flush running when a write is requested may have copied the folder before that write: the
// request needs a flush that starts after it, and requests made meanwhile share that one flush.
TEST_F(PersistentStorageTest, RequestsDuringAFlushShareOneFurtherFlushThatStartsWhenItEnds) {
    ManualFlusher flusher;
    PersistentStorage::SetFlusher(&flusher);
    const auto first = PersistentStorage::RequestFlush();
    const auto second = PersistentStorage::RequestFlush();
    const auto third = PersistentStorage::RequestFlush();
    std::vector<int> order;
    // Waiters are registered in the reverse order of their tickets, to show that each waits for
    // its own ticket: the first End runs only 1, the second runs 3.
    PersistentStorage::WhenDurable(third, [&] { order.push_back(3); });
    PersistentStorage::WhenDurable(first, [&] { order.push_back(1); });
    EXPECT_EQ(flusher.started, 1) << "one flush at a time";

    flusher.End();
    EXPECT_TRUE(PersistentStorage::IsDurable(first));
    EXPECT_FALSE(PersistentStorage::IsDurable(second));
    EXPECT_EQ(order, std::vector<int>{1});
    EXPECT_EQ(flusher.started, 2) << "the next flush starts as the first ends";

    flusher.End();
    EXPECT_TRUE(PersistentStorage::IsDurable(third));
    EXPECT_EQ(order, (std::vector<int>{1, 3}));
    EXPECT_EQ(flusher.started, 2);
    EXPECT_FALSE(PersistentStorage::flushing());
}

TEST_F(PersistentStorageTest, AFailedFlushLeavesItsRequestsWaitingUntilALaterFlushSucceeds) {
    ManualFlusher flusher;
    PersistentStorage::SetFlusher(&flusher);
    LogCapture log;
    const auto t = PersistentStorage::RequestFlush();
    int ran = 0;
    PersistentStorage::WhenDurable(t, [&] { ++ran; });
    // The ticket stays open and its waiter stays registered; only the failure count, the last
    // error and the log change.
    flusher.End("QuotaExceededError");
    EXPECT_FALSE(PersistentStorage::IsDurable(t));
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(PersistentStorage::failures(), 1u);
    EXPECT_EQ(PersistentStorage::lastError(), "QuotaExceededError");
    EXPECT_TRUE(log.Contains("QuotaExceededError"));
    EXPECT_EQ(flusher.started, 1) << "a failing storage is not retried on its own";

    // The same failure again is not logged again.
    PersistentStorage::RequestFlush();
    flusher.End("QuotaExceededError");
    EXPECT_EQ(PersistentStorage::failures(), 2u);
    EXPECT_EQ(log.lines().size(), 1u);

    // This success also settles the first ticket, which has been through two failures, and its
    // waiter runs just once.
    const auto later = PersistentStorage::RequestFlush();
    flusher.End();
    EXPECT_TRUE(PersistentStorage::IsDurable(t)) << "each flush copies the whole folder";
    EXPECT_TRUE(PersistentStorage::IsDurable(later));
    EXPECT_EQ(ran, 1);
}

TEST_F(PersistentStorageTest, AFailedFlushIsRetriedAtOnceForARequestMadeWhileItRan) {
    ManualFlusher flusher;
    PersistentStorage::SetFlusher(&flusher);
    LogCapture log;
    PersistentStorage::RequestFlush();
    // Made while the first flush runs, so it needs a flush of its own. That is why the failure
    // below leads to a second start, where a failure with no such request does not.
    const auto during = PersistentStorage::RequestFlush();
    flusher.End("transaction aborted");
    EXPECT_EQ(flusher.started, 2);
    flusher.End();
    EXPECT_TRUE(PersistentStorage::IsDurable(during));
}

TEST_F(PersistentStorageTest, AFlushThatEndsInsideItsStartAndAWaiterThatRequestsAgainBothWork) {
    ImmediateFlusher flusher;
    PersistentStorage::SetFlusher(&flusher);
    const auto t = PersistentStorage::RequestFlush();
    EXPECT_TRUE(PersistentStorage::IsDurable(t));
    // The end was reported before StartFlush returned, and the running state must not be left set
    // afterwards.
    EXPECT_FALSE(PersistentStorage::flushing());

    ManualFlusher manual;
    PersistentStorage::SetFlusher(&manual);
    const auto a = PersistentStorage::RequestFlush();
    PersistentStorage::Ticket b = 0;
    int ranB = 0;
    // The waiter calls back into the storage while the end of flush a is being handled. Both b and
    // ranB are captured by reference and so outlive the callback.
    PersistentStorage::WhenDurable(a, [&] {
        b = PersistentStorage::RequestFlush();
        PersistentStorage::WhenDurable(b, [&] { ++ranB; });
    });
    manual.End();
    ASSERT_NE(b, 0u);
    // The second flush started within the first End, but b is not durable yet: its waiter runs at
    // the second End.
    EXPECT_EQ(manual.started, 2);
    EXPECT_EQ(ranB, 0);
    manual.End();
    EXPECT_EQ(ranB, 1);
}

} // namespace
