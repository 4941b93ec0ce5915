// The error of a routine in units in the last place of the exact value, against MPFR at 256
// bits, for the elementary functions that have an error bound rather than correct rounding
// (and for the correctly rounded cosine, held to 1/2 ulp and MPFR's bits). Shared by their
// MPFR test programs, which give the arguments; the driver here checks them, the hardest
// arguments found (a file of hex doubles), and the table that the Windows builds check
// without MPFR (table_check.cpp), and writes that table.
//
//   <function>_test [--count N] [--seed S] [--worst FILE] [--table FILE]
//       checks N generated arguments (default 10^6), then FILE's, then the table's
//   <function>_test --write-table FILE [--worst FILE]
//       writes the table: the worst file's arguments, a third of the special values and
//       powers of two, and a sample of the generated ones
//   <function>_test --search N
//       prints the 40 arguments of largest error among N generated ones
//
// The error of y against the exact value v: |y - v| / ulp(v), with ulp(v) = 2^(E - 52) for
// 2^E <= |v| < 2^(E+1) and 2^-1074 below 2^-1022 (an absolute error there); an infinite y
// for a finite v counts as 2^1024 (so the overflow threshold is held to the bound as well),
// and is right where v itself rounds to infinity.
// NaN must give NaN, an infinite or zero v the same bits.
#ifndef QFCDF_TESTS_MATH_ULP_CHECK_H
#define QFCDF_TESTS_MATH_ULP_CHECK_H

#include <mpfr.h>

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "common/bits.h"
#include "hard_cases.h"
#include "splitmix64.h"

namespace ulp_check {

using qfcdf::bits_of;
using qfcdf::double_of;

using Scalar = void (*)(double*, const double*);
using Mpfr = int (*)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t);

struct Function {
    const char* name;  // as the table checker knows it: log, log1p, exp, cos
    Scalar routine;
    Mpfr reference;
    double bound;  // in ulps
    bool correctly_rounded;  // the result must be the exact value rounded to nearest
    Scalar other_path;       // if not null, a path of the routine that must give its bits
};

// The generated arguments: count of them, from the stream.
using Arguments = std::vector<double> (*)(std::uint64_t count, SplitMix64& random);

class Checker {
public:
    explicit Checker(const Function& f) : f_(f)
    {
        mpfr_inits2(256, x_, v_, d_, static_cast<mpfr_ptr>(nullptr));
    }
    ~Checker() { mpfr_clears(x_, v_, d_, static_cast<mpfr_ptr>(nullptr)); }
    Checker(const Checker&) = delete;
    Checker& operator=(const Checker&) = delete;

    double result(double x) const
    {
        double y = 0.0;
        f_.routine(&y, &x);
        return y;
    }

    // The exact value as hi + lo (hi rounded to nearest, lo the rest rounded), and its
    // correctly rounded double (subnormals rounded as binary64 does).
    void reference(double x, double& hi, double& lo, double& rounded)
    {
        mpfr_set_d(x_, x, MPFR_RNDN);
        f_.reference(v_, x_, MPFR_RNDN);
        hi = mpfr_get_d(v_, MPFR_RNDN);
        if (!std::isfinite(hi) || hi == 0.0) {
            lo = 0.0;
        } else {
            mpfr_sub_d(d_, v_, hi, MPFR_RNDN);
            lo = mpfr_get_d(d_, MPFR_RNDN);
        }
        // Rounded as binary64 rounds: in its exponent range, subnormals with fewer bits. The
        // range is set for this step alone, so that the 256-bit values keep theirs.
        const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        mpfr_t r;
        mpfr_init2(r, 53);
        int inexact = mpfr_set(r, v_, MPFR_RNDN);
        inexact = mpfr_check_range(r, inexact, MPFR_RNDN);
        mpfr_subnormalize(r, inexact, MPFR_RNDN);
        rounded = mpfr_get_d(r, MPFR_RNDN);
        mpfr_clear(r);
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }

    // The error of y in ulps of the exact value at x (v_ after reference()); -1 when the
    // special values differ.
    double error(double y)
    {
        if (mpfr_nan_p(v_)) {
            return std::isnan(y) ? 0.0 : -1.0;
        }
        if (mpfr_inf_p(v_) || mpfr_zero_p(v_)) {
            return bits_of(y) == bits_of(mpfr_get_d(v_, MPFR_RNDN)) ? 0.0 : -1.0;
        }
        if (std::isinf(y) && bits_of(y) == bits_of(mpfr_get_d(v_, MPFR_RNDN))) {
            return 0.0;  // past the overflow threshold, rightly infinite
        }
        if (std::isnan(y)) {
            return -1.0;
        }
        const long exponent = std::max(mpfr_get_exp(v_) - 53, -1074L);  // ulp = 2^exponent
        if (std::isinf(y)) {
            mpfr_set_ui_2exp(d_, 1, 1024, MPFR_RNDN);
            if (y < 0.0) {
                mpfr_neg(d_, d_, MPFR_RNDN);
            }
        } else {
            mpfr_set_d(d_, y, MPFR_RNDN);
        }
        mpfr_sub(d_, d_, v_, MPFR_RNDN);
        mpfr_abs(d_, d_, MPFR_RNDN);
        mpfr_mul_2si(d_, d_, -exponent, MPFR_RNDN);
        return mpfr_get_d(d_, MPFR_RNDU);
    }

