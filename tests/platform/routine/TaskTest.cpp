/*
 * Checks how a task and its source share one completion state. A TaskSource settles the state and
 * the Task objects taken from it, or copied, read it, so the tests complete through one handle and
 * look through another. The first settlement wins and later ones are refused by returning false.
 * The WhenAll tests then build one task from several and check when it completes and which error
 * it carries.
 */
#include "platform/routine/Task.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace eng;

namespace {
// Rethrows the stored exception, because an exception_ptr gives no direct access to its text. Call
// it only on a faulted task: rethrowing a null pointer is undefined.
std::string ErrorText(const Task& task) {
    try {
        std::rethrow_exception(task.Error());
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}
} // namespace

TEST(Task, UnboundTaskHasNothingToWaitFor) {
    EXPECT_TRUE(Task().IsCompleted());
    EXPECT_TRUE(Task::Completed().IsCompleted());
    EXPECT_FALSE(Task::Completed().IsFaulted());
    EXPECT_EQ(Task::Completed().Error(), nullptr);
}

TEST(Task, CopiesTakenBeforeCompletionSeeItAndOnlyTheFirstCompletionCounts) {
    TaskSource source;
    const Task early = source.GetTask();
    TaskSource sourceCopy = source; // as captured by a completion callback
    EXPECT_FALSE(early.IsCompleted());
    EXPECT_FALSE(source.IsCompleted());

    EXPECT_TRUE(sourceCopy.Complete());
    EXPECT_TRUE(early.IsCompleted());
    EXPECT_TRUE(source.GetTask().IsCompleted());
    EXPECT_TRUE(source.IsCompleted());

    // The state is already settled through the copy, so both calls are refused and the late
    // exception leaves the task successful.
    EXPECT_FALSE(source.SetResult());
    EXPECT_FALSE(source.SetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_FALSE(early.IsFaulted());
}

TEST(Task, FailureCompletesTheTaskAndKeepsTheError) {
    TaskSource source;
    EXPECT_TRUE(source.SetException(std::make_exception_ptr(std::runtime_error("tween killed"))));
    const Task task = source.GetTask();
    EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.IsFaulted());
    EXPECT_EQ(ErrorText(task), "tween killed");
    EXPECT_FALSE(source.SetResult());
}

TEST(Task, WhenAllCompletesWithItsLastPartAndReportsTheFirstFailureInListOrder) {
    struct Case {
        const char* name;
        int parts;
        int faultA; // parts failed, by index; -1 for none
        int faultB;
    };
    const Case cases[] = {
        {"all succeed", 3, -1, -1},
        {"one fails", 3, 1, -1},
        {"two fail, list order wins", 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskSource> sources(c.parts);
        std::vector<Task> tasks;
        for (auto& s : sources) tasks.push_back(s.GetTask());
        const Task all = Task::WhenAll(tasks);
        // Complete from the last to the first: the whole is pending until the very last one.
        for (int i = c.parts - 1; i >= 0; --i) {
            // Checked before each part settles: with three parts the whole must still be pending
            // at i = 2, 1 and 0, even when part 2 has already failed.
            EXPECT_FALSE(all.IsCompleted());
            if (i == c.faultA || i == c.faultB)
                sources[i].SetException(
                    std::make_exception_ptr(std::runtime_error("part " + std::to_string(i))));
            else
                sources[i].SetResult();
        }
        EXPECT_TRUE(all.IsCompleted());
        // The lowest failed index, or -1 for none. With faults 2 and 0, part 2 fails first in
        // time, yet the expected text is "part 0".
        const int firstFault = c.faultA < 0   ? c.faultB
                               : c.faultB < 0 ? c.faultA
                                              : std::min(c.faultA, c.faultB);
        EXPECT_EQ(all.IsFaulted(), firstFault >= 0);
        if (firstFault >= 0) {
            EXPECT_EQ(ErrorText(all), "part " + std::to_string(firstFault));
        }
    }
}

TEST(Task, WhenAllOfNothingOrOfCompletedTasksIsCompletedAtOnce) {
    EXPECT_TRUE(Task::WhenAll(std::vector<Task>{}).IsCompleted());
    EXPECT_TRUE(Task::WhenAll(Task::Completed(), Task()).IsCompleted());

    TaskSource pending;
    // The outer task must wait through the inner one: its other part is complete from the start.
    const Task nested = Task::WhenAll(Task::Completed(), Task::WhenAll(pending.GetTask()));
    EXPECT_FALSE(nested.IsCompleted());
    pending.Complete();
    EXPECT_TRUE(nested.IsCompleted());
    EXPECT_FALSE(nested.IsFaulted());
}
