// The arctangent on every path against the correctly rounded value: ARCTANGENT, the SSE2
// and AVX2 lanes, and the sums, whose result must be the sum of the correctly rounded
// arctangents added in ascending order, bit for bit.
//
//   arctangent_test [--count N] [--seed S] HARDCASES
//
// N random arguments (default 10^6, or QFCDF_ARCTANGENT_COUNT) spread over every binade of
// both signs, subnormals included, then the neighbourhoods of the table's points and of the
// ranges' ends, the published hard cases of HARDCASES with either sign, and the special
// values. With MPFR (the native build) every result is checked against MPFR's correctly
// rounded atan, and the fast path's error against its bound with MPFR at 256 bits; without
// it (the Windows builds, under Wine) every path is checked against the scalar routine and
// a table of known values. The AVX2 path is checked where the CPU has it.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef QFCDF_HAVE_MPFR
#include <mpfr.h>
#endif

#include "arctangent/arctangent.h"
#include "common/bits.h"
#include "hard_cases.h"
#include "elementary.h"
#include "splitmix64.h"
#include "tally.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;

std::string show(double d)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a (0x%016" PRIx64 ")", d, bits_of(d));
    return text;
}

bool same(double a, double b)
{
    return bits_of(a) == bits_of(b) || (a != a && b != b);
}

// N arguments: half with uniformly random bits (every binade of both signs equally, NaN
// and Inf rarely), half log-uniform over 2^-30 <= |x| <= 2^56, where the fast path works.
std::vector<double> random_arguments(std::uint64_t n, SplitMix64& random)
{
    std::vector<double> xs;
    xs.reserve(static_cast<std::size_t>(n));
    for (std::uint64_t k = 0; k < n; ++k) {
        std::uint64_t b = random.next();
        if (k % 2 == 1) {
            const std::uint64_t exponent = 1023 - 30 + (random.next() % 87);
            b = (b & 0x800FFFFFFFFFFFFFu) | (exponent << 52);
        }
        xs.push_back(double_of(b));
    }
    return xs;
}

// The table's points and the ends of its pieces, the ends of the cases (2^-27, 2^-7, 2^7,
// 2^53) and the powers of two, each with its neighbours within 3 units in the last place.
std::vector<double> boundary_arguments()
{
    std::vector<double> centres;
    for (std::uint64_t top = 1016u * 32; top < 1030u * 32; ++top) {
        centres.push_back(double_of(top << 47));                               // piece end
        centres.push_back(double_of((top << 47) | qfcdf::arctangent_point_middle));  // point
    }
    for (std::uint64_t e = 0; e < 2047; ++e) {
        centres.push_back(double_of(e << 52));
    }
    std::vector<double> xs;
    for (const double c : centres) {
        for (int d = -3; d <= 3; ++d) {
            const std::uint64_t b =
                bits_of(c) + static_cast<std::uint64_t>(static_cast<std::int64_t>(d));
            if ((b & 0x7FFFFFFFFFFFFFFFu) < 0x7FF0000000000000u) {
                xs.push_back(double_of(b));
                xs.push_back(-double_of(b));
            }
        }
    }
    return xs;
}

double scalar(double x)
{
    double y;
    ARCTANGENT(&y, &x);
    return y;
}

#ifdef QFCDF_HAVE_MPFR
// atan x correctly rounded to binary64, subnormals included.
double reference(double x)
{
    mpfr_t in, out;
    mpfr_init2(in, 53);
    mpfr_init2(out, 53);
    mpfr_set_d(in, x, MPFR_RNDN);
    const int inexact = mpfr_atan(out, in, MPFR_RNDN);
    mpfr_subnormalize(out, inexact, MPFR_RNDN);
    const double y = mpfr_get_d(out, MPFR_RNDN);
    mpfr_clear(in);
    mpfr_clear(out);
    return y;
}

