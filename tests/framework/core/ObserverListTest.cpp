/*
 * Pins down how an observer list calls its subscribers and how handles end subscriptions. A
 * registered handle knows its list and its position there; ending it moves the last entry into the
 * gap, so later passes can run in another order. A pass walks a snapshot taken when it begins,
 * which decides what changes during a call do to it, also when passes nest or overlap. Most
 * observers write their names to a shared log, and the tests compare that log with the exact order
 * expected. The manager tests cover records of handles that are ended together.
 */
#include "framework/core/ObserverList.h"
#include "framework/core/ObserverHandleManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Groundwork;

namespace {

// IObserver is a virtual base, so a class with two such interfaces has one IObserver and converts
// to it without ambiguity.
struct IOnPing : virtual IObserver {
    virtual void Do(int value) = 0;
};
struct IOnPong : virtual IObserver {
    virtual void Do() = 0;
};

// Records its name in a shared call log and runs an optional action inside Do.
struct Pinger : IOnPing {
    Pinger(std::string name_, std::vector<std::string>& calls_) : name(std::move(name_)), calls(&calls_) {}
    void Do(int) override {
        // The name is logged before the action runs, so a nested pass or an exception shows up
        // after its cause.
        calls->push_back(name);
        if (action) action();
    }
    std::string name;
    std::vector<std::string>* calls;
    // Empty by default, which makes Do log and nothing more.
    std::function<void()> action;
};

// Implements both interfaces, as a component observing two events does.
struct Both : IOnPing, IOnPong {
    // The two Do overloads differ only in their arguments; separate counters show which event
    // arrived.
    void Do(int) override { ++pings; }
    void Do() override { ++pongs; }
    int pings = 0;
    int pongs = 0;
};

// An observer that a list of IOnPing has to turn down.
struct OnlyPong : IOnPong {
    void Do() override {}
};

class ObserverListTest : public ::testing::Test {
protected:
    // Adds observers named by their subscription number "0", "1", ... each with its own handle.
    void Subscribe(int count) {
        // The names go on from earlier calls: Subscribe(2) and then Subscribe(1) adds "2".
        for (int i = 0; i < count; ++i) {
            observers.push_back(std::make_unique<Pinger>(std::to_string(observers.size()), calls));
            // Only an empty pointer is added here; list.Add creates the handle object in it. The
            // handle and the observer with the same number belong together in the two vectors.
            handles.emplace_back();
            list.Add(handles.back(), observers.back().get());
        }
    }
    // Runs one real pass, actions included, so calling it can change the list. The log is cleared
    // first and returned as a copy, which a later pass does not alter.
    std::vector<std::string> Pass() {
        calls.clear();
        list.Dispatch(0);
        return calls;
    }
    // The registration invariant, seen from outside: every registered handle points at this list
    // and its Index is the dispatch position of its own observer.
    void ExpectIndexInvariant() {
        // The order is learned by dispatching, so actions still set on the observers run here as
        // well.
        const std::vector<std::string> order = Pass();
        int registered = 0;
        for (std::size_t k = 0; k < handles.size(); ++k) {
            // An ended handle has no list and is left out. The pointer itself must not be null, so
            // a test that resets its handles cannot use this check.
            if (handles[k]->List == nullptr) continue;
            ++registered;
            EXPECT_EQ(handles[k]->List, &list);
            // Both bounds are asserted because the next line uses the index to read the log.
            ASSERT_GE(handles[k]->Index, 0);
            ASSERT_LT(static_cast<std::size_t>(handles[k]->Index), order.size());
            // With three observers and the first removed, the order is "2", "1"; handle 2 must
            // then hold index 0 and handle 1 index 1.
            EXPECT_EQ(order[handles[k]->Index], observers[k]->name);
        }
        // Equal counts show that no entry is left without a handle. An observer subscribed outside
        // the handles vector would make this fail.
        EXPECT_EQ(registered, list.ObserverCount());
    }

