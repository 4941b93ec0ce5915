// CPUHASAVX2: whether the AVX2 path may run, read on each call from what the operating
// system keeps.
//
// AVX2 needs the instructions and an operating system that saves the YMM registers on a
// context switch. Both are known to the operating system, which asked the CPU once at its own
// start-up, and reading its answer costs nanoseconds; asking the CPU again costs three CPUID
// instructions, each of which traps to a hypervisor under one (about 10 us in all on the
// benchmark's machine, more than AVX2 saves over SSE2 on a call of a few thousand node-terms).
//   - Windows: IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE), which reads the
//     kernel's shared page, TRUE only where the YMM state is enabled; a Windows that does not
//     know the feature answers FALSE, and the SSE2 path runs.
//   - glibc: CPU_FEATURE_ACTIVE(AVX2) (<sys/platform/x86.h>), its table of the features the
//     process may use, filled by glibc at process start-up with the operating system's
//     XCR0 tested.
//   - elsewhere the CPU itself: CPUID leaf 7, EBX bit 5 for the instructions; CPUID leaf 1
//     ECX bit 27 (OSXSAVE, so XGETBV may be executed) and bit 28 (AVX), and XCR0 bits 1 and
//     2 (SSE and AVX state) for the operating system. Leaf 0 gives the highest leaf once,
//     for both leaves asked after it (the compiler's __get_cpuid would ask leaf 0 again
//     before each).
#include <cstdint>

#include "elementary.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#ifndef PF_AVX2_INSTRUCTIONS_AVAILABLE
#define PF_AVX2_INSTRUCTIONS_AVAILABLE 40
#endif

extern "C" void CPUHASAVX2(std::int32_t* yes)
{
    *yes = IsProcessorFeaturePresent(PF_AVX2_INSTRUCTIONS_AVAILABLE) ? 1 : 0;
}

#elif defined(__GLIBC__) && defined(__has_include) && __has_include(<sys/platform/x86.h>)
// The header is written for C: its inline functions return _Bool, which g++ takes in C++ as
// an extension and clang does not; bool is what C++ calls it.
#define _Bool bool
#include <sys/platform/x86.h>
#undef _Bool

extern "C" void CPUHASAVX2(std::int32_t* yes)
{
    *yes = CPU_FEATURE_ACTIVE(AVX2) ? 1 : 0;
}

#else
#include <cpuid.h>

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
#endif
