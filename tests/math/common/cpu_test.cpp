// CPUHASAVX2 against the CPU's own answer: CPUHASAVX2 reads what the operating system keeps
// (math/common/cpu.cpp); here the CPU is asked directly, by CPUID and XGETBV, and the two must
// agree. Run natively and, in the Windows builds, under Wine, whose IsProcessorFeaturePresent
// answers there.
#include <cpuid.h>

#include <cstdint>
#include <cstdio>

#include "elementary.h"

namespace {

// The instructions (leaf 7, EBX bit 5) and the operating system's YMM state (leaf 1 ECX
// OSXSAVE and AVX, then XCR0's SSE and AVX bits).
int cpu_has_avx2()
{
    unsigned eax, ebx, ecx, edx;
    if (__get_cpuid_max(0, nullptr) < 7) {
        return 0;
    }
    __cpuid(1, eax, ebx, ecx, edx);
    if ((ecx & (1u << 27)) == 0 || (ecx & (1u << 28)) == 0) {
        return 0;
    }
    unsigned xcr0, xcr0_high;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0u));
    if ((xcr0 & 6u) != 6u) {
        return 0;
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return (ebx & (1u << 5)) != 0 ? 1 : 0;
}

}  // namespace

int main()
{
    std::int32_t answer = -1;
    CPUHASAVX2(&answer);
    const int truth = cpu_has_avx2();
    std::printf("CPUHASAVX2 %d, the CPU %d\n", answer, truth);
    return answer == truth ? 0 : 1;
}