    std::vector<std::string> calls;
    // Held by pointer, so that the addresses given to the list stay valid while this vector grows.
    std::vector<std::unique_ptr<Pinger>> observers;
    std::vector<ObserverHandlePtr> handles;
    // Declared last and so destroyed first, while the handles and observers it deals with still
    // exist.
    ObserverList<IOnPing> list;
};

TEST_F(ObserverListTest, AddCreatesHandlesInSubscriptionOrderWithoutDuplicateCheck) {
    Subscribe(3);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(handles[i]);
        EXPECT_EQ(handles[i]->Index, i);
        EXPECT_EQ(handles[i]->List, &list);
    }
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "2"}));

    // The same observer twice is called twice and has two handles.
    ObserverHandlePtr again;
    list.Add(again, observers[0].get());
    EXPECT_NE(again, handles[0]);
    EXPECT_EQ(list.ObserverCount(), 4);
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "2", "0"}));
}

TEST_F(ObserverListTest, AddKeepsAnExistingHandleObject) {
    Subscribe(1);
    // A handle made beforehand is filled in place, so whoever shares the pointer sees the
    // registration. Its index is 1 because "0" is already in the list.
    ObserverHandlePtr handle = std::make_shared<ObserverHandle>();
    ObserverHandle* before = handle.get();
    list.Add(handle, observers[0].get());
    EXPECT_EQ(handle.get(), before);
    EXPECT_EQ(handle->Index, 1);
}

TEST_F(ObserverListTest, NullObserverIsIgnored) {
    ObserverHandlePtr handle;
    // The cast gives the null pointer the observer's type. No handle object may be created for it.
    list.Add(handle, static_cast<IOnPing*>(nullptr));
    EXPECT_FALSE(handle);
    EXPECT_EQ(list.ObserverCount(), 0);
}

// Which subscriptions to end, and the order of calls that must be left.
struct RemovalCase {
    const char* name;
    int subscribed;
    std::vector<int> removed; // subscription numbers, disposed in this order
    std::vector<std::string> order;
    friend void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }
};

class ObserverRemovalTest : public ObserverListTest, public ::testing::WithParamInterface<RemovalCase> {};

TEST_P(ObserverRemovalTest, SwapRemoveKeepsIndicesAndOrder) {
    const RemovalCase& c = GetParam();
    Subscribe(c.subscribed);
    for (int k : c.removed) {
        // Each removal puts the last entry into the gap. In the case "many", 0 1 2 3 4 5 becomes 0
        // 5 2 3 4 without 1, then 0 5 2 3 without 4, which was last, and 3 5 2 without 0.
        handles[k]->Dispose();
        EXPECT_EQ(handles[k]->List, nullptr);
    }
    EXPECT_EQ(list.ObserverCount(), c.subscribed - static_cast<int>(c.removed.size()));
    EXPECT_EQ(Pass(), c.order);
    ExpectIndexInvariant();
}

INSTANTIATE_TEST_SUITE_P(Cases, ObserverRemovalTest,
                         ::testing::Values(RemovalCase{"only", 1, {0}, {}},
                                           RemovalCase{"last_of_three", 3, {2}, {"0", "1"}},
                                           RemovalCase{"first_of_three", 3, {0}, {"2", "1"}},
                                           RemovalCase{"middle_of_three", 3, {1}, {"0", "2"}},
                                           RemovalCase{"first_twice_over", 4, {0, 3}, {"2", "1"}},
                                           RemovalCase{"all_from_front", 4, {0, 1, 2, 3}, {}},
                                           RemovalCase{"many", 6, {1, 4, 0}, {"3", "5", "2"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ObserverListTest, RemovingTheFirstOfThreeMovesTheThirdToFront) {
    Subscribe(3);
    handles[0]->Dispose();
    // The moved observer's handle has to learn its new place, from 2 to 0, or disposing it later
    // would hit the wrong entry.
    EXPECT_EQ(handles[2]->Index, 0);
    EXPECT_EQ(handles[1]->Index, 1);
    EXPECT_EQ(Pass(), (std::vector<std::string>{"2", "1"}));
}

TEST_F(ObserverListTest, DisposeTwiceAndForeignRemoveChangeNothing) {
    Subscribe(3);
    handles[0]->Dispose();
    // Position 0 now belongs to "2", so a second Dispose that still trusted its old index would
    // remove a stranger.
    handles[0]->Dispose();
    EXPECT_EQ(list.ObserverCount(), 2);

    // A handle that never was registered, or belongs to another list, is ignored by Remove.
    ObserverHandle loose;
    // The index looks valid for this list, but the handle names no list, and that is what must
    // decide.
    loose.Index = 1;
    list.Remove(loose);
    ObserverList<IOnPing> other;
    ObserverHandlePtr foreign;
    // The foreign handle has index 0 in its own list, and position 0 is taken in this one too, so
    // a removal by index alone would strike the wrong observer.
    other.Add(foreign, observers[1].get());
    list.Remove(*foreign);
    EXPECT_EQ(foreign->List, &other);
    EXPECT_EQ(list.ObserverCount(), 2);
    ExpectIndexInvariant();
}

TEST_F(ObserverListTest, SelfUnsubscribeInsideDoEndsCallsFromNowOn) {
    Subscribe(3);
    // The observer leaves during its own call. The running pass still reaches "2", and from the
    // next pass on "1" is gone.
    observers[1]->action = [&] { handles[1]->Dispose(); };
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "2"}));
    ExpectIndexInvariant();
}

