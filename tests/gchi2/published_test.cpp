// GCHI2CDF on the cases published with their values (Imhof 1961, Davies 1980, and the
// non-central and tail cases of the literature), each P(Q <= x) unless said, to 1e-12.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "call.h"

namespace {

using gchi2_test::cdf;
using gchi2_test::Law;

struct Published {
    Law law;
    double x;
    bool upper;
    double P;
    double digits;  // the relative accuracy of the published value
};

TEST(Published, Values)
{
    const Law a{{6, 3, 1}, {1}, {0}};
    const Law b{{6, 6, 3, 3, 1, 1}, {1}, {0}};
    const Law c{{6, 6, 6, 6, 6, 6, 3, 3, 3, 3, 1, 1}, {1}, {0}};
    const Law d{{1, 2}, {1, 4}, {1, 1}};
    const Law e{{0.5}, {1}, {0}};
    const std::vector<Published> cases = {
        {a, 1, false, 0.054213846067046460, 1e-15},
        {a, 7, false, 0.49356176653018679, 1e-15},
        {a, 20, false, 0.87604092583767370, 1e-15},
        {b, 2, false, 0.0064528820060658658, 1e-15},
        {b, 20, false, 0.60020500321775394, 1e-15},
        {b, 60, false, 0.98389702709682925, 1e-15},
        {c, 10, false, 0.0026807261082040692, 1e-15},
        {c, 50, false, 0.56474937337131580, 1e-15},
        {c, 120, false, 0.99123099469737302, 1e-15},
        {d, 10, false, 0.46700105047010863, 1e-15},
        {e, 17.29879, true, 4.05409979113835e-9, 1e-13},
        {a, 200, true, 1.224782760670047e-8, 1e-14},
        {a, 400, true, 5.026130138876498e-16, 1e-14},
    };
    for (const Published& p : cases) {
        const gchi2_test::Answer r = cdf(p.law, p.x, p.upper ? GCHI2_UPPER : 0);
        const double error = std::fabs(r.p - p.P);
        EXPECT_LE(error, (1e-12 + p.digits) * p.P) << "x = " << p.x;
        EXPECT_EQ(r.status, GCHI2_OK) << "x = " << p.x;
        EXPECT_LE(r.err, 1e-12 * p.P) << "x = " << p.x;
    }
}

}  // namespace
