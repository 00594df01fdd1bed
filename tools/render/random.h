// The one source of randomness of the renderer and the trainer: splitmix64,
// small, fast and the same numbers on every platform, seeded from the inputs
// it serves.
#pragma once
#include <cmath>
#include <cstdint>

struct Random {
    uint64_t state;

    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1), 53 bits.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Sum of four uniforms scaled to unit variance: close enough to normal
    // for grain, and free of library transcendental functions.
    double Normal() { return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * std::sqrt(3.0); }
};

// A seed for one (seed, a, b, c) combination.
inline uint64_t MixSeed(uint64_t seed, uint64_t a, uint64_t b, uint64_t c) {
    Random random{seed ^ (a * 0x100000001B3ull) ^ (b << 24) ^ (c << 48)};
    random.Next();
    return random.Next();
}
