// The logarithm, log(1 + x), the exponential and the cosine against the C library's log,
// log1p, exp and cos on the same arguments, in one run: ns per call of each (best of 21
// passes over 4096 arguments, the two alternating pass by pass so that a change of clock
// speed touches both) and their ratio. The logarithm's lanes are timed per logarithm, over
// the same arguments two (SSE2) or four (AVX2, where the CPU has it) at a time. Then the
// joint routines against the separate calls they replace, alike: SINECOSINE against SINE
// and COSINE, EXPONENTIALMINUS1 against EXPONENTIAL with LOGARITHM below 1 (as the contour
// nodes of gchi2 had them).
//
//   elementary_bench
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "elementary.h"

namespace {

struct Range {
    const char* name;
    double low;  // x in [low, high), log-uniform when log is set (low > 0), else uniform
    double high;
    bool log;
};

std::vector<double> make_arguments(const Range& range, std::uint64_t& state)
{
    std::vector<double> x(4096);
    for (double& v : x) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        const double u = static_cast<double>(state >> 11) * 0x1p-53;
        const double a = std::log2(range.low), b = std::log2(range.high);
        v = range.log ? std::exp2(a + (b - a) * u) : range.low + (range.high - range.low) * u;
    }
    return x;
}

using Clock = std::chrono::steady_clock;

// ns per argument of one pass of f over x, 16 times over; f(v, k) the k-th result.
template <typename F>
double pass_nanoseconds(const std::vector<double>& x, F f, double& sink)
{
    const auto start = Clock::now();
    double sum = 0.0;
    for (int repeat = 0; repeat < 16; ++repeat) {
        sum += f(x);
    }
    const auto stop = Clock::now();
    sink += sum;
    return std::chrono::duration<double, std::nano>(stop - start).count() /
           (16.0 * static_cast<double>(x.size()));
}

using Scalar = void (*)(double*, const double*);

double own_scalar(Scalar routine, const std::vector<double>& x)
{
    double sum = 0.0;
    for (const double v : x) {
        double y;
        routine(&y, &v);
        sum += y;
    }
    return sum;
}

template <std::size_t Lanes>
double own_lanes(Scalar routine, const std::vector<double>& x)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < x.size(); k += Lanes) {
        double y[Lanes];
        routine(y, &x[k]);
        for (std::size_t l = 0; l < Lanes; ++l) {
            sum += y[l];
        }
    }
    return sum;
}

double library(double (*f)(double), const std::vector<double>& x)
{
    double sum = 0.0;
    for (const double v : x) {
        sum += f(v);
    }
    return sum;
}

double glibc_log(double v) { return std::log(v); }
double glibc_log1p(double v) { return std::log1p(v); }
double glibc_exp(double v) { return std::exp(v); }
double glibc_cos(double v) { return std::cos(v); }

// Best of 21 of the routine and of the library function, alternating; prints one line.
template <typename Own>
void compare(const char* name, const Range& range, Own own, double (*f)(double),
             std::uint64_t& state, double& sink)
{
    const std::vector<double> x = make_arguments(range, state);
    double best_own = 1e300, best_library = 1e300;
    for (int pass = 0; pass < 21; ++pass) {
        const double a = pass_nanoseconds(x, own, sink);
        const double b = pass_nanoseconds(
            x, [f](const std::vector<double>& v) { return library(f, v); }, sink);
        best_own = a < best_own ? a : best_own;
        best_library = b < best_library ? b : best_library;
    }
    std::printf("%-16s %-24s %9.2f %9.2f %7.2f\n", name, range.name, best_own, best_library,
                best_own / best_library);
}

// Best of 21 of a joint routine and of the separate calls it replaces, alternating; one line.
template <typename Joint, typename Separate>
void compare_joint(const char* name, const Range& range, Joint joint, Separate separate,
                   std::uint64_t& state, double& sink)
{
    const std::vector<double> x = make_arguments(range, state);
    double best_joint = 1e300, best_separate = 1e300;
    for (int pass = 0; pass < 21; ++pass) {
        const double a = pass_nanoseconds(x, joint, sink);
        const double b = pass_nanoseconds(x, separate, sink);
        best_joint = a < best_joint ? a : best_joint;
        best_separate = b < best_separate ? b : best_separate;
    }
    std::printf("%-16s %-24s %9.2f %9.2f %7.2f\n", name, range.name, best_joint, best_separate,
                best_joint / best_separate);
}

double sine_cosine_joint(const std::vector<double>& x)
{
    double sum = 0.0;
    for (const double v : x) {
        double s, c;
        SINECOSINE(&s, &c, &v);
        sum += s + c;
    }
    return sum;
}