TEST_F(ObserverListTest, UnsubscribingALaterObserverInsideDoStillCallsItThisPass) {
    Subscribe(3);
    // "0" ends "1" and "2" before the pass reaches them and drops their handles, so only the
    // snapshot still knows those observers.
    observers[0]->action = [&] {
        // "0" acts again in the second pass, when both handles have already been reset.
        if (!handles[1]) return;
        handles[1]->Dispose();
        handles[2]->Dispose();
        handles[1].reset();
        handles[2].reset();
    };
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0"}));
}

TEST_F(ObserverListTest, ObserverAddedInsideDoIsCalledFromTheNextPass) {
    Subscribe(2);
    Pinger late("late", calls);
    ObserverHandlePtr lateHandle;
    // The new observer goes behind a snapshot of two entries, so the running pass ends without it.
    // The check of the handle keeps it from being added twice.
    observers[0]->action = [&] {
        if (!lateHandle) list.Add(lateHandle, &late);
    };
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "late"}));
}

TEST_F(ObserverListTest, EnumerateIsLazyAndYieldsDisposedItemsOfItsSnapshot) {
    Subscribe(2);
    Pinger late("late", calls);
    ObserverHandlePtr lateHandle;

    auto sequence = list.Enumerate();
    // Nothing is taken before iteration begins.
    list.Add(lateHandle, &late);
    std::vector<std::string> seen;
    for (IOnPing* observer : sequence) {
        // The cast down is valid because Pinger is the only kind of observer put into this list.
        seen.push_back(static_cast<Pinger*>(observer)->name);
        // Ending "1" after the first step moves "late" to its place in the list, yet the snapshot
        // still yields both.
        if (seen.size() == 1) handles[1]->Dispose();
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "1", "late"}));
    // A sequence cannot be restarted.
    EXPECT_THROW(sequence.begin(), std::logic_error);

    // Each Enumerate is a fresh sequence over the live list.
    seen.clear();
    for (IOnPing* observer : list.Enumerate()) seen.push_back(static_cast<Pinger*>(observer)->name);
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "late"}));
}

TEST_F(ObserverListTest, AbandonedIterationReleasesTheWalk) {
    Subscribe(3);
    // Leaving the loop destroys the temporary sequence, and that has to end the pass it held open.
    for (IOnPing* observer : list.Enumerate()) {
        observer->Do(0);
        break;
    }
    {
        auto started = list.Enumerate();
        // The same without a loop: the sequence is begun and then goes out of scope before its
        // end.
        auto it = started.begin();
        EXPECT_FALSE(it == started.end());
    }
    // A fresh pass runs whole; in debug builds a walk left open would trip the nesting assert.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "2"}));
}

