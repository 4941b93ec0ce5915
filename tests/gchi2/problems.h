// The random problems of tests/gchi2/references/general.py, drawn bit for bit as it draws
// them, and the readers of its reference files and of exact.txt.
//
//   Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset
//
// Problem i comes from SplitMix64 and exact operations only (integer draws, significands
// of 52 drawn bits, powers of two, quarters and 256ths), so that Python and C++ make the
// same doubles. The files store, for each problem, its index, the point x, the tail and
// the references, and an FNV-1a hash of the parameters, which read_general() checks
// against the problems regenerated here.
#ifndef QFCDF_TESTS_GCHI2_PROBLEMS_H
#define QFCDF_TESTS_GCHI2_PROBLEMS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "hex_bits.h"
#include "splitmix64.h"

namespace gchi2refs {

// The seed of the files general-1000.txt and general-long.txt.
constexpr std::uint64_t kSeed = 0x6763686932636466u;

struct Problem {
    std::vector<double> w, k, lambda;
    double s = 0.0;
    double offset = 0.0;
};

class Draws {
public:
    explicit Draws(std::uint64_t state) : g_{state} {}
    std::uint64_t next() { return g_.next(); }
    std::uint64_t below(std::uint64_t n) { return g_.next() % n; }
    // 1 + j / 2^52, j from the top 52 bits of a draw: a double in [1, 2), exactly.
    double significand() { return 1.0 + std::ldexp(static_cast<double>(g_.next() >> 12), -52); }

private:
    SplitMix64 g_;
};

// The generator of problem index: its state is the first draw of SplitMix64(seed + index).
inline Draws stream(std::uint64_t seed, std::uint64_t index)
{
    SplitMix64 first{seed + index};
    return Draws(first.next());
}

// Problem index of the seed, as general.py's problem() draws it (every draw in its order).
inline Problem problem(std::uint64_t seed, std::uint64_t index)
{
    Draws g = stream(seed, index);
    int n = 0;
    for (;;) {  // 1 to 1000 terms, uniform within each octave, octaves equally likely
        const int e = static_cast<int>(g.below(10));
        n = (1 << e) + static_cast<int>(g.below(std::uint64_t{1} << e));
        if (n <= 1000) {
            break;
        }
    }
    const int base = static_cast<int>(g.below(21)) - 10;  // the weights' smallest binary exponent
    const int span = static_cast<int>(g.below(21));       // their spread, up to 20 octaves
    const int signs = static_cast<int>(g.below(8));       // 0-2 positive, 3 negative, 4-7 mixed
    const bool pool = g.below(8) == 0;                    // a pool of 1 to 3 values (ties)

    struct Weight {
        double value;
        int exponent;
    };
    auto weight = [&]() {
        double m = g.significand();
        const int e = base + static_cast<int>(g.below(static_cast<std::uint64_t>(span) + 1));
        if (signs == 3 || (signs >= 4 && static_cast<int>(g.below(5)) < signs - 3)) {
            m = -m;
        }
        return Weight{std::ldexp(m, e), e};
    };
    std::vector<Weight> drawn;
    if (pool) {
        const int count = 1 + static_cast<int>(g.below(3));
        std::vector<Weight> values;
        for (int i = 0; i < count; ++i) {
            values.push_back(weight());
        }
        for (int j = 0; j < n; ++j) {
            drawn.push_back(values[g.below(values.size())]);
        }
    } else {
        for (int j = 0; j < n; ++j) {
            drawn.push_back(weight());
        }
    }
    Problem p;
    int top = drawn[0].exponent;  // |w_j| < 2^(top + 1) for all j
    for (const Weight& d : drawn) {
        p.w.push_back(d.value);
        top = std::max(top, d.exponent);
    }
    auto dof = [&]() {
        if (g.below(2) == 0) {
            return static_cast<double>(1 + g.below(20));       // 1, 2, ..., 20
        }
        return static_cast<double>(2 + g.below(79)) / 4.0;    // 0.5, 0.75, ..., 20
    };
    const int kmode = static_cast<int>(g.below(4));
    if (kmode == 0) {
        p.k.assign(static_cast<std::size_t>(n), 1.0);
    } else if (kmode == 1) {
        p.k.assign(static_cast<std::size_t>(n), dof());
    } else {
        for (int j = 0; j < n; ++j) {
            p.k.push_back(dof());
        }
    }
    if (g.below(2) == 0) {
        p.lambda.assign(static_cast<std::size_t>(n), 0.0);
    } else {
        for (int j = 0; j < n; ++j) {
            p.lambda.push_back(g.below(2) == 0 ? 0.0 : static_cast<double>(g.below(12801)) / 256.0);
        }
    }
    if (g.below(2) == 1) {
        const double m = g.significand();
        const int e = top + static_cast<int>(g.below(9)) - 6;  // 1/128 .. 8 times max |w|
        p.s = std::ldexp(m, e);
    }
    if (g.below(2) == 1) {
        const double m = g.significand();
        const int e = top + static_cast<int>(g.below(9)) - 4;
        p.offset = std::ldexp(m, e);
        if (g.below(2) == 1) {
            p.offset = -p.offset;
        }
    }
    return p;
}

// FNV-1a 64 over the little-endian bytes of n and of w_j, k_j, lambda_j for each j, s, offset.
constexpr std::uint64_t kFnvOffset = 0xCBF29CE484222325u;

inline std::uint64_t fnv1a_word(std::uint64_t h, std::uint64_t word)
{
    for (int i = 0; i < 8; ++i) {
        h ^= (word >> (8 * i)) & 0xFFu;
        h *= 0x100000001B3u;
    }
    return h;
}

inline std::uint64_t fnv1a_double(std::uint64_t h, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return fnv1a_word(h, bits);
}

inline std::uint64_t hash_into(std::uint64_t h, const Problem& p)
{
    h = fnv1a_word(h, p.w.size());
    for (std::size_t j = 0; j < p.w.size(); ++j) {
        h = fnv1a_double(h, p.w[j]);
        h = fnv1a_double(h, p.k[j]);
        h = fnv1a_double(h, p.lambda[j]);
    }
    h = fnv1a_double(h, p.s);
    return fnv1a_double(h, p.offset);
}

inline std::uint64_t hash(const Problem& p) { return hash_into(kFnvOffset, p); }

// One reference: P = P(Q > x) when upper, P(Q <= x) otherwise, and the density f(x).
// The decimal strings carry 34 digits; the doubles are the strings read by strtod (P and f
// are 0 below the smallest double, their logs are not).
struct Reference {
    std::string name;       // the index, or exact.txt's name
    bool upper = true;
    double x = 0.0;
    double z0 = 0.0;        // the saddle point, K'(z0) = x (general files only)
    std::string logP_text, P_text, logf_text, f_text;
    double logP = 0.0, P = 0.0, logf = 0.0, f = 0.0;
    double digits = 0.0;    // how far the two computations agree
    Problem problem;
};

namespace detail {

inline double number(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

inline void values(Reference& r, std::istringstream& fields)
{
    fields >> r.logP_text >> r.P_text >> r.logf_text >> r.f_text >> r.digits;
    r.logP = number(r.logP_text);
    r.P = number(r.P_text);
    r.logf = number(r.logf_text);
    r.f = number(r.f_text);
}

inline bool tail(const std::string& text)
{
    if (text != "upper" && text != "lower") {
        throw std::runtime_error("bad tail: " + text);
    }
    return text == "upper";
}

inline double point(const std::string& bits, const std::string& decimal)
{
    double x = 0.0;
    if (!parse_bits(bits.c_str(), &x) || number(decimal) != x) {
        throw std::runtime_error("bad x: " + bits + " " + decimal);
    }
    return x;
}

}  // namespace detail

// A file of general.py: its lines, each problem regenerated and checked against the line's
// hash, and the hash of all the problems checked against the header's.
struct GeneralFile {
    std::uint64_t seed = 0, first = 0, count = 0, params_hash = 0;
    std::vector<Reference> references;
};

inline GeneralFile read_general(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    GeneralFile file;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            continue;
        }
        if (line[0] == '#') {
            unsigned long long a = 0, b = 0;
            if (std::sscanf(line.c_str(), "# seed %llx", &a) == 1) {
                file.seed = a;
            } else if (std::sscanf(line.c_str(), "# problems %llu from index %llu", &a, &b) == 2) {
                file.count = a;
                file.first = b;
            } else if (std::sscanf(line.c_str(), "# params-fnv1a64 %llx", &a) == 1) {
                file.params_hash = a;
            }
            continue;
        }
        std::istringstream fields(line);
        Reference r;
        std::string tail, bits, decimal, z0, hash_text;
        fields >> r.name >> tail >> bits >> decimal >> z0;
        r.upper = detail::tail(tail);
        r.x = detail::point(bits, decimal);
        r.z0 = detail::number(z0);
        detail::values(r, fields);
        fields >> hash_text;
        if (!fields) {
            throw std::runtime_error("malformed line in " + path + ": " + line);
        }
        r.problem = problem(file.seed, std::strtoull(r.name.c_str(), nullptr, 10));
        if (hash(r.problem) != std::strtoull(hash_text.c_str(), nullptr, 16)) {
            throw std::runtime_error("problem " + r.name + " is not the one of " + path);
        }
        file.references.push_back(std::move(r));
    }
    std::uint64_t h = kFnvOffset;
    for (std::uint64_t i = 0; i < file.count; ++i) {
        h = hash_into(h, problem(file.seed, file.first + i));
    }
    if (file.count == 0 || h != file.params_hash) {
        throw std::runtime_error("the problems of " + path + " are not the ones drawn here");
    }
    return file;
}

