#pragma once

#include <cstdint>

// A pseudo-random sequence fixed by its seed (SplitMix64), the same on every platform and library,
// so a seeded layout can be reproduced and compared.
class SeededRandom {
public:
    explicit SeededRandom(std::int64_t seed) : state_(std::uint64_t(seed)) {}

    // Uniform in [0, 1), 53-bit resolution.
    double uniform() { return double(next() >> 11) * 0x1.0p-53; }
    // Uniform from 0 to n - 1 (n > 0), by rejection so no value is favoured.
    int below(int n) {
        const std::uint64_t bound = std::uint64_t(n);
        const std::uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        std::uint64_t x;
        do x = next();
        while (x >= limit);
        return int(x % bound);
    }

private:
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::uint64_t state_;
};