TEST_F(ObserverListTest, ExceptionInsideDoEndsThePassAndPropagates) {
    Subscribe(3);
    bool fail = true;
    // The flag is captured by reference, so the observer can be made to work again below.
    observers[1]->action = [&] {
        if (fail) throw std::runtime_error("observer failed");
    };
    calls.clear();
    EXPECT_THROW(list.Dispatch(0), std::runtime_error);
    // "2" comes after the failing observer and is not called.
    EXPECT_EQ(calls, (std::vector<std::string>{"0", "1"}));

    // The same failure in a hand-written loop, where the exception passes through the caller's
    // code instead of Dispatch.
    calls.clear();
    EXPECT_THROW(
        {
            for (IOnPing* observer : list.Enumerate()) observer->Do(0);
        },
        std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"0", "1"}));

    fail = false;
    // A whole pass after two broken ones shows that neither left the list in the middle of a walk.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "2"}));
}

TEST(ObserverListLifetime, ListDestroyedBeforeItsHandles) {
    std::vector<std::string> calls;
    Pinger a("a", calls);
    Pinger b("b", calls);
    ObserverHandleManager manager;
    ObserverHandlePtr kept;
    {
        // The list lives only in this block, while the manager and the kept handle outlive it.
        ObserverList<IOnPing> list;
        manager.Observe(kept, list, &a);
        manager.Observe(list, &b);
        EXPECT_EQ(kept->List, &list);
    }
    // The dying list clears the link in its handles. The calls that follow rely on this: with no
    // list in the handle, they do not reach for the destroyed one.
    EXPECT_EQ(kept->List, nullptr);
    kept->Dispose();
    manager.Unobserve(kept);
    manager.Clear();
    EXPECT_EQ(manager.RecordedCount(), 0u);
}

TEST(ObserverListUntyped, AddTakesOnlyObserversOfTheListInterface) {
    ObserverList<IOnPing> list;
    // Through this interface any IObserver can be passed, so whether it fits is found out at run
    // time and not by the compiler.
    IObserverList<>& untyped = list;
    Both both;
    OnlyPong pong;

    ObserverHandlePtr handle;
    untyped.Add(handle, static_cast<IOnPong*>(&pong));
    EXPECT_FALSE(handle);
    ObserverHandlePtr existing = std::make_shared<ObserverHandle>();
    ObserverHandle* before = existing.get();
    // A refused observer leaves a handle made beforehand as it was: the same object, still without
    // a list.
    untyped.Add(existing, static_cast<IOnPong*>(&pong));
    EXPECT_EQ(existing.get(), before);
    EXPECT_EQ(existing->List, nullptr);
    EXPECT_EQ(untyped.ObserverCount(), 0);

    // Reached from its other interface, the observer is still found.
    untyped.Add(handle, static_cast<IOnPong*>(&both));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->List, &untyped);
    list.Dispatch(7);
    EXPECT_EQ(both.pings, 1);

    std::vector<IObserver*> seen;
    for (IObserver* observer : untyped.Enumerate()) seen.push_back(observer);
    ASSERT_EQ(seen.size(), 1u);
    // A virtual base cannot be cast down with static_cast, so the object is recognised by
    // dynamic_cast.
    EXPECT_EQ(dynamic_cast<Both*>(seen[0]), &both);
    // The loop uses the sequence up, and the second begin has to throw.
    EXPECT_THROW(
        {
            auto sequence = untyped.Enumerate();
            for (IObserver* observer : sequence) (void)observer;
            sequence.begin();
        },
        std::logic_error);

    untyped.Remove(*handle);
    EXPECT_EQ(list.ObserverCount(), 0);
}

TEST(ObserverHandleManagerTest, ClearEndsEverySubscriptionAcrossLists) {
    ObserverList<IOnPing> pings;
    ObserverList<IOnPong> pongs;
    Both both;
    ObserverHandleManager manager;
    // The returned handle is shared with the manager's record, so the test can end one
    // subscription on its own.
    ObserverHandlePtr first = manager.Observe(pings, &both);
    manager.Observe(pongs, &both);
    // The same observer on the same list again counts as a second subscription, which Clear has to
    // end too.
    manager.Observe(pings, &both);
    EXPECT_EQ(pings.ObserverCount(), 2);
    EXPECT_EQ(pongs.ObserverCount(), 1);

    // One handle already ended directly is skipped.
    first->Dispose();
    manager.Clear();
    EXPECT_EQ(pings.ObserverCount(), 0);
    EXPECT_EQ(pongs.ObserverCount(), 0);
    EXPECT_EQ(manager.RecordedCount(), 0u);

    // Unobserve after Clear has no further effect.
    manager.Unobserve(first);
    // A null handle is ignored.
    manager.Unobserve(nullptr);
    pings.Dispatch(1);
    pongs.Dispatch();
    EXPECT_EQ(both.pings, 0);
    EXPECT_EQ(both.pongs, 0);
}

