/*
 * Checks the core helpers against fixed expectations: random draws, small math functions,
 * animation steps and debug log output. The random tests seed before drawing: integers, characters
 * and booleans through Rand::Seed, floats through the engine's shared generator. Generator state
 * carries over from one call to the next, so an extra draw ahead of a pinned value shifts what
 * follows. The animation functions keep no visible state of their own here; the caller passes the
 * current value, and for the ping-pong also the direction, and gets them updated in place. The log
 * tests keep a capture object alive while they write, then compare the lines it collected.
 */
#include "framework/core/DebugOnly.h"
#include "framework/core/Matt.h"
#include "framework/core/ProcessAnim.h"
#include "framework/core/Rand.h"

#include "platform/math/Random.h"
#include "platform/services/Log.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <list>
#include <set>
#include <string>
#include <vector>

using namespace Groundwork;

namespace {

constexpr int kDraws = 100000;

TEST(RandTest, IntegerRangesExcludeTheUpperBound) {
    Rand::Seed(20240611);
    std::array<int, 5> seen{};
    for (int i = 0; i < kDraws; ++i) {
        const int v = Rand::Int(5);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 5);
        // The assertions above leave the test on failure, so an out-of-range draw never indexes
        // the array.
        ++seen[v];
        // A range one wide has a single possible result, which shows that 4 is excluded.
        ASSERT_EQ(Rand::Int(3, 4), 3);
        const int w = Rand::Int(-2, 2);
        ASSERT_GE(w, -2);
        ASSERT_LT(w, 2);
    }
    // About 20000 hits are expected per value, so the floor of 10000 catches a missing or badly
    // starved value without depending on exact counts.
    for (int count : seen) EXPECT_GT(count, kDraws / 10); // each of five values near a fifth
    // An empty range returns its lower bound: 0 for Int(0), 7 for Int(7, 7).
    EXPECT_EQ(Rand::Int(0), 0);
    EXPECT_EQ(Rand::Int(7, 7), 7);
}

TEST(RandTest, SeedReproducesTheIntegerStream) {
    Rand::Seed(99);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(Rand::Int(1000));
    // Seeding again with the same number must restart the stream, whatever was drawn in between.
    Rand::Seed(99);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(Rand::Int(1000), first[i]);
}

// The ranges are mapped from the raw stream with our own arithmetic, not the standard
// distributions, so one seed gives the same game with every standard library. These values come
// from an independent model of the 64-bit twister and the mapping.
TEST(RandTest, SeededSequenceIsPinned) {
    Rand::Seed(20240611);
    std::vector<int> ints;
    for (int i = 0; i < 6; ++i) ints.push_back(Rand::Int(1000));
    EXPECT_EQ(ints, (std::vector<int>{285, 256, 593, 959, 636, 445}));
    // Only the vector is reset. The generator is not reseeded, so the next values continue the
    // same stream and the order of these blocks is part of what is pinned.
    ints.clear();
    for (int i = 0; i < 6; ++i) ints.push_back(Rand::Int(-5, 5));
    EXPECT_EQ(ints, (std::vector<int>{-1, -3, 4, 2, 3, 1}));
    std::u32string chars;
    for (int i = 0; i < 4; ++i) chars.push_back(Rand::Char());
    EXPECT_EQ(chars, U"\u0418\u0418\u0418\u041A");
    std::vector<bool> bools; // draws 19, 57, 68, 68, 5, 91 against 50
    for (int i = 0; i < 6; ++i) bools.push_back(Rand::Bool(50));
    EXPECT_EQ(bools, (std::vector<bool>{true, false, false, false, true, false}));

    // Floats come from the engine's shared generator: k / 2^24 of the range, so 256 * k / 2^24 here.
    eng::Random::Shared().Seed(77);
    std::vector<float> floats;
    for (int i = 0; i < 4; ++i) floats.push_back(Rand::Float(256.0f));
    // 256 / 2^24 is 1 / 65536, so the first value is 11751177 / 65536, about 179.3. Each k is
    // below 2^24 and fits a float's mantissa, which makes exact comparison valid.
    EXPECT_EQ(floats, (std::vector<float>{11751177 / 65536.0f, 4045633 / 65536.0f, 10074133 / 65536.0f,
                                          11365374 / 65536.0f}));
}

