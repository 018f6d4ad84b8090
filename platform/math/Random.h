#pragma once
// The engine's shared, seedable random generator. One stream per engine, so a headless run with a
// given seed is reproducible.
#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    void Seed(uint64_t seed) { gen_.seed(seed); }
    // Float in [min, max], both ends possible.
    float Range(float min, float max);
    // Integer in [min, max), max excluded; min when max <= min.
    int Range(int min, int max);
    // Float in [0, 1], both ends possible.
    float value();
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

} // namespace eng