    static bool same(double a, double b)
    {
        return bits_of(a) == bits_of(b) || (std::isnan(a) && std::isnan(b));
    }

    // Checks one argument; its error in ulps (-1: wrong special value, -2: not correctly
    // rounded where it must be, -3: the other path differs).
    double check(double x)
    {
        const double y = result(x);
        double hi, lo, rounded;
        reference(x, hi, lo, rounded);
        double e = error(y);
        if (f_.correctly_rounded && e >= 0.0 && !same(y, rounded)) {
            e = e > f_.bound ? e : -2.0;
        }
        if (f_.other_path != nullptr && e >= 0.0) {
            double z = 0.0;
            f_.other_path(&z, &x);
            e = same(z, y) ? e : -3.0;
        }
        ++tested_;
        if (e > 0.5) {
            ++above_half_;
        }
        if (e < 0.0 || e > f_.bound) {
            if (++failed_ <= 20) {
                const std::string why =
                    e == -1.0   ? "wrong special value"
                    : e == -2.0 ? "not correctly rounded"
                    : e == -3.0 ? "the other path differs"
                                : std::to_string(e) + " ulp, above the bound";
                std::printf("FAILED %s(%a): %a, exact %a %+a: %s\n", f_.name, x, y, hi, lo,
                            why.c_str());
            }
        }
        if (e > worst_) {
            worst_ = e;
            worst_x_ = x;
        }
        return e;
    }

    void fail(const std::string& what)
    {
        ++failed_;
        std::printf("FAILED %s\n", what.c_str());
    }

    int finish() const
    {
        std::printf("%s: %" PRIu64 " arguments, largest error %.4f ulp at %a (bound %.3f); "
                    "%" PRIu64 " not correctly rounded (%.2e)\n",
                    f_.name, tested_, worst_, worst_x_, f_.bound, above_half_,
                    static_cast<double>(above_half_) / static_cast<double>(tested_));
        std::printf("%d passed, %" PRIu64 " failed\n", failed_ == 0 ? 1 : 0, failed_);
        return failed_ == 0 ? 0 : 1;
    }

private:
    const Function& f_;
    mpfr_t x_, v_, d_;
    std::uint64_t tested_ = 0;
    std::uint64_t failed_ = 0;
    std::uint64_t above_half_ = 0;
    double worst_ = 0.0;
    double worst_x_ = 0.0;
};

// One line of the table: "X Y HI LO", the bits of the argument, of the routine's result in
// the build that wrote it, and of the exact value as hi + lo, 16 hex digits each.
inline void write_row(FILE* out, Checker& checker, double x)
{
    double hi, lo, rounded;
    checker.reference(x, hi, lo, rounded);
    std::fprintf(out, "%016" PRIx64 " %016" PRIx64 " %016" PRIx64 " %016" PRIx64 "\n", bits_of(x),
                 bits_of(checker.result(x)), bits_of(hi), bits_of(lo));
}

inline bool read_row(const std::string& line, std::uint64_t (&fields)[4])
{
    return std::sscanf(line.c_str(), "%" SCNx64 " %" SCNx64 " %" SCNx64 " %" SCNx64, &fields[0],
                       &fields[1], &fields[2], &fields[3]) == 4;
}

// Special values, the powers of two and their neighbours within two places, either sign:
// the arguments every function's test takes.
inline std::vector<double> common_arguments()
{
    std::vector<double> xs;
    const double inf = double_of(0x7FF0000000000000u);
    for (const double s : {0.0, inf, double_of(0x7FF8000000000000u), double_of(0x7FF4000000000001u),
                           double_of(1), double_of(0x000FFFFFFFFFFFFFu),
                           double_of(0x7FEFFFFFFFFFFFFFu)}) {
        xs.push_back(s);
        xs.push_back(-s);
    }
    for (int e = -1074; e <= 1023; ++e) {
        const double p = std::ldexp(1.0, e);
        for (int d = -2; d <= 2; ++d) {
            const double x = double_of(bits_of(p) + static_cast<std::uint64_t>(
                                                        static_cast<std::int64_t>(d)));
            xs.push_back(x);
            xs.push_back(-x);
        }
    }
    return xs;
}