TEST(ObserverHandleManagerTest, DisposedHandleIsRegisteredAgainAsTheSameObject) {
    ObserverList<IOnPing> list;
    std::vector<std::string> calls;
    Pinger a("a", calls);
    Pinger b("b", calls);
    ObserverHandleManager manager;
    manager.Observe(list, &a);

    ObserverHandlePtr temporary;
    manager.Observe(temporary, list, &b);
    ObserverHandle* object = temporary.get();
    // Unobserve ends the subscription but leaves the caller's handle object in place for another
    // use.
    manager.Unobserve(temporary);
    EXPECT_EQ(temporary->List, nullptr);

    manager.Observe(temporary, list, &b);
    EXPECT_EQ(temporary.get(), object);
    EXPECT_EQ(temporary->List, &list);
    // The observer joins again at the end, behind "a".
    EXPECT_EQ(temporary->Index, 1);
    list.Dispatch(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    manager.Unobserve(temporary);
    calls.clear();
    list.Dispatch(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
}

TEST(ObserverHandleManagerTest, ReEnabledOwnerIsCalledOncePerPass) {
    ObserverList<IOnPing> list;
    std::vector<std::string> calls;
    Pinger a("a", calls);
    ObserverHandleManager manager;
    // If Clear left a subscription behind, the second round would already count two calls.
    for (int enable = 0; enable < 3; ++enable) {
        manager.Observe(list, &a); // enable hook
        calls.clear();
        list.Dispatch(0);
        EXPECT_EQ(calls.size(), 1u);
        manager.Clear(); // disable hook
    }
    EXPECT_EQ(list.ObserverCount(), 0);
}

TEST(ObserverHandleManagerTest, RecordsAllocAddAndFirstOccurrence) {
    ObserverList<IOnPing> list;
    std::vector<std::string> calls;
    Pinger a("a", calls);
    ObserverHandleManager manager;

    // A handle from Alloc is recorded before it is registered anywhere, so the count is 1 while
    // its list is still null.
    ObserverHandlePtr allocated = manager.Alloc();
    ASSERT_TRUE(allocated);
    EXPECT_EQ(allocated->List, nullptr);
    EXPECT_EQ(manager.RecordedCount(), 1u);
    ObserverHandle* object = allocated.get();
    // Registered directly on the list, not through the manager; since the handle object stays the
    // same, the manager's record still covers it.
    list.Add(allocated, &a);
    EXPECT_EQ(allocated.get(), object);
    EXPECT_EQ(allocated->List, &list);

    // The same handle recorded twice: Unobserve forgets one record only.
    manager.Add(allocated);
    // Null is not recorded: the count of 2 comes from Alloc and the Add above.
    manager.Add(nullptr);
    EXPECT_EQ(manager.RecordedCount(), 2u);
    // The subscription ends at once, though one of the two records remains.
    manager.Unobserve(allocated);
    EXPECT_EQ(manager.RecordedCount(), 1u);
    EXPECT_EQ(list.ObserverCount(), 0);

    // The remaining record is enough for Clear to end this new registration of the same handle.
    list.Add(allocated, &a);
    manager.Clear();
    EXPECT_EQ(list.ObserverCount(), 0);
}

TEST(ObserverHandleManagerTest, DestroyedManagerEndsItsSubscriptions) {
    ObserverList<IOnPing> list;
    std::vector<std::string> calls;
    Pinger a("a", calls);
    {
        ObserverHandleManager manager;
        manager.Observe(list, &a);
        // The move hands over the records without ending anything. When the block closes, the
        // subscription ends with the new owner.
        ObserverHandleManager moved(std::move(manager));
        EXPECT_EQ(list.ObserverCount(), 1);
    }
    EXPECT_EQ(list.ObserverCount(), 0);
}

TEST_F(ObserverListTest, NestedPassWalksASnapshotOfItsOwnAndTheOuterPassGoesOn) {
    Subscribe(3);
    Pinger late("late", calls);
    ObserverHandlePtr lateHandle;
    // "1" subscribes another observer and raises the same event again, once.
    observers[1]->action = [&] {
        // The inner pass calls "1" again, and without this return it would start passes without
        // end.
        if (lateHandle) return;
        list.Add(lateHandle, &late);
        // The brackets mark in the log where the inner pass begins and ends.
        calls.push_back("[");
        list.Dispatch(0);
        calls.push_back("]");
    };
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "[", "0", "1", "2", "late", "]", "2"}))
        << "the inner pass sees the new observer, the outer one keeps its own snapshot";
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "2", "late"}));
}

