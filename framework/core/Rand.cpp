/*
 * Draws gameplay random numbers from static state shared by the whole program. Integer draws, and
 * the Bool and Char results built on them, advance one private stream; float draws do not advance
 * it. The first draw seeds that stream from the clock unless Seed has already run.
 */
#include "framework/core/Rand.h"

#include <chrono>

namespace Groundwork {

bool Rand::isInit = false;
eng::Random Rand::rand;

void Rand::Init() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    rand.Seed(static_cast<uint64_t>(ticks));
    isInit = true;
}

void Rand::Seed(uint32_t seed) {
    rand.Seed(seed);
    // Without the flag, the next draw would replace this seed with the clock's.
    isInit = true;
}

int32_t Rand::Int(int32_t count) { return Int(0, count); }

// Unbiased over [begin, count); begin for an empty or inverted range.
int32_t Rand::Int(int32_t begin, int32_t count) {
    if (!isInit) Init();
    return rand.Range(begin, count);
}

float Rand::Float(float count) { return Float(0.0f, count); }

float Rand::Float(float begin, float count) {
    if (!isInit) Init();
    return eng::Random::Shared().Range(begin, count);
}

bool Rand::Bool(int32_t truePercentage) { return truePercentage >= Int(100); }

char32_t Rand::Char() { return static_cast<char32_t>(Int(1040, 1072)); }

} // namespace Groundwork
