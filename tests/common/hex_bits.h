// Doubles passed between the test programs and Octave or Python as the 16 hexadecimal
// digits of their bits (Octave's num2hex), so that the same doubles arrive everywhere.
#ifndef QFCDF_TESTS_HEX_BITS_H
#define QFCDF_TESTS_HEX_BITS_H

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The double whose bits text gives; false unless text is exactly 16 hex digits.
inline bool parse_bits(const char* text, double* value)
{
    char* end = nullptr;
    const std::uint64_t bits = std::strtoull(text, &end, 16);
    if (std::strlen(text) != 16 || *end != '\0') {
        return false;
    }
    std::memcpy(value, &bits, sizeof bits);
    return true;
}

// The bits of value as 16 hex digits on stdout, with nothing after them.
inline void print_bits(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::printf("%016" PRIx64, bits);
}

#endif