TEST_F(ObserverListTest, NestedPassAfterARemovalSeesTheChangeAndTheOuterPassDoesNot) {
    Subscribe(4);
    bool once = true;
    // "1" ends "3" and "0" ("2" takes the first place), then raises the event again.
    observers[1]->action = [&] {
        // Keeps the inner call of "1", and any later pass, from starting the whole action again.
        if (!once) return;
        once = false;
        handles[3]->Dispose();
        handles[0]->Dispose();
        calls.push_back("[");
        list.Dispatch(0);
        calls.push_back("]");
    };
    // Ending "3" and "0" leaves 2 1, which is what the inner pass walks. The outer one still has
    // "2" and "3" ahead in its snapshot of 0 1 2 3.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "1", "[", "2", "1", "]", "2", "3"}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"2", "1"}));
    ExpectIndexInvariant();
}

TEST_F(ObserverListTest, ChangesDuringADispatchInsideADispatchLeaveBothPassesWhole) {
    // The inner pass removes while the outer one also walks; many additions grow the storage.
    Subscribe(3);
    std::vector<std::unique_ptr<Pinger>> extra;
    // Sized beforehand, so the handles do not move while observers are being added.
    std::vector<ObserverHandlePtr> extraHandles(100);
    // Tells the actions which pass they are in: 0 in the outer one, 1 in the inner one.
    int depth = 0;
    observers[0]->action = [&] {
        // The inner pass calls "0" as well and must not open a third; once the extra observers
        // exist, this action is over for good.
        if (depth > 0 || !extra.empty()) return;
        ++depth;
        list.Dispatch(0);
        --depth;
    };
    observers[2]->action = [&] {
        // Acts in the inner pass only, while the outer one is still waiting at its first observer.
        if (depth != 1 || !extra.empty()) return;
        handles[1]->Dispose();
        for (std::size_t i = 0; i < extraHandles.size(); ++i) {
            extra.push_back(std::make_unique<Pinger>("x", calls));
            list.Add(extraHandles[i], extra.back().get());
        }
    };
    // The first "0" belongs to the outer pass, then come 0 1 2 of the inner pass and the 1 2 left
    // of the outer one. None of the hundred additions shows up yet.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "0", "1", "2", "1", "2"}));
    // Three observers less "1" plus a hundred new ones make 102.
    EXPECT_EQ(list.ObserverCount(), 102);
    calls.clear();
    depth = 1;
    list.Dispatch(0);
    std::vector<std::string> expected{"0", "2"};
    // Fills the places behind the two names with "x", one for each added observer.
    expected.resize(102, "x");
    EXPECT_EQ(calls, expected);
}

TEST(ObserverListLifetime, ListDestroyedInsideDispatchEndsIt) {
    std::vector<std::string> calls;
    Pinger a("a", calls);
    Pinger b("b", calls);
    ObserverHandlePtr ha, hb;
    auto list = std::make_unique<ObserverList<IOnPing>>();
    list->Add(ha, &a);
    list->Add(hb, &b);
    // The list is destroyed while its own Dispatch is still running, so after the call returns the
    // pass must stop without touching it.
    a.action = [&] { list.reset(); };
    list->Dispatch(0);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    // An observer that was not reached has its handle released as well.
    EXPECT_EQ(hb->List, nullptr);
}