// |sh + lo - atan a| / atan a for the fast path, with 256-bit arithmetic.
double fast_path_error(double a)
{
    double sh, lo;
    qfcdf::arctangent_fast(a, qfcdf::arctangent_index(bits_of(a)), sh, lo);
    mpfr_t exact, approx;
    mpfr_init2(exact, 256);
    mpfr_init2(approx, 256);
    mpfr_set_d(exact, a, MPFR_RNDN);
    mpfr_atan(exact, exact, MPFR_RNDN);
    mpfr_set_d(approx, sh, MPFR_RNDN);
    mpfr_add_d(approx, approx, lo, MPFR_RNDN);
    mpfr_sub(approx, approx, exact, MPFR_RNDN);
    mpfr_div(approx, approx, exact, MPFR_RNDN);
    const double e = std::fabs(mpfr_get_d(approx, MPFR_RNDN));
    mpfr_clear(exact);
    mpfr_clear(approx);
    return e;
}
#endif

// Arguments and their correctly rounded arctangents (mpmath at 300 bits, and MPFR when
// the build has it): ends of the cases, a few of the hard cases, the edge of pi/2.
struct Known {
    double x, atan_x;
};
const Known known_values[] = {
    {0x1.0000000000000p+0, 0x1.921fb54442d18p-1},
    {0x1.0000000000000p-1, 0x1.dac670561bb4fp-2},
    {0x1.0000000000000p+1, 0x1.1b6e192ebbe44p+0},
    {0x1.0624dd2f1a9fcp-10, 0x1.0624d77516e16p-10},
    {0x1.3880000000000p+13, 0x1.9219278b88684p+0},
    {0x1.8000000000000p+1, 0x1.3fc176b7a8560p+0},
    {0x1.999999999999ap-4, 0x1.983e282e2cc4dp-4},
    {0x1.4000000000000p+3, 0x1.789bd2c160054p+0},
    {0x1.0000000000000p-7, 0x1.fffd555bbba97p-8},
    {0x1.0000000000000p+7, 0x1.901fb7eee715ep+0},
    {0x1.0000000000000p-27, 0x1.0000000000000p-27},
    {0x1.0000000000000p-26, 0x1.fffffffffffffp-27},
    {0x1.0000000000000p+53, 0x1.921fb54442d18p+0},
    {0x1.0000000000000p+52, 0x1.921fb54442d17p+0},
    {0x1.7e43c8800759cp+996, 0x1.921fb54442d18p+0},
    {0x1.fffffffffffffp-8, 0x1.fffd555bbba96p-8},
    {0x1.fffffffffffffp+6, 0x1.901fb7eee715ep+0},
    {0x1.0000000000001p-27, 0x1.0000000000001p-27},
    {0x1.6a09e667f3bcdp-27, 0x1.6a09e667f3bcdp-27},
    {0x1.000321dec01a8p-10, 0x1.00031c8938d9ep-10},
    {0x1.00046968c6c71p+11, 0x1.91ffb5d198240p+0},
    {0x1.000adaedb43f3p+0, 0x1.922a8ff70d000p-1},
    {0x1.00110cb9144eep+32, 0x1.921fb54342e29p+0},
    {0x1.002657c1a3ea0p+1, 0x1.1b7d6da5eff7ep+0},
    {0x1.1c37937e08000p+52, 0x1.921fb54442d17p+0},  // 5e15: below pi/2 rounded
    {0x1.550f7dca70000p+52, 0x1.921fb54442d18p+0},  // 6e15: pi/2 rounded
    {0x1.0000000000000p-1022, 0x1.0000000000000p-1022},
    {0x0.012688b70e62bp-1022, 0x0.012688b70e62bp-1022},
    {0x0.0000000000001p-1022, 0x0.0000000000001p-1022},
};

struct Paths {
    bool avx2;
};

