// GCHI2CDF's time per x in node-times: the time of one call at one x, at the default
// tolerance (reltol 1e-12, abstol 0), divided by the time of one node of IMHOFCDF with as
// many weights as the law has terms, both measured in the same run, in alternation.
//
//   gchi2_bench GENERAL_FILE [PROBLEMS]     (bench/run-bench passes
//                                           tests/gchi2/references/general-1000.txt, 1000)
//
// The cases: chi-square(1) at 3.84; the weights (6, 3, 1) at 20, 200 and 400; 100 and 1000
// terms with w_j = 1/j^2 at the mean (the bulk) and where their upper tail is 1e-8, 1e-16,
// 1e-100 and 1e-300 (each x found by a root-finding on GCHI2CDF's log of the tail); and the
// first PROBLEMS problems of the general file at their points and tails, their average and
// largest figure. Beside them, for the laws qfcdf can express (central terms with whole
// degrees of freedom, no normal term), IMHOFCDF at QFCDFPARAMS's h and N for an absolute
// error of 1e-6 and of 1e-9, in the same unit, as the user calls it.
//
// Each figure is the median of alternating pairs: a batch of GCHI2CDF calls, then a batch
// of IMHOFCDF nodes (or the other way round, every other pair), each batch long enough for
// the clock; load from elsewhere slows both members of a pair alike and cancels in the
// ratio. The unit's IMHOFCDF runs on the vector path the CPU has (asked once, here), with
// enough nodes that its per-call costs vanish; GCHI2CDF is timed whole, as a caller sees it.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "elementary.h"
#include "gchi2cdf.h"
#include "imhofcdf.h"
#include "problems.h"
#include "qfcdfparams.h"

namespace {

using Clock = std::chrono::steady_clock;

// Every batch lasts at least this long.
const double kBatchSeconds = 200e-6;

// A law with its point and tail, as GCHI2CDF takes them.
struct Case {
    std::string name;
    gchi2refs::Problem law;
    double x;
    bool upper;
};

double Median(std::vector<double> values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    return values[middle];
}

// Seconds per call of action, over a batch of calls.
template <typename Action>
double PerCall(Action& action, long calls)
{
    const Clock::time_point start = Clock::now();
    for (long i = 0; i < calls; ++i) {
        action();
    }
    return std::chrono::duration<double>(Clock::now() - start).count() /
           static_cast<double>(calls);
}

// Calls per batch of kBatchSeconds, from one call after a warm-up.
template <typename Action>
long CallsPerBatch(Action& action)
{
    action();
    const double once = PerCall(action, 1);
    return std::max(1L, static_cast<long>(kBatchSeconds / std::max(once, 1e-9)));
}

// The median over pairs of (seconds per call of first) / (seconds per call of second).
template <typename First, typename Second>
double PairedRatio(First first, Second second, int pairs)
{
    const long first_calls = CallsPerBatch(first);
    const long second_calls = CallsPerBatch(second);
    std::vector<double> ratios;
    for (int pair = 0; pair < pairs; ++pair) {
        double a, b;
        if (pair % 2 == 0) {
            a = PerCall(first, first_calls);
            b = PerCall(second, second_calls);
        } else {
            b = PerCall(second, second_calls);
            a = PerCall(first, first_calls);
        }
        ratios.push_back(a / b);
    }
    return Median(ratios);
}

// GCHI2CDF at one x, P(Q > x) or P(Q <= x), with the default tolerances.
struct Gchi2Call {
    const gchi2refs::Problem& law;
    double x;
    std::int32_t options;
    double p = 0.0, err = 0.0;
    std::int32_t status = 0;

    void operator()()
    {
        const std::int64_t count = 1;
        const std::int32_t m = static_cast<std::int32_t>(law.w.size());
        const double reltol = 1e-12, abstol = 0.0;
        GCHI2CDF(&p, &err, &status, &x, &count, law.w.data(), &m, law.k.data(), &m,
                 law.lambda.data(), &m, &law.s, &law.offset, &options, &reltol, &abstol);
        asm volatile("" : : "m"(p), "m"(err) : "memory");
    }
};

// The unit: IMHOFCDF on the weights w over nodes nodes; per node.
struct UnitCall {
    const std::vector<double>& w;
    std::int32_t nodes;
    std::int32_t wide;
    double p = 0.0;

