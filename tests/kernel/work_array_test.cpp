// The kernel's one resource, its work array: when it cannot be obtained, the kernel stops
// with std::bad_alloc and writes no result, whether or not any node would have run.
#include "imhofcdf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

// While set, every request to the global operator new in this program fails.
bool refuse_allocation = false;

void* allocate(std::size_t size)
{
    if (refuse_allocation) {
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return refuse_allocation ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return refuse_allocation ? nullptr : std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

TEST(KernelWorkArray, RefusedAllocationStopsWithoutAResult)
{
    const std::vector<double> weights(100000, 1.0);
    const std::int32_t m = static_cast<std::int32_t>(weights.size());
    const double x = 3.84;
    const double h = 0.1;
    for (const std::int32_t n : {10, 0}) {
        double p = 42.0;
        bool threw = false;
        refuse_allocation = true;
        try {
            IMHOFCDF(&p, &x, weights.data(), &h, &n, &m);
        } catch (const std::bad_alloc&) {
            threw = true;
        }
        refuse_allocation = false;
        EXPECT_TRUE(threw) << "n = " << n;
        EXPECT_EQ(p, 42.0) << "n = " << n;
    }

    // The same call with memory to spare.
    const std::int32_t n = 10;
    double p = 42.0;
    IMHOFCDF(&p, &x, weights.data(), &h, &n, &m);
    EXPECT_NE(p, 42.0);
}

}  // namespace
