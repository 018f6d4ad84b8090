#include "framework/core/Rand.h"

#include "platform/math/Random.h"

#include <chrono>

namespace Groundwork {

bool Rand::isInit = false;
std::mt19937 Rand::rand;

void Rand::Init() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    rand.seed(static_cast<uint32_t>(ticks) ^ static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32));
    isInit = true;
}

void Rand::Seed(uint32_t seed) {
    rand.seed(seed);
    isInit = true;
}

int32_t Rand::Int(int32_t count) { return Int(0, count); }

int32_t Rand::Int(int32_t begin, int32_t count) {
    if (!isInit) Init();
    // An empty or inverted range would be undefined for the distribution.
    if (count <= begin) return begin;
    return std::uniform_int_distribution<int32_t>(begin, count - 1)(rand);
}

float Rand::Float(float count) { return Float(0.0f, count); }

float Rand::Float(float begin, float count) {
    if (!isInit) Init();
    return eng::Random::Shared().Range(begin, count);
}

bool Rand::Bool(int32_t truePercentage) { return truePercentage >= Int(100); }

char32_t Rand::Char() { return static_cast<char32_t>(Int(1040, 1072)); }

} // namespace Groundwork
