#pragma once
// The engine's shared, seedable random generator. One stream per engine, so a headless run with a
// given seed is reproducible. Every draw is mapped from the raw 64-bit stream by hand rather than
// through the standard distributions, whose output differs between standard libraries.
#include "platform/math/Quaternion.h"
#include "platform/math/Vector.h"

#include <cstdint>
#include <random>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) : gen_(seed) {}
    // The process-wide stream the engine reseeds from its --seed option.
    static Random& Shared();

    void Seed(uint64_t seed) { gen_.seed(seed); }
    // Float in [min, max], both ends possible.
    float Range(float min, float max);
    // Integer in [min, max), max excluded; min when max <= min.
    int Range(int min, int max);
    // Float in [0, 1], both ends possible.
    float value();
    Vector2 insideUnitCircle();
    Vector3 insideUnitSphere();
    Vector3 onUnitSphere();
    Quaternion rotation();
    std::mt19937_64& generator() { return gen_; }

private:
    std::mt19937_64 gen_;
};

} // namespace eng