    void operator()()
    {
        const double x = 1.0, h = 0.05;
        const std::int32_t m = static_cast<std::int32_t>(w.size());
        IMHOFCDFPATH(&p, &x, w.data(), &h, &nodes, &m, &wide);
        asm volatile("" : : "m"(p) : "memory");
    }
};

// The unit's nodes: about 65536 node-weight terms and at least 64 nodes, so that the work
// array's allocation does not count, in whole blocks of eight (the AVX2 path's width).
std::int32_t UnitNodes(std::size_t m)
{
    const std::size_t nodes = std::max<std::size_t>(64, 65536 / (m + 2));
    return static_cast<std::int32_t>(nodes / 8 * 8);
}

// GCHI2CDF's time at the case's x in node-times.
double NodeTimes(const Case& c, std::int32_t wide, int pairs)
{
    Gchi2Call gchi2{c.law, c.x, c.upper ? GCHI2_UPPER : 0};
    const std::int32_t nodes = UnitNodes(c.law.w.size());
    UnitCall unit{c.law.w, nodes, wide};
    return PairedRatio(gchi2, unit, pairs) * nodes;
}

// The law as qfcdf's weights, when it can be written so: every term central, whole degrees
// of freedom (each term's weight repeated k_j times, at most limit weights in all), no
// normal term; x less the offset.
bool AsQuadraticForm(const gchi2refs::Problem& law, std::vector<double>& lambda,
                     std::size_t limit)
{
    if (law.s != 0.0) {
        return false;
    }
    lambda.clear();
    for (std::size_t j = 0; j < law.w.size(); ++j) {
        const double k = law.k[j];
        if (law.lambda[j] != 0.0 || k != std::floor(k) || k > static_cast<double>(limit)) {
            return false;
        }
        for (int copy = 0; copy < static_cast<int>(k); ++copy) {
            lambda.push_back(law.w[j]);
        }
        if (lambda.size() > limit) {
            return false;
        }
    }
    return true;
}

// IMHOFCDF at QFCDFPARAMS's h and N for absolute error tol, in node-times of the case's
// unit; NaN when QFCDFPARAMS gives no (h, N) or the law is not a quadratic form.
double QfcdfNodeTimes(const Case& c, double tol, std::int32_t wide, int pairs, double& nodes)
{
    nodes = NAN;
    std::vector<double> lambda;
    if (!AsQuadraticForm(c.law, lambda, 20000)) {
        return NAN;
    }
    const double x = c.x - c.law.offset;
    const std::int32_t m = static_cast<std::int32_t>(lambda.size());
    double h, N, bound;
    std::int32_t status;
    QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda.data(), &m, &tol);
    if (status != QFCDFPARAMS_OK || N + 1.0 > 2e7) {
        return NAN;
    }
    const std::int32_t n = static_cast<std::int32_t>(N) + 1;
    nodes = n;
    double p = 0.0;
    auto qfcdf = [&] {
        IMHOFCDF(&p, &x, lambda.data(), &h, &n, &m);
        asm volatile("" : : "m"(p) : "memory");
    };
    const std::int32_t unit_nodes = UnitNodes(c.law.w.size());
    UnitCall unit{c.law.w, unit_nodes, wide};
    return PairedRatio(qfcdf, unit, pairs) * unit_nodes;
}

// A law of central chi-square(1) terms with the given weights.
gchi2refs::Problem Weights(const std::vector<double>& w)
{
    gchi2refs::Problem law;
    law.w = w;
    law.k.assign(w.size(), 1.0);
    law.lambda.assign(w.size(), 0.0);
    return law;
}

// log P(Q > x) by GCHI2CDF.
double LogUpper(const gchi2refs::Problem& law, double x)
{
    Gchi2Call call{law, x, GCHI2_UPPER + GCHI2_LOG};
    call();
    return call.p;
}

// The x where log P(Q > x) = log(tail), by the Illinois variant of regula falsi on
// [mean, 2 mean] widened upwards until it brackets the root (log P falls with x).
double UpperPoint(const gchi2refs::Problem& law, double tail)
{
    const double target = std::log(tail);
    double mean = 0.0;
    for (std::size_t j = 0; j < law.w.size(); ++j) {
        mean = mean + law.w[j] * (law.k[j] + law.lambda[j]);
    }
    double a = mean, fa = LogUpper(law, a) - target;
    double b = 2.0 * mean, fb = LogUpper(law, b) - target;
    while (fb > 0.0) {
        a = b;
        fa = fb;
        b = 2.0 * b;
        fb = LogUpper(law, b) - target;
    }
    int side = 0;
    for (int iteration = 0; iteration < 200 && b - a > 1e-12 * b; ++iteration) {
        const double c = (a * fb - b * fa) / (fb - fa);
        const double fc = LogUpper(law, c) - target;
        if (fc == 0.0) {
            return c;
        }
        if ((fc > 0.0) == (fa > 0.0)) {
            a = c;
            fa = fc;
            if (side == -1) {
                fb = 0.5 * fb;
            }
            side = -1;
        } else {
            b = c;
            fb = fc;
            if (side == 1) {
                fa = 0.5 * fa;
            }
            side = 1;
        }
    }
    return 0.5 * (a + b);
}

