// The integrand's exponent at a node, its terms in lanes (SSE2 pairs, AVX2 quads where the
// CPU has it) against the terms one at a time (term_sums_scalar: ARCTANGENT and LOGARITHM
// called once for each term): every strand's sums, and D and its bound from node_exponent on
// each path, must be the same to the bit.
//
//   exponent_lanes_test HARD_CASES
//
// The laws: every count of terms that matters to the lanes (one to five, whole groups and
// one more or less, many), u_j of both signs from tiny to huge (so that squared moduli
// overflow or are subnormal and the logarithm's lanes hand over to LOGARITHM), with and
// without non-centrality, with a normal term and a point in two parts; phi along the
// contour's upper arm from its vertex (phi = 0) far out, and arguments on which the
// arctangent's lanes fall back to ARCTANGENT (its published hard cases, HARD_CASES, as
// b / a). A plain program: the Windows builds run it under Wine.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "common/bits.h"
#include "elementary.h"
#include "exponent.h"
#include "hard_cases.h"
#include "law.h"
#include "splitmix64.h"
#include "tally.h"

namespace {

using qfcdf::bits_of;
using qfcdf::double_of;
using namespace qfcdf::gchi2;

// Uniform in [0, 1).
double unit(SplitMix64& random)
{
    return static_cast<double>(random.next() >> 11) * 0x1p-53;
}

// Magnitude 2^e (1 + unit) with e uniform in [low, high], the sign given.
double scaled(SplitMix64& random, int low, int high, double sign)
{
    const int e =
        low + static_cast<int>(random.next() % static_cast<std::uint64_t>(high - low + 1));
    return sign * (1.0 + unit(random)) * double_of(static_cast<std::uint64_t>(1023 + e) << 52);
}

// A law's per-contour arrays (u, v, k/2) and scratch, as GCHI2CDF lays them out.
struct Terms {
    std::vector<double> u, v, half_k, scratch;
    double s = 0.0, y = 1.0, y_low = 0.0;
    TailLaw law() const
    {
        TailLaw l{};
        l.m = static_cast<std::int64_t>(u.size());
        l.u = const_cast<double*>(u.data());
        l.v = const_cast<double*>(v.data());
        l.half_k = half_k.data();
        l.scratch = const_cast<double*>(scratch.data());
        l.s = s;
        l.y = y;
        l.y_low = y_low;
        return l;
    }
};

// The strands' sums on a path: 0 the terms one at a time, 1 the SSE2 lanes, 2 the AVX2
// lanes; the lanes' terms left over added as node_exponent adds them (term_rest_values,
// term l into strand l).
TermSums strands(const TailLaw& law, double phi_re, double phi_im, int path)
{
    TermSums sums = {};
    if (path == 0) {
        term_sums_scalar(law, phi_re, phi_im, 0, sums);
        return sums;
    }
    const std::int64_t whole = law.m / term_strands * term_strands;
    if (whole > 0) {
        if (path == 2) {
            term_sums_avx2(law, phi_re, phi_im, sums);
        } else {
            term_sums_sse2(law, phi_re, phi_im, sums);
        }
    }
    const int rest = static_cast<int>(law.m - whole);
    if (rest > 0) {
        double re[4], im[4], size[4];
        term_rest_values(law, phi_re, phi_im, whole, rest, re, im, size);
        for (int l = 0; l < rest; ++l) {
            add_term(sums, l, re[l], im[l], size[l]);
        }
    }
    return sums;
}

// The first difference between two sets of strands, or "".
std::string compare(const TermSums& want, const TermSums& got)
{
    const double* const a = &want.re[0];
    const double* const b = &got.re[0];
    const std::size_t count = sizeof(TermSums) / sizeof(double);
    static const char* const names[] = {"re", "re_error", "im", "im_error", "size"};
    for (std::size_t i = 0; i < count; ++i) {
        if (bits_of(a[i]) != bits_of(b[i])) {
            char text[160];
            std::snprintf(text, sizeof text, "%s[%zu] = %a, one at a time %a",
                          names[i / term_strands], i % term_strands, b[i], a[i]);
            return text;
        }
    }
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: exponent_lanes_test HARD_CASES\n");
        return 2;
    }
    Tally tally;
    std::int32_t avx2 = 0;
    CPUHASAVX2(&avx2);
    if (avx2 == 0) {
        std::printf("This CPU has no AVX2: the AVX2 path is not checked.\n");
    }
    const int paths = avx2 != 0 ? 3 : 2;
    static const char* const path_names[] = {"one at a time", "SSE2", "AVX2"};

