// The kernel's one resource, its work array: when it cannot be obtained, the kernel stops
// and leaves p as it was, whether or not any node would have run.
//
// The request is refused for real: the process's address-space limit is lowered to what it
// uses now plus a little, and the kernel asks for 2^31 - 1 doubles (16 GiB).
#include "imhofcdf.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "address_space_limit.h"

namespace {

TEST(KernelWorkArray, RefusedAllocationStopsWithoutAResult)
{
    const std::int32_t m = INT32_MAX;
    const double weights[4] = {1.0, 2.0, 3.0, 4.0};  // never read: the array comes first
    const double x = 3.84;
    const double h = 0.1;
    const std::int32_t none = 0;
    const std::int32_t ten = 10;
    const std::int32_t four = 4;

    double p0 = 42.0;
    double p10 = 42.0;
    {
        AddressSpaceLimit limit(256LL << 20);
        ASSERT_TRUE(limit.set());
        // n = 0 first: a kernel that wrongly went on would then write 0.5 rather than read
        // past the weights.
        IMHOFCDF(&p0, &x, weights, &h, &none, &m);
        if (p0 == 42.0) {
            IMHOFCDF(&p10, &x, weights, &h, &ten, &m);
        }
    }

    EXPECT_EQ(p0, 42.0) << "n = 0";
    EXPECT_EQ(p10, 42.0) << "n = 10";

    // With its four weights' worth of memory the same call is answered.
    double p = 42.0;
    IMHOFCDF(&p, &x, weights, &h, &ten, &four);
    EXPECT_NE(p, 42.0);
}

}  // namespace
