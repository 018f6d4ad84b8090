/*
 * Checks that captures nest: a line goes to the innermost capture alone, and when that one is
 * destroyed the capture around it receives lines again.
 */
#include "platform/services/Log.h"

#include <gtest/gtest.h>

using namespace eng;

TEST(Log, CaptureSeesLinesAndRestoresPreviousSink) {
    LogCapture outer;
    {
        LogCapture inner;
        Log::Warn("inner line");
        EXPECT_TRUE(inner.Contains("inner"));
        ASSERT_EQ(inner.lines().size(), 1u);
        EXPECT_EQ(inner.lines()[0].level, LogLevel::Warning);
    }
    Log::Error("outer line");
    EXPECT_FALSE(outer.Contains("inner"));
    ASSERT_EQ(outer.lines().size(), 1u);
    EXPECT_EQ(outer.lines()[0].text, "outer line");
}