std::vector<Case> NamedCases()
{
    std::vector<Case> cases;
    cases.push_back({"chi2(1) at 3.84, lower", Weights({1.0}), 3.84, false});
    const gchi2refs::Problem three = Weights({6.0, 3.0, 1.0});
    for (const double x : {20.0, 200.0, 400.0}) {
        char name[64];
        std::snprintf(name, sizeof name, "(6,3,1) at %g, upper", x);
        cases.push_back({name, three, x, true});
    }
    for (const int m : {100, 1000}) {
        std::vector<double> w;
        double mean = 0.0;
        for (int j = 1; j <= m; ++j) {
            w.push_back(1.0 / (static_cast<double>(j) * static_cast<double>(j)));
            mean = mean + w.back();
        }
        const gchi2refs::Problem law = Weights(w);
        char name[64];
        std::snprintf(name, sizeof name, "1/j^2, m = %d, the mean %.6g, lower", m, mean);
        cases.push_back({name, law, mean, false});
        for (const double tail : {1e-8, 1e-16, 1e-100, 1e-300}) {
            const double x = UpperPoint(law, tail);
            std::snprintf(name, sizeof name, "1/j^2, m = %d, tail %g at %.6g", m, tail, x);
            cases.push_back({name, law, x, true});
        }
    }
    return cases;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: gchi2_bench GENERAL_FILE [PROBLEMS]\n");
        return 2;
    }
    const std::size_t problems = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000;
    std::int32_t wide = 0;
    CPUHASAVX2(&wide);
    const int pairs = 9;

    std::printf("GCHI2CDF per x in node-times (one node of IMHOFCDF with as many weights as\n"
                "terms, %s path, measured in the same run; medians of %d alternating pairs);\n"
                "qfcdf (IMHOFCDF) at QFCDFPARAMS's h and N for 1e-6 and 1e-9 absolute, in the\n"
                "same unit, with its N + 1:\n\n",
                wide != 0 ? "AVX2" : "SSE2", pairs);
    std::printf("%-44s %6s %10s %18s %18s\n", "case", "terms", "GCHI2CDF", "qfcdf 1e-6 (N+1)",
                "qfcdf 1e-9 (N+1)");
    for (const Case& c : NamedCases()) {
        const double figure = NodeTimes(c, wide, pairs);
        double n6, n9;
        const double q6 = QfcdfNodeTimes(c, 1e-6, wide, pairs, n6);
        const double q9 = QfcdfNodeTimes(c, 1e-9, wide, pairs, n9);
        std::printf("%-44s %6zu %10.0f %9.0f (%6.0f) %9.0f (%6.0f)\n", c.name.c_str(),
                    c.law.w.size(), figure, q6, n6, q9, n9);
        std::fflush(stdout);
    }

    const gchi2refs::GeneralFile file = gchi2refs::read_general(argv[1]);
    const std::size_t count = std::min(problems, file.references.size());
    double sum = 0.0, largest = 0.0;
    std::string largest_name;
    std::vector<double> figures, q6_figures, q9_figures;
    int quadratic = 0;
    // By the octave of the term count: 1, 2-3, 4-7, ..., 512-1000.
    double octave_sum[10] = {}, octave_largest[10] = {};
    int octave_count[10] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const gchi2refs::Reference& r = file.references[i];
        const Case c{r.name, r.problem, r.x, r.upper};
        const double figure = NodeTimes(c, wide, 5);
        sum = sum + figure;
        figures.push_back(figure);
        if (figure > largest) {
            largest = figure;
            largest_name = r.name;
        }
        int octave = 0;
        while ((std::size_t{2} << octave) <= c.law.w.size() && octave < 9) {
            ++octave;
        }
        octave_sum[octave] += figure;
        octave_largest[octave] = std::max(octave_largest[octave], figure);
        ++octave_count[octave];
        std::vector<double> lambda;
        if (AsQuadraticForm(c.law, lambda, 20000)) {
            ++quadratic;
            double n6, n9;
            const double q6 = QfcdfNodeTimes(c, 1e-6, wide, 3, n6);
            const double q9 = QfcdfNodeTimes(c, 1e-9, wide, 3, n9);
            if (q6 == q6) {
                q6_figures.push_back(q6);
            }
            if (q9 == q9) {
                q9_figures.push_back(q9);
            }
        }
    }
    std::printf("\nThe first %zu problems of %s, GCHI2CDF in node-times:\n", count, argv[1]);
    std::printf("  average %.0f, median %.0f, largest %.0f (problem %s)\n",
                sum / static_cast<double>(count), Median(figures), largest, largest_name.c_str());
    std::printf("  by terms: %9s %6s %8s %8s\n", "m", "count", "average", "largest");
    for (int octave = 0; octave < 10; ++octave) {
        if (octave_count[octave] > 0) {
            const int low = 1 << octave;
            const int high = octave == 9 ? 1000 : (2 << octave) - 1;
            char range[32];
            std::snprintf(range, sizeof range, "%d-%d", low, high);
            std::printf("            %9s %6d %8.0f %8.0f\n", octave == 0 ? "1" : range,
                        octave_count[octave], octave_sum[octave] / octave_count[octave],
                        octave_largest[octave]);
        }
    }
    std::printf("  qfcdf on the %d that are quadratic forms (central, whole k, no normal term):\n",
                quadratic);
    for (const int digits : {6, 9}) {
        const std::vector<double>& q = digits == 6 ? q6_figures : q9_figures;
        if (q.empty()) {
            continue;
        }
        std::printf("    1e-%d: %zu with (h, N) below 2e7 nodes, median %.0f, smallest %.0f, "
                    "largest %.0f node-times\n",
                    digits, q.size(), Median(q), *std::min_element(q.begin(), q.end()),
                    *std::max_element(q.begin(), q.end()));
    }
    return 0;
}