double sine_cosine_separate(const std::vector<double>& x)
{
    double sum = 0.0;
    for (const double v : x) {
        double s, c;
        SINE(&s, &v);
        COSINE(&c, &v);
        sum += s + c;
    }
    return sum;
}

double exponential_minus_1_joint(const std::vector<double>& x)
{
    double sum = 0.0;
    for (const double v : x) {
        double m, e;
        EXPONENTIALMINUS1(&m, &e, &v);
        sum += m + e;
    }
    return sum;
}

// What the contour nodes did before EXPONENTIALMINUS1: e^u, and e^u - 1 below u = 1 from
// (e - 1) + e (u - log e).
double exponential_minus_1_separate(const std::vector<double>& x)
{
    double sum = 0.0;
    for (const double v : x) {
        double e;
        EXPONENTIAL(&e, &v);
        double m = e - 1.0;
        if (v < 1.0) {
            double log_e;
            LOGARITHM(&log_e, &e);
            m = m + e * (v - log_e);
        }
        sum += m + e;
    }
    return sum;
}

}  // namespace

int main()
{
    std::int32_t has_avx2 = 0;
    CPUHASAVX2(&has_avx2);
    std::uint64_t state = 12345;
    double sink = 0.0;
    std::printf("%-16s %-24s %9s %9s %7s\n", "routine", "arguments", "own ns", "glibc ns", "ratio");
    const Range log_ranges[] = {{"0.5 <= x < 2", 0.5, 2.0, false},
                                {"1 <= x < 1e4", 1.0, 1e4, true},
                                {"1e-300 <= x < 1e300", 1e-300, 1e300, true}};
    for (const Range& r : log_ranges) {
        compare("LOGARITHM", r,
                [](const std::vector<double>& x) { return own_scalar(LOGARITHM, x); }, glibc_log,
                state, sink);
        compare("LOGARITHMSSSE2", r,
                [](const std::vector<double>& x) { return own_lanes<2>(LOGARITHMSSSE2, x); },
                glibc_log, state, sink);
        if (has_avx2) {
            compare("LOGARITHMSAVX2", r,
                    [](const std::vector<double>& x) { return own_lanes<4>(LOGARITHMSAVX2, x); },
                    glibc_log, state, sink);
        }
    }
    const Range log1p_ranges[] = {{"0 <= x < 1e-3", 0.0, 1e-3, false},
                                  {"-0.5 <= x < 1", -0.5, 1.0, false},
                                  {"1e-10 <= x < 1e10", 1e-10, 1e10, true}};
    for (const Range& r : log1p_ranges) {
        compare("LOGARITHM1P", r,
                [](const std::vector<double>& x) { return own_scalar(LOGARITHM1P, x); },
                glibc_log1p, state, sink);
    }
    const Range exp_ranges[] = {{"-1 <= x < 1", -1.0, 1.0, false},
                                {"-700 <= x < 700", -700.0, 700.0, false}};
    for (const Range& r : exp_ranges) {
        compare("EXPONENTIAL", r,
                [](const std::vector<double>& x) { return own_scalar(EXPONENTIAL, x); }, glibc_exp,
                state, sink);
    }
    const Range cos_ranges[] = {{"-pi <= x < pi", -3.14159, 3.14159, false},
                                {"-1e4 <= x < 1e4", -1e4, 1e4, false},
                                {"1e7 <= x < 1e300", 1e7, 1e300, true}};
    for (const Range& r : cos_ranges) {
        compare("COSINE", r, [](const std::vector<double>& x) { return own_scalar(COSINE, x); },
                glibc_cos, state, sink);
    }
    std::printf("\n%-16s %-24s %9s %9s %7s\n", "joint routine", "arguments", "joint ns",
                "apart ns", "ratio");
    for (const Range& r : cos_ranges) {
        compare_joint("SINECOSINE", r, sine_cosine_joint, sine_cosine_separate, state, sink);
    }
    const Range node_ranges[] = {{"0 <= u < 1", 0.0, 1.0, false},
                                 {"0 <= u < 300", 0.0, 300.0, false},
                                 {"1e-3 <= u < 300", 1e-3, 300.0, true}};
    for (const Range& r : node_ranges) {
        compare_joint("EXPONENTIALMINUS1", r, exponential_minus_1_joint,
                      exponential_minus_1_separate, state, sink);
    }
    std::printf("(checksum %.17g)%s\n", sink, has_avx2 ? "" : " (no AVX2 on this CPU)");
    return 0;
}