    // The laws.
    std::vector<Terms> laws;
    SplitMix64 random{20261224};
    const int term_counts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13, 31, 64, 101};
    for (const int m : term_counts) {
        for (int kind = 0; kind < 6; ++kind) {
            Terms t;
            for (int j = 0; j < m; ++j) {
                const double sign = (random.next() & 3) == 0 ? -1.0 : 1.0;
                // kind 0, 1: ordinary sizes; 2: small ones, mostly near 1; 3: wide, so that
                // squares overflow and are subnormal; 4: both; 5: one huge term among
                // ordinary ones.
                double u = kind < 2 ? scaled(random, -6, 2, sign)
                    : kind == 2     ? scaled(random, -40, -3, sign)
                                    : scaled(random, -540, 540, sign);
                if (kind == 4 && (j & 1) != 0) {
                    u = scaled(random, -3, 0, sign);
                }
                if (kind == 5) {
                    u = j == m / 2 ? scaled(random, 500, 520, sign) : scaled(random, -3, 1, sign);
                }
                t.u.push_back(u);
                t.v.push_back(kind == 1 || kind == 4 ? scaled(random, -3, 5, 1.0) : 0.0);
                t.half_k.push_back(0.25 * static_cast<double>(1 + random.next() % 80));
            }
            t.scratch.assign(2 * t.u.size(), 0.0);
            t.s = kind == 1 ? scaled(random, -2, 2, 1.0) : 0.0;
            t.y = scaled(random, -4, 8, (random.next() & 1) != 0 ? -1.0 : 1.0);
            t.y_low = kind == 4 ? t.y * 0x1p-60 : 0.0;
            laws.push_back(t);
        }
    }

    // The nodes: phi = delta sin(alpha) (cosh u - 1) + i cos(alpha) sinh u for u from 0 (the
    // vertex) to 6, both directions and both angles of hyperbola.cpp; then phi chosen so
    // that b / a of the first term is one of the arctangent's hard cases.
    struct Node {
        double re, im;
    };
    std::vector<Node> nodes;
    for (const double sa : {0.71735609089952279, 0.38941834230865052}) {
        const double ca = std::sqrt(1.0 - sa * sa);
        for (const double direction : {1.0, -1.0}) {
            for (int n = 0; n <= 24; ++n) {
                const double u = 0.25 * n;
                nodes.push_back({direction * sa * (std::cosh(u) - 1.0), ca * std::sinh(u)});
            }
        }
    }
    std::vector<double> hard_ratios;
    const std::vector<double> hard = read_hard_cases(argv[1]);
    for (std::size_t i = 0; i < hard.size(); i += 997) {
        hard_ratios.push_back((i & 1) != 0 ? -hard[i] : hard[i]);
    }
    if (hard_ratios.empty()) {
        std::printf("no hard cases in %s\n", argv[1]);
        return 1;
    }

    const Hyperbola contour{Vertex{0.375, 0.125, false}, 0.8125, 1.0, 0.0, 0.0, 0.0, 0.0};
    std::uint64_t wrong = 0, cases = 0;
    for (const Terms& t : laws) {
        // The law at the contour's nodes, and with every u_j = 1 at nodes where b / a is a
        // hard case of the arctangent: phi = 1/2 - i ratio / 2 makes a = 1/2, b = ratio / 2.
        Terms ones = t;
        ones.u.assign(t.u.size(), 1.0);
        std::vector<std::pair<const Terms*, Node>> law_nodes;
        for (const Node& node : nodes) {
            law_nodes.push_back({&t, node});
        }
        for (const double ratio : hard_ratios) {
            law_nodes.push_back({&ones, Node{0.5, -0.5 * ratio}});
        }
        for (const auto& law_node : law_nodes) {
            const TailLaw law = law_node.first->law();
            const Node& node = law_node.second;
            ++cases;
            const TermSums want = strands(law, node.re, node.im, 0);
            std::string problems;
            for (int path = 1; path < paths && problems.empty(); ++path) {
                const std::string difference = compare(want, strands(law, node.re, node.im, path));
                if (!difference.empty()) {
                    problems = std::string(path_names[path]) + ": " + difference;
                }
            }
            // node_exponent on each path, against D from the strands one at a time.
            double reference[3];
            const RestTerms none = {0, {}, {}, {}};
            exponent_of_strands(law, contour, node.re, node.im, want, none, reference[0],
                                reference[1], reference[2]);
            for (int wide = 0; wide < paths - 1 && problems.empty(); ++wide) {
                double got[3];
                node_exponent(law, contour, node.re, node.im, wide, got[0], got[1], got[2]);
                for (int i = 0; i < 3 && problems.empty(); ++i) {
                    if (bits_of(got[i]) != bits_of(reference[i])) {
                        static const char* const outputs[] = {"Re D", "Im D", "the bound"};
                        char text[160];
                        std::snprintf(text, sizeof text,
                                      "node_exponent (%s): %s = %a, from the terms one at a "
                                      "time %a",
                                      path_names[wide + 1], outputs[i], got[i], reference[i]);
                        problems = text;
                    }
                }
            }
            if (!problems.empty() && ++wrong <= 10) {
                std::printf("  m = %" PRId64 ", u[0] = %a, phi = %a + %a i: %s\n", law.m, law.u[0],
                            node.re, node.im, problems.c_str());
            }
        }
    }
    std::printf("%zu laws, %" PRIu64 " nodes\n", laws.size(), cases);
    tally.record("the exponent's terms in lanes against one at a time",
                 wrong == 0 ? "" : std::to_string(wrong) + " nodes differ");
    return tally.finish();
}
