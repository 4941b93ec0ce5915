// CPUHASAVX2: whether the AVX2 path may run, asked of the CPU on each call.
#include <cpuid.h>

#include <cstdint>

#include "elementary.h"

// AVX2 needs the instructions (CPUID leaf 7, EBX bit 5) and an operating system that
// saves the YMM registers on a context switch: CPUID leaf 1 ECX bit 27 (OSXSAVE, so
// XGETBV may be executed) and bit 28 (AVX), and XCR0 bits 1 and 2 (SSE and AVX state).
//
// Three CPUID instructions, no more: under a hypervisor each one traps and costs a
// microsecond or more. Leaf 0 gives the highest leaf once, for both leaves asked after it
// (the compiler's __get_cpuid would ask leaf 0 again before each).
extern "C" void CPUHASAVX2(std::int32_t* yes)
{
    *yes = 0;
    const unsigned highest = static_cast<unsigned>(__get_cpuid_max(0, nullptr));
    if (highest < 7) {
        return;
    }
    unsigned eax, ebx, ecx, edx;
    __cpuid(1, eax, ebx, ecx, edx);
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & osxsave) == 0 || (ecx & avx) == 0) {
        return;
    }
    unsigned xcr0, xcr0_high;
    __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(xcr0_high) : "c"(0u));
    (void)xcr0_high;
    if ((xcr0 & 6u) != 6u) {
        return;
    }
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    *yes = (ebx & (1u << 5)) != 0 ? 1 : 0;
}