// Every argument on every path: ARCTANGENT, and each lane of the SSE2 pairs and AVX2 quads
// (the arguments in consecutive groups, so that lanes of all kinds meet). Returns the
// number of differences; each of the first few is printed.
std::uint64_t check_arguments(const std::vector<double>& xs, const std::vector<double>& want,
                              const Paths& paths, const char* what)
{
    std::uint64_t wrong = 0;
    auto complain = [&](const char* path, double x, double got, double expected) {
        if (++wrong <= 10) {
            std::printf("  %s, %s: atan(%s) = %s, want %s\n", what, path, show(x).c_str(),
                        show(got).c_str(), show(expected).c_str());
        }
    };
    const std::size_t n = xs.size();
    for (std::size_t k = 0; k < n; ++k) {
        const double y = scalar(xs[k]);
        if (!same(y, want[k])) {
            complain("ARCTANGENT", xs[k], y, want[k]);
        }
    }
    for (std::size_t k = 0; k + 2 <= n; k += 2) {
        double y[2];
        ARCTANGENTSSSE2(y, &xs[k]);
        for (std::size_t l = 0; l < 2; ++l) {
            if (!same(y[l], want[k + l])) {
                complain("SSE2 lane", xs[k + l], y[l], want[k + l]);
            }
        }
    }
    if (paths.avx2) {
        for (std::size_t k = 0; k + 4 <= n; k += 4) {
            double y[4];
            ARCTANGENTSAVX2(y, &xs[k]);
            for (std::size_t l = 0; l < 4; ++l) {
                if (!same(y[l], want[k + l])) {
                    complain("AVX2 lane", xs[k + l], y[l], want[k + l]);
                }
            }
        }
    }
    return wrong;
}

// The sums over consecutive runs of the arguments, of lengths 0 to 67 in turn (so every
// remainder modulo the vector widths), against the correctly rounded values added to 0 in
// ascending order. Arguments whose arctangent is NaN are left out, so that sums stay
// comparable.
std::uint64_t check_sums(const std::vector<double>& xs, const std::vector<double>& want,
                         const Paths& paths, const char* what)
{
    std::vector<double> t, w;
    for (std::size_t k = 0; k < xs.size(); ++k) {
        if (want[k] == want[k]) {
            t.push_back(xs[k]);
            w.push_back(want[k]);
        }
    }
    std::uint64_t wrong = 0;
    std::size_t start = 0;
    std::int32_t m = 0;
    while (start + static_cast<std::size_t>(m) <= t.size()) {
        double expected = 0.0;
        for (std::int32_t j = 0; j < m; ++j) {
            expected = expected + w[start + static_cast<std::size_t>(j)];
        }
        const double* run = t.data() + start;
        double got[4];
        ARCTANGENTSUMSSE2(&got[0], run, &m);
        const std::int32_t narrow = 0, wide = 1;
        ARCTANGENTSUM(&got[1], run, &m, &narrow);
        int count = 2;
        if (paths.avx2) {
            ARCTANGENTSUMAVX2(&got[2], run, &m);
            ARCTANGENTSUM(&got[3], run, &m, &wide);
            count = 4;
        }
        for (int p = 0; p < count; ++p) {
            if (!same(got[p], expected) && ++wrong <= 10) {
                static const char* const names[] = {"ARCTANGENTSUMSSE2", "ARCTANGENTSUM(SSE2)",
                                                    "ARCTANGENTSUMAVX2", "ARCTANGENTSUM(AVX2)"};
                std::printf("  %s, %s: m = %d from %zu: %s, want %s\n", what, names[p], m, start,
                            show(got[p]).c_str(), show(expected).c_str());
            }
        }
        start += static_cast<std::size_t>(m);
        m = (m + 1) % 68;
    }
    return wrong;
}

