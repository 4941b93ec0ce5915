// The published hard-to-round arguments (tests/data/hard-cases), read without the C
// library's strtod, whose hexadecimal parsing is not the same in every C runtime the
// tests run on.
#ifndef QFCDF_TESTS_HARD_CASES_H
#define QFCDF_TESTS_HARD_CASES_H

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// A hexadecimal double as the hard-case files have it: [-]0x1.hhhp+e, 0x0.hhhp-1022, 0x1p+e.
inline bool parse_hex(const std::string& text, double& d)
{
    const bool negative = !text.empty() && text[0] == '-';
    const std::string s = negative || (!text.empty() && text[0] == '+') ? text.substr(1) : text;
    if (s.size() < 5 || s[0] != '0' || s[1] != 'x' || (s[2] != '0' && s[2] != '1')) {
        return false;
    }
    std::uint64_t significand = static_cast<std::uint64_t>(s[2] - '0');
    std::size_t k = 3;
    int digits = 0;
    if (s[k] == '.') {
        for (++k; k < s.size() && s[k] != 'p'; ++k, ++digits) {
            const char c = s[k];
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (v < 0 || digits == 13) {
                return false;
            }
            significand = significand * 16 + static_cast<std::uint64_t>(v);
        }
    }
    if (k >= s.size() || s[k] != 'p') {
        return false;
    }
    const int exponent = std::atoi(s.c_str() + k + 1);
    significand <<= 4 * (13 - digits);
    d = std::ldexp(static_cast<double>(significand), exponent - 52);
    d = negative ? -d : d;
    return true;
}

// The arguments of a hard-case file, in its order; comment lines (#) are skipped.
inline std::vector<double> read_hard_cases(const char* path)
{
    std::vector<double> cases;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        double d;
        if (!line.empty() && line[0] != '#' && parse_hex(line, d)) {
            cases.push_back(d);
        }
    }
    return cases;
}

#endif
