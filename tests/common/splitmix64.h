// SplitMix64 (Steele, Lea and Flood): a small generator whose sequence is fixed by its seed,
// so that every machine and every build, natively and under Wine, draws the same arguments.
#ifndef QFCDF_TESTS_SPLITMIX64_H
#define QFCDF_TESTS_SPLITMIX64_H

#include <cstdint>

struct SplitMix64 {
    std::uint64_t state;
    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }
};

#endif
