#pragma once
// Random numbers for gameplay. Integers come from a stream of their own over half-open ranges,
// floats from the engine's shared stream over closed ranges. Both are eng::Random, which maps the
// standard twister's raw output to ranges by hand (the standard distributions' results differ between
// standard libraries), so one seed gives the same game on every platform.
#include "platform/math/Random.h"

#include <cstdint>

namespace Groundwork {

class Rand {
public:
    Rand() = delete;

    // Seeds the generator from the clock. Called once, lazily, by the first draw.
    static void Init();
    // Reseeds the generator so a run can be reproduced (tests, headless runs).
    static void Seed(uint32_t seed);

    // [0, count); 0 when count <= 0.
    static int32_t Int(int32_t count);
    // [begin, count): the second argument is the excluded upper bound. begin when count <= begin.
    static int32_t Int(int32_t begin, int32_t count);
    // [0, count], both ends possible, from the engine's shared generator.
    static float Float(float count);
    // [begin, count], both ends possible, from the engine's shared generator.
    static float Float(float begin, float count);
    // True when truePercentage >= r for r drawn in [0, 100): p in 0..99 is true (p + 1) times in 100,
    // 99 or more always, a negative value never.
    static bool Bool(int32_t truePercentage);
    // One of the 32 Cyrillic capital letters U+0410..U+042F, as a code point.
    static char32_t Char();

private:
    static bool isInit;
    static eng::Random rand;
};

} // namespace Groundwork