// A double with random significand in the binade of biased exponent e (0: the subnormals).
inline double random_in_binade(SplitMix64& random, std::uint64_t e, bool negative)
{
    std::uint64_t significand = random.next() & 0x000FFFFFFFFFFFFFu;
    if (e == 0 && significand == 0) {
        significand = 1;
    }
    return double_of((negative ? 0x8000000000000000u : 0u) | (e << 52) | significand);
}

inline int run(int argc, char** argv, const Function& f, Arguments arguments)
{
    std::uint64_t count = 1000000, seed = 20261224u, search = 0;
    const char* worst_file = nullptr;
    const char* table_file = nullptr;
    const char* write_file = nullptr;
    for (int k = 1; k + 1 < argc; k += 2) {
        const std::string arg = argv[k];
        if (arg == "--count") {
            count = std::strtoull(argv[k + 1], nullptr, 10);
        } else if (arg == "--seed") {
            seed = std::strtoull(argv[k + 1], nullptr, 10);
        } else if (arg == "--worst") {
            worst_file = argv[k + 1];
        } else if (arg == "--table") {
            table_file = argv[k + 1];
        } else if (arg == "--write-table") {
            write_file = argv[k + 1];
        } else if (arg == "--search") {
            search = std::strtoull(argv[k + 1], nullptr, 10);
        } else {
            std::printf("unknown option %s\n", arg.c_str());
            return 2;
        }
    }
    SplitMix64 random{seed};
    Checker checker(f);
    std::vector<double> worst;
    if (worst_file != nullptr) {
        worst = read_hard_cases(worst_file);
        if (worst.empty()) {
            std::printf("FAILED: no arguments in %s\n", worst_file);
            return 1;
        }
    }

    if (search != 0) {
        std::vector<std::pair<double, double>> found;  // (error, x)
        for (const double x : arguments(search, random)) {
            const double e = checker.check(x);
            if (found.size() < 40 || e > found.front().first) {
                found.emplace_back(e, x);
                std::sort(found.begin(), found.end());
                if (found.size() > 40) {
                    found.erase(found.begin());
                }
            }
        }
        std::printf("# The arguments of %s's largest errors among %" PRIu64
                    " (the MPFR test's --search), in ulps:\n", f.name, search);
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            std::printf("%a  # %.6f\n", it->second, it->first);
        }
        return 0;
    }

    if (write_file != nullptr) {
        FILE* out = std::fopen(write_file, "w");
        if (out == nullptr) {
            std::printf("FAILED: cannot write %s\n", write_file);
            return 1;
        }
        std::fprintf(out, "# %s: X Y HI LO a line, the bits of x, of the routine's result and of the\n"
                          "# exact value as hi + lo (MPFR, 256 bits), in hex; written by the MPFR test with\n"
                          "# --write-table, checked by table_check in every build (%s).\n",
                     f.name, f.name);
        for (const double x : worst) {
            write_row(out, checker, x);
        }
        const std::vector<double> common = common_arguments();
        for (std::size_t k = 0; k < common.size(); k += 3) {
            write_row(out, checker, common[k]);
        }
        const std::vector<double> xs = arguments(400000, random);
        for (std::size_t k = 0; k < xs.size(); k += 50) {
            write_row(out, checker, xs[k]);
        }
        std::fclose(out);
        return 0;
    }

    for (const double x : common_arguments()) {
        checker.check(x);
    }
    // A million at a time, so that the long run needs no more memory than the short one.
    const std::uint64_t chunk = 1000000;
    for (std::uint64_t done = 0; done < count; done += chunk) {
        for (const double x : arguments(count - done < chunk ? count - done : chunk, random)) {
            checker.check(x);
        }
    }
    for (const double x : worst) {
        checker.check(x);
    }
    if (table_file != nullptr) {
        std::ifstream in(table_file);
        std::string line;
        std::uint64_t rows = 0, stale = 0;
        while (std::getline(in, line)) {
            std::uint64_t fields[4];
            if (line.empty() || line[0] == '#' || !read_row(line, fields)) {
                continue;
            }
            ++rows;
            const double x = double_of(fields[0]);
            double hi, lo, rounded;
            checker.reference(x, hi, lo, rounded);
            const double y = checker.result(x);
            if ((bits_of(y) != fields[1] && !(std::isnan(y) && std::isnan(double_of(fields[1])))) ||
                bits_of(hi) != fields[2] || bits_of(lo) != fields[3]) {
                if (++stale <= 5) {
                    std::printf("table row for %a is not this build's or MPFR's\n", x);
                }
            }
            checker.check(x);
        }
        if (rows < 1000 || stale != 0) {
            checker.fail(std::string(table_file) + ": " + std::to_string(rows) + " rows, " +
                         std::to_string(stale) + " stale (write it again with --write-table)");
        }
    }
    return checker.finish();
}

}  // namespace ulp_check

#endif