// FNV-1a over the bits of the values: the digest of the hard cases' correctly rounded
// arctangents (in the file's order, each followed by its negative's), so that the builds
// without MPFR check all of them against the truth too.
std::uint64_t digest(const std::vector<double>& ys)
{
    std::uint64_t h = 0xCBF29CE484222325u;
    for (const double y : ys) {
        const std::uint64_t b = bits_of(y);
        for (int k = 0; k < 8; ++k) {
            h = (h ^ ((b >> (8 * k)) & 0xFF)) * 0x100000001B3u;
        }
    }
    return h;
}
constexpr std::uint64_t hard_case_digest = 0xD87293F8AB69CAADu;

std::string count_problem(std::uint64_t wrong, std::size_t of)
{
    if (wrong == 0) {
        return "";
    }
    return std::to_string(wrong) + (of > 0 ? " of " + std::to_string(of) : std::string()) +
           " wrong; ";
}

}  // namespace

int main(int argc, char** argv)
{
    std::uint64_t count = 1000000;
    std::uint64_t seed = 20261222;
    if (const char* env = std::getenv("QFCDF_ARCTANGENT_COUNT")) {
        count = std::strtoull(env, nullptr, 10);
    }
    const char* hard_path = nullptr;
    for (int k = 1; k < argc; ++k) {
        const std::string arg = argv[k];
        if (arg == "--count" && k + 1 < argc) {
            count = std::strtoull(argv[++k], nullptr, 10);
        } else if (arg == "--seed" && k + 1 < argc) {
            seed = std::strtoull(argv[++k], nullptr, 10);
        } else {
            hard_path = argv[k];
        }
    }
    if (hard_path == nullptr) {
        std::printf("usage: arctangent_test [--count N] [--seed S] HARDCASES\n");
        return 2;
    }

    Tally tally;
    Paths paths{};
    std::int32_t has_avx2 = 0;
    CPUHASAVX2(&has_avx2);
    paths.avx2 = has_avx2 != 0;
    if (!paths.avx2) {
        std::printf("This CPU has no AVX2: the AVX2 path is not checked.\n");
    }
    // The compiler's own answer (set up by a constructor at load time, which the kernel may
    // not use, but a test may) says the same.
    __builtin_cpu_init();
    const bool compiler_says = __builtin_cpu_supports("avx2") != 0;
    tally.record("CPUHASAVX2", compiler_says == paths.avx2
                                   ? ""
                                   : "CPUHASAVX2 and __builtin_cpu_supports disagree");

#ifdef QFCDF_HAVE_MPFR
    mpfr_set_emin(-1073);
    mpfr_set_emax(1024);
    auto truth = [](const std::vector<double>& xs) {
        std::vector<double> w;
        w.reserve(xs.size());
        for (const double x : xs) {
            w.push_back(reference(x));
        }
        return w;
    };
#else
    // Without MPFR the scalar routine is the reference of the other paths; it is held to
    // the known values below.
    auto truth = [](const std::vector<double>& xs) {
        std::vector<double> w;
        w.reserve(xs.size());
        for (const double x : xs) {
            w.push_back(scalar(x));
        }
        return w;
    };
#endif

    // The special values and the known values, either sign, on every path.
    {
        const double inf = double_of(0x7FF0000000000000u);
        std::vector<double> xs = {0.0, -0.0, inf, -inf, double_of(0x7FF8000000000000u),
                                  double_of(0xFFF4000000000001u), double_of(0x7FEFFFFFFFFFFFFFu)};
        std::vector<double> want = {0.0, -0.0, qfcdf::half_pi_hi, -qfcdf::half_pi_hi,
                                    xs[4], xs[5], qfcdf::half_pi_hi};
        for (const Known& k : known_values) {
            xs.push_back(k.x);
            want.push_back(k.atan_x);
            xs.push_back(-k.x);
            want.push_back(-k.atan_x);
        }
        std::string problems;
#ifdef QFCDF_HAVE_MPFR
        for (std::size_t k = 0; k < xs.size(); ++k) {
            if (!same(reference(xs[k]), want[k])) {
                problems += "table entry " + show(xs[k]) + " is not MPFR's; ";
            }
        }
#endif
        // Every rotation, so that each value meets every lane.
        for (std::size_t r = 0; r < 4; ++r) {
            std::vector<double> rx(xs.begin() + static_cast<std::ptrdiff_t>(r), xs.end());
            std::vector<double> rw(want.begin() + static_cast<std::ptrdiff_t>(r), want.end());
            const std::uint64_t wrong = check_arguments(rx, rw, paths, "special and known values");
            problems += count_problem(wrong, rx.size());
            problems += count_problem(check_sums(rx, rw, paths, "special and known values"), 0);
        }
        // No weights (m = 0 or below): the empty sum, +0, on every path.
        for (const std::int32_t m : {0, -1, -2147483647 - 1}) {
            const std::int32_t narrow = 0, wide = 1;
            double got[4] = {1.0, 1.0, 1.0, 1.0};
            ARCTANGENTSUMSSE2(&got[0], xs.data(), &m);
            ARCTANGENTSUM(&got[1], xs.data(), &m, &narrow);
            if (paths.avx2) {
                ARCTANGENTSUMAVX2(&got[2], xs.data(), &m);
                ARCTANGENTSUM(&got[3], xs.data(), &m, &wide);
            } else {
                got[2] = got[3] = 0.0;
            }
            for (const double g : got) {
                if (!same(g, 0.0)) {
                    problems += "the sum of m = " + std::to_string(m) + " is " + show(g) + "; ";
                }
            }
        }
        // NaN keeps its payload's quietness as arithmetic gives it; it must be a NaN.
        const double nan_in = xs[4];
        const double nan_out = scalar(nan_in);
        if (nan_out == nan_out) {
            problems += "atan(NaN) is not NaN; ";
        }
        tally.record("special and known values", problems);
    }

    // The hard cases and their negatives.
    {
        std::vector<double> xs;
        for (const double x : read_hard_cases(hard_path)) {
            xs.push_back(x);
            xs.push_back(-x);
        }
        std::string problems = xs.size() != 2 * 55193 ? "hard-case file missing or short; " : "";
        const std::vector<double> want = truth(xs);
        if (digest(want) != hard_case_digest) {
            char text[80];
            std::snprintf(text, sizeof text,
                          "digest 0x%016" PRIx64 " of the results is not the known one; ",
                          digest(want));
            problems += text;
        }
        problems += count_problem(check_arguments(xs, want, paths, "hard cases"), xs.size());
        problems += count_problem(check_sums(xs, want, paths, "hard case sums"), 0);
        std::uint64_t precise = 0, precise_wrong = 0;
        for (const double x : xs) {
            const double a = std::fabs(x);
            if (a < qfcdf::arctangent_tiny || a > qfcdf::arctangent_huge) {
                continue;
            }
            const double y = qfcdf::arctangent_precise(a);
            precise += 1;
            if (!same(x < 0 ? -y : y, scalar(x)) && ++precise_wrong <= 10) {
                std::printf("  precise path differs at %s\n", show(x).c_str());
            }
        }
        problems += count_problem(precise_wrong, 0);
        std::printf("hard cases: %zu arguments (both signs), %" PRIu64
                    " through the precise path directly\n",
                    xs.size(), precise);
#ifdef QFCDF_HAVE_MPFR
        std::uint64_t library_wrong = 0;
        for (std::size_t k = 0; k < xs.size(); ++k) {
            if (!same(std::atan(xs[k]), want[k])) {
                ++library_wrong;
            }
        }
        std::printf("std::atan: %" PRIu64 " of %zu hard cases not correctly rounded\n",
                    library_wrong, xs.size());
#endif
        tally.record("hard cases", problems);
    }

    // The neighbourhoods of the table's points and the cases' ends.
    {
        const std::vector<double> xs = boundary_arguments();
        const std::vector<double> want = truth(xs);
        std::string problems =
            count_problem(check_arguments(xs, want, paths, "boundaries"), xs.size());
        problems += count_problem(check_sums(xs, want, paths, "boundary sums"), 0);
        tally.record("boundaries", problems);
    }

    // SplitMix64 arguments over every binade, a million at a time.
    {
        SplitMix64 random{seed};
        std::uint64_t wrong = 0, sums_wrong = 0, in_range = 0, undecided = 0, precise_wrong = 0;
#ifdef QFCDF_HAVE_MPFR
        std::uint64_t checked = 0, library_wrong = 0;
        double worst = 0.0;
#endif
        for (std::uint64_t done = 0; done < count;) {
            const std::uint64_t chunk = count - done < 1000000 ? count - done : 1000000;
            const std::vector<double> xs = random_arguments(chunk, random);
            const std::vector<double> want = truth(xs);
            done += chunk;
            wrong += check_arguments(xs, want, paths, "random");
            sums_wrong += check_sums(xs, want, paths, "random sums");

            // The precise path directly, on an eighth of the arguments of its range (it must
            // round correctly everywhere, not only where the fast path sends it), and how
            // often the fast path leaves an argument to it.
            for (std::size_t k = 0; k < xs.size(); ++k) {
                const double a = std::fabs(xs[k]);
                if (!(a >= qfcdf::arctangent_tiny && a <= qfcdf::arctangent_huge)) {
                    continue;
                }
                ++in_range;
                double sh, lo;
                qfcdf::arctangent_fast(a, qfcdf::arctangent_index(bits_of(a)), sh, lo);
                const double err = qfcdf::arctangent_error * sh;
                if (sh + (lo + err) != sh + (lo - err)) {
                    ++undecided;
                }
                if (k % 8 == 0) {
                    const double y = qfcdf::arctangent_precise(a);
                    if (!same(xs[k] < 0 ? -y : y, want[k]) && ++precise_wrong <= 10) {
                        std::printf("  precise path: atan(%s) = %s, want %s\n",
                                    show(xs[k]).c_str(), show(y).c_str(), show(want[k]).c_str());
                    }
                }
#ifdef QFCDF_HAVE_MPFR
                // The fast path's error against its bound, 2^-66.2 before the rounding
                // test's room, on the first 200000 arguments of its range.
                if (checked < 200000) {
                    ++checked;
                    const double e = fast_path_error(a);
                    worst = e > worst ? e : worst;
                }
#endif
            }
#ifdef QFCDF_HAVE_MPFR
            // For the documentation: how many of these the C library's atan gets wrong.
            for (std::size_t k = 0; k < xs.size(); ++k) {
                if (!same(std::atan(xs[k]), want[k])) {
                    ++library_wrong;
                }
            }
#endif
        }
        std::string problems = count_problem(wrong, static_cast<std::size_t>(count));
        problems += count_problem(sums_wrong, 0);
        problems += count_problem(precise_wrong, 0);
        std::printf("random: %" PRIu64 " arguments, %" PRIu64 " in the fast path's range, %" PRIu64
                    " of them (%.2g) left to the precise path\n",
                    count, in_range, undecided,
                    in_range ? static_cast<double>(undecided) / static_cast<double>(in_range)
                             : 0.0);
#ifdef QFCDF_HAVE_MPFR
        std::printf("fast path: largest relative error %.3g = 2^%.2f over %" PRIu64
                    " arguments (bound 2^-66.2)\n", worst, std::log2(worst), checked);
        if (!(worst <= std::exp2(-66.2))) {
            problems += "fast path error above its bound; ";
        }
        std::printf("std::atan: %" PRIu64 " of %" PRIu64
                    " random arguments not correctly rounded\n",
                    library_wrong, count);
#endif
        tally.record("random arguments", problems);
    }

    return tally.finish();
}