TEST(RandTest, FloatRangesIncludeBothEnds) {
    eng::Random::Shared().Seed(7);
    EXPECT_EQ(Rand::Float(2, 2), 2.0f);
    EXPECT_EQ(Rand::Float(0), 0.0f);
    // Both start beyond the opposite end of the range, so the first draw replaces them.
    float low = 10, high = -10;
    for (int i = 0; i < kDraws; ++i) {
        const float v = Rand::Float(-1.5f, 3.0f);
        ASSERT_GE(v, -1.5f);
        // The upper end is a permitted result here, unlike in the integer ranges.
        ASSERT_LE(v, 3.0f);
        low = std::min(low, v);
        high = std::max(high, v);
        const float u = Rand::Float(0.25f);
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 0.25f);
    }
    // Spread over the range, not stuck at one end.
    EXPECT_LT(low, -1.4f);
    // The top 0.1 of a range 4.5 wide should receive about 2 percent of the draws, some 2200 of
    // 100000, so missing it means the spread is wrong.
    EXPECT_GT(high, 2.9f);
}

struct BoolCase {
    int truePercentage;
    int minTrue; // out of kDraws
    // Inclusive, like minTrue; the two are equal where the outcome is certain.
    int maxTrue;
};

class RandBoolTest : public ::testing::TestWithParam<BoolCase> {};

// p gives true (p + 1) times in 100. Bounds are about six standard deviations wide, with a fixed
// seed, and still tell p from p + 1 where it matters.
TEST_P(RandBoolTest, TrueWithProbabilityOfPercentagePlusOne) {
    const BoolCase& c = GetParam();
    Rand::Seed(4242);
    int trues = 0;
    for (int i = 0; i < kDraws; ++i) trues += Rand::Bool(c.truePercentage) ? 1 : 0;
    EXPECT_GE(trues, c.minTrue);
    EXPECT_LE(trues, c.maxTrue);
}

// Percentage 0 still gives true about 1000 times in 100000, and 50 about 51000 times, with a lower
// bound that rules out an even 50000. False is impossible from 99 up, and true is impossible at
// -1.
INSTANTIATE_TEST_SUITE_P(Cases, RandBoolTest,
                         ::testing::Values(BoolCase{-1, 0, 0}, BoolCase{0, 800, 1200},
                                           BoolCase{50, 50500, 51500}, BoolCase{98, 98700, 99300},
                                           BoolCase{99, kDraws, kDraws}, BoolCase{100, kDraws, kDraws}));

TEST(RandTest, CharIsACyrillicCapital) {
    Rand::Seed(5);
    std::set<char32_t> seen;
    for (int i = 0; i < 10000; ++i) {
        const char32_t c = Rand::Char();
        ASSERT_GE(c, U'\u0410');
        ASSERT_LE(c, U'\u042F');
        seen.insert(c);
    }
    // U+0410 to U+042F holds 32 code points. With 10000 draws each is expected about 312 times, so
    // a smaller set means some letter cannot be drawn.
    EXPECT_EQ(seen.size(), 32u);
}

struct GetY2Case {
    float X1, X2, X3, Y1, Y3, expected;
};

TEST(MattTest, GetY2IsAClampedLinearMap) {
    // X2 is mapped from X1..X3 onto Y1..Y3, which may descend: {2, 3, 6, 10, 0} gives 10 + (3 - 2)
    // / (6 - 2) * (0 - 10) = 7.5. X2 outside the range takes the nearer end's Y, and a zero-width
    // range yields Y1 instead of dividing by zero.
    const GetY2Case cases[] = {
        {0, 5, 10, 100, 200, 150}, {0, -1, 10, 100, 200, 100}, {0, 12, 10, 100, 200, 200},
        {0, 0, 10, 100, 200, 100}, {0, 10, 10, 100, 200, 200}, {3, 3, 3, 7, 9, 7},
        {2, 3, 6, 10, 0, 7.5f},    {0, 1, 4, -4, 4, -2},
    };
    for (const GetY2Case& c : cases)
        EXPECT_FLOAT_EQ(Matt::Get_Y2(c.X1, c.X2, c.X3, c.Y1, c.Y3), c.expected)
            << c.X1 << " " << c.X2 << " " << c.X3;
}