TEST_F(ObserverListTest, OverlappingPassesKeepTheirOwnSnapshots) {
    // Passes that do not end in the order they began (routines holding them open across frames).
    Subscribe(2);
    // Takes up to the given number of names and moves the caller's iterator along. The bound of 5
    // is above every snapshot here, so it only stops a pass that fails to end.
    auto names = [](auto& sequence, auto& it, int steps) {
        std::vector<std::string> out;
        for (int i = 0; i < steps && !(it == sequence.end()); ++i, ++it)
            out.push_back(static_cast<Pinger*>(*it)->name);
        return out;
    };
    auto first = list.Enumerate();
    auto a = first.begin(); // 0 1
    Subscribe(1);
    auto second = list.Enumerate();
    auto b = second.begin(); // 0 1 2
    EXPECT_EQ(names(first, a, 5), (std::vector<std::string>{"0", "1"}));
    // The last observer takes the first place, so the list is now 2 1 while the second pass still
    // holds 0 1 2.
    handles[0]->Dispose();
    auto third = list.Enumerate();
    auto c = third.begin(); // 2 1: takes the buffer the first pass gave back
    EXPECT_EQ(names(second, b, 5), (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(names(third, c, 5), (std::vector<std::string>{"2", "1"}));
}

TEST_F(ObserverListTest, CheckedPassSkipsObserversThatLeaveBeforeTheirTurn) {
    Subscribe(4);
    Pinger late("late", calls);
    ObserverHandlePtr lateHandle;
    std::vector<std::string> seen;
    // Unlike Enumerate, this sequence checks before each step whether the observer's subscription
    // from the start of the pass still stands.
    auto sequence = list.EnumerateChecked();
    for (IOnPing* observer : sequence) {
        seen.push_back(static_cast<Pinger*>(observer)->name);
        // The changes are made once, after the first observer.
        if (seen.size() != 1) continue;
        // Between two calls (where a routine waits for frames): "1" leaves for good, "2" leaves and
        // comes back with the same handle, "3" is destroyed, a new observer arrives.
        handles[1]->Dispose();
        handles[2]->Dispose();
        // The handle is registered again, but this is a new subscription, so the running pass must
        // not call "2".
        list.Add(handles[2], observers[2].get());
        handles[3]->Dispose();
        // The observer's memory is gone. The pass has to decide by the subscription and not look
        // at the object.
        observers[3].reset();
        list.Add(lateHandle, &late);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0"}))
        << "an observer subscribed during a pass is first called by the next one";
    // The steps leave 0 3 2 after "1" goes, 0 3 after "2", 0 3 2 when "2" returns, 0 2 after "3",
    // and 0 2 late at the end.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "2", "late"}));
    // An unchecked pass still calls its whole snapshot.
    observers[0]->action = [&] { lateHandle->Dispose(); };
    // "late" is ended by "0" before its turn and is still called in this pass; the next one no
    // longer has it.
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "2", "late"}));
    EXPECT_EQ(Pass(), (std::vector<std::string>{"0", "2"}));
}

TEST(ObserverListLifetime, ListDestroyedDuringAnOpenPassEndsThatPass) {
    std::vector<std::string> calls;
    Pinger a("a", calls);
    Pinger b("b", calls);
    ObserverHandlePtr ha, hb;
    auto list = std::make_unique<ObserverList<IOnPing>>();
    list->Add(ha, &a);
    list->Add(hb, &b);
    auto checked = list->EnumerateChecked();
    // A plain pass through the untyped interface, open at the same time as the checked one.
    auto plain = static_cast<IObserverList<>&>(*list).Enumerate();
    auto c = checked.begin();
    auto p = plain.begin();
    EXPECT_EQ(*c, &a);
    // Both passes have taken their snapshots and stand at "a" when the list goes away.
    list.reset();
    ++c;
    // A plain pass otherwise yields its whole snapshot, but the end of the list cuts it short
    // before "b".
    ++p;
    EXPECT_TRUE(c == checked.end());
    EXPECT_TRUE(p == plain.end());
    EXPECT_EQ(ha->List, nullptr);
}

} // namespace