// exact.txt: name tail x_bits x logP P logf f digits s offset n (w k lambda)...; n < 0 (in
// tests/gchi2/edge_laws.txt) stands for -n copies of the one term that follows.
inline std::vector<Reference> read_exact(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::vector<Reference> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        Reference r;
        std::string tail, bits, decimal;
        fields >> r.name >> tail >> bits >> decimal;
        r.upper = detail::tail(tail);
        r.x = detail::point(bits, decimal);
        detail::values(r, fields);
        long long n = 0;
        fields >> r.problem.s >> r.problem.offset >> n;
        const long long given = n < 0 ? 1 : n;  // n < 0: -n copies of the one term given
        for (long long j = 0; j < given; ++j) {
            double w = 0.0, k = 0.0, lambda = 0.0;
            fields >> w >> k >> lambda;
            r.problem.w.push_back(w);
            r.problem.k.push_back(k);
            r.problem.lambda.push_back(lambda);
        }
        if (n < 0) {
            const std::size_t copies = static_cast<std::size_t>(-n);
            r.problem.w.assign(copies, r.problem.w[0]);
            r.problem.k.assign(copies, r.problem.k[0]);
            r.problem.lambda.assign(copies, r.problem.lambda[0]);
        }
        if (!fields || n == 0) {
            throw std::runtime_error("malformed line in " + path + ": " + line);
        }
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace gchi2refs

#endif