TEST(MattTest, IdenticalUsesStrictBounds) {
    struct Case {
        float f1, f2, p;
        bool expected;
    };
    // The difference must be smaller than p, so a tolerance of 0 rejects even equal numbers. The
    // 0.5 boundary cases are exact in binary, so rounding cannot blur them.
    const Case cases[] = {
        {1, 1, 0, false},       {1, 1, 0.01f, true},   {1.5f, 1, 0.5f, false},
        {0.5f, 1, 0.5f, false}, {1.4f, 1, 0.5f, true}, {0.6f, 1, 0.5f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Matt::Identical_float(c.f1, c.f2, c.p), c.expected) << c.f1 << " " << c.f2 << " " << c.p;

    EXPECT_TRUE(Matt::Identical_vektor(eng::Vector2(1, 2), eng::Vector2(1.05f, 1.95f), 0.1f));
    // One axis out of tolerance is enough to fail: y is off by 0.2 here, x in the next line.
    EXPECT_FALSE(Matt::Identical_vektor(eng::Vector2(1, 2), eng::Vector2(1.05f, 2.2f), 0.1f));
    EXPECT_FALSE(Matt::Identical_vektor(eng::Vector2(1, 2), eng::Vector2(1.2f, 2), 0.1f));
    EXPECT_TRUE(Matt::Identical_vektor(eng::Vector3(1, 2, 3), eng::Vector3(1, 2, 3.05f), 0.1f));
    EXPECT_FALSE(Matt::Identical_vektor(eng::Vector3(1, 2, 3), eng::Vector3(1, 2, 3.2f), 0.1f));
    EXPECT_FALSE(Matt::Identical_vektor(eng::Vector3(1, 2, 3), eng::Vector3(1, 2, 3), 0));
}

TEST(ProcessAnimTest, PingPongTakesSecPerLegAndTurnsAtTheEnds) {
    bool goUp = true;
    float now = 0;
    // step = (1 - 0) / 2 * 0.25 = 0.125, exact in binary.
    for (int i = 0; i < 8; ++i) ProcessAnim::ProcessAnimation(0, 1, 2, goUp, now, 0.25f);
    EXPECT_EQ(now, 1.0f);
    // The ninth call is spent on the turn: the value stays at 1 and only the direction flips.
    // Movement down starts with the call after it.
    ProcessAnim::ProcessAnimation(0, 1, 2, goUp, now, 0.25f);
    EXPECT_EQ(now, 1.0f);
    EXPECT_FALSE(goUp);
    ProcessAnim::ProcessAnimation(0, 1, 2, goUp, now, 0.25f);
    EXPECT_EQ(now, 0.875f);
    // From 0.875, seven steps of 0.125 reach 0 and the eighth makes the turn.
    for (int i = 0; i < 8; ++i) ProcessAnim::ProcessAnimation(0, 1, 2, goUp, now, 0.25f);
    EXPECT_EQ(now, 0.0f);
    EXPECT_TRUE(goUp);
    ProcessAnim::ProcessAnimation(0, 1, 2, goUp, now, 0.25f);
    EXPECT_EQ(now, 0.125f);
}

TEST(ProcessAnimTest, RampRestartsAtStartOncePastFinish) {
    struct Case {
        float start, finish, sec, now, deltaTime, expected;
    };
    // The step is (finish - start) / sec * deltaTime, so {2, -2, 2} with 0.5 moves by -1 per call.
    // Overshoot is discarded: 0.9 + 0.25 restarts at 0, not at 0.15. A flat ramp keeps its current
    // value, even one that differs from start.
    const Case cases[] = {
        {0, 1, 1, 0.5f, 0.25f, 0.75f}, // rising
        {0, 1, 1, 0.75f, 0.25f, 1.0f}, // at finish, not past it
        {0, 1, 1, 0.9f, 0.25f, 0.0f},  // past finish: back to start
        {2, -2, 2, 0.0f, 0.5f, -1.0f}, // falling
        {2, -2, 2, -1.5f, 0.5f, 2.0f}, // past finish downwards: back to start
        {3, 3, 1, 1.25f, 0.5f, 1.25f}, // flat: stays
        {3, 3, 0, 1.25f, 0.5f, 1.25f}, // flat with no duration: stays
    };
    for (const Case& c : cases) {
        // The function updates its argument in place, so it needs a copy of the constant case.
        float now = c.now;
        ProcessAnim::ProcessAnimation2(c.start, c.finish, c.sec, now, c.deltaTime);
        EXPECT_FLOAT_EQ(now, c.expected) << c.start << " -> " << c.finish << " from " << c.now;
    }
}

TEST(DebugOnlyTest, WrappersWriteAtTheirLevels) {
    eng::LogCapture log;
    DebugOnly::Message("hello");
    DebugOnly::Warn("careful");
    DebugOnly::Error("broken");
    DebugOnly::Check(true, "never shown");
    DebugOnly::Check(false, "size is negative");
    // Five calls leave four lines because a check that holds writes nothing. Asserting the count
    // first protects the indexing below.
    ASSERT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(log.lines()[0].level, eng::LogLevel::Info);
    EXPECT_EQ(log.lines()[0].text, "hello");
    EXPECT_EQ(log.lines()[1].level, eng::LogLevel::Warning);
    EXPECT_EQ(log.lines()[2].level, eng::LogLevel::Error);
    EXPECT_EQ(log.lines()[3].level, eng::LogLevel::Error);
    EXPECT_EQ(log.lines()[3].text, "Debug check failed: size is negative");
}

TEST(DebugOnlyTest, ListsLogOneLineOfIndexedEntries) {
    eng::LogCapture log;
    DebugOnly::List(std::vector<std::string>{"a", "b"});
    // An empty list still writes a line, with empty text.
    DebugOnly::List(std::vector<int>{});
    DebugOnly::List(std::vector<float>{1.5f, 0.1f});
    DebugOnly::Array(std::list<int>{3, 1, 2});
    DebugOnly::Array(std::array<const char*, 1>{"x"});
    DebugOnly::List_Vector2(std::vector<eng::Vector2>{{1.5f, 0.5f}, {0, -2.004f}, {12.345f, -0.125f}});
    ASSERT_EQ(log.lines().size(), 6u);
    for (const auto& line : log.lines()) EXPECT_EQ(line.level, eng::LogLevel::Info);
    EXPECT_EQ(log.lines()[0].text, "0 - a ...1 - b ...");
    EXPECT_EQ(log.lines()[1].text, "");
    EXPECT_EQ(log.lines()[2].text, "0 - 1.5 ...1 - 0.1 ...");
    EXPECT_EQ(log.lines()[3].text, "0 - 3 ...1 - 1 ...2 - 2 ...");
    EXPECT_EQ(log.lines()[4].text, "0 - x ...");
    // Vector components go by the short number format: 0 becomes empty text, 0.5 loses its leading
    // zero and -0.125 rounds to -.13. The plain float list above keeps 0.1 as it is.
    EXPECT_EQ(log.lines()[5].text, "0 - (1.5, .5) ...1 - (, -2) ...2 - (12.35, -.13) ...");
}

TEST(DebugOnlyTest, HashFormatKeepsAtMostTwoDecimals) {
    struct Case {
        float value;
        const char* text;
    };
    // Rounding comes before trimming, so 99.996 becomes 100 and -0.004 becomes empty text with no
    // stray minus sign. Trailing zeros and a lone leading zero are dropped, and the tie 0.125
    // rounds away from zero.
    const Case cases[] = {
        {0, ""},         {0.001f, ""},         {-0.004f, ""},    {0.5f, ".5"},   {-0.5f, "-.5"},
        {1, "1"},        {1.5f, "1.5"},        {1.05f, "1.05"},  {2.004f, "2"},  {0.125f, ".13"},
        {-1.999f, "-2"}, {123456.f, "123456"}, {99.996f, "100"}, {0.01f, ".01"},
    };
    for (const Case& c : cases) EXPECT_EQ(DebugOnly::FormatHash2(c.value), c.text) << c.value;
    // Values that are not finite are spelled out as words instead of passing through the digit
    // rules.
    EXPECT_EQ(DebugOnly::FormatHash2(std::nanf("")), "NaN");
    EXPECT_EQ(DebugOnly::FormatHash2(-INFINITY), "-Infinity");
}

} // namespace
