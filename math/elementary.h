// The project's own elementary functions, for every routine of the system: each gives the
// same bits in every build (native, Octave, both Windows DLLs) on the same arguments,
// because each is computed in binary64 arithmetic exactly as written, with no call into a C
// runtime's math. Each has a proven error bound, stated above its code and tested against
// MPFR in tests/math/<function>/; the sine, the cosine, the arctangent and the fourth root
// are correctly rounded (round to nearest) for every binary64 argument, the logarithm,
// log(1 + x) and the exponential within a bound just above half an ulp. A function added
// here takes a folder of its own in math/ (its scalar routine, its lanes, its tables), or
// the folder of the function whose method it shares (the cosine the sine's, log(1 + x) the
// logarithm's); shares nothing else but what is in math/common/; declares its routines in
// this header under the same rules; and knows nothing of the routines that use it.
//
// Each takes its arguments by address and writes its result through the first. Special
// values follow the C standard's sin, cos, atan, log, log1p, exp and pow(b, 0.25), as each
// declaration below says: sin(+-0) = +-0, sin(+-Inf) = NaN, atan(+-0) = +-0, atan(+-Inf) =
// +-pi/2 rounded, atan(NaN) = NaN, and the fourth root is meant for b >= 1, +Inf and NaN,
// with FOURTHROOT(+Inf) = +Inf and FOURTHROOT(NaN) = NaN.
//
// The lanes of the arctangent and of the logarithm are also inline, for callers that keep
// their vectors in registers across them: arctangent/arctangent_sse2.h,
// arctangent/arctangent_avx2.h, logarithm/logarithm_sse2.h and logarithm/logarithm_avx2.h.
#ifndef QFCDF_MATH_ELEMENTARY_H
#define QFCDF_MATH_ELEMENTARY_H

#include <cstdint>

// y = sin(x), correctly rounded.
extern "C" void SINE(double* y, const double* x);

// y = cos(x), correctly rounded: cos(+-0) = 1, cos(+-Inf) = NaN, cos(NaN) = NaN. The sine's
// reduction and evaluation one quarter turn further (sine/cosine.cpp).
extern "C" void COSINE(double* y, const double* x);

// s = sin(x) and c = cos(x), bit for bit SINE and COSINE (so correctly rounded), from one
// argument reduction shared by the two (sine/sinecosine.cpp).
extern "C" void SINECOSINE(double* s, double* c, const double* x);

// y = atan(x), correctly rounded.
extern "C" void ARCTANGENT(double* y, const double* x);

// y = b^(1/4), correctly rounded, for b >= 1, +Inf or NaN.
extern "C" void FOURTHROOT(double* y, const double* b);

// sum = 0 + atan(t[0]) + atan(t[1]) + ... + atan(t[m-1]), added in that order, each
// arctangent correctly rounded: bit for bit the sum of ARCTANGENT over ascending j. The
// arctangents are evaluated side by side. ARCTANGENTSUM chooses the widest path the CPU
// offers and takes *wide from the caller: 1 when the AVX2 path may be used (see
// CPUHASAVX2), 0 for the SSE2 path. The paths are also callable one by one, so that tests
// run every path on any machine that has it.
extern "C" void ARCTANGENTSUM(double* sum, const double* t, const std::int32_t* m,
                              const std::int32_t* wide);
extern "C" void ARCTANGENTSUMSSE2(double* sum, const double* t, const std::int32_t* m);
extern "C" void ARCTANGENTSUMAVX2(double* sum, const double* t, const std::int32_t* m);

// Lanes: y[k] = atan(x[k]) correctly rounded, for k = 0, 1 (SSE2) or k = 0 ... 3 (AVX2),
// bit for bit ARCTANGENT on each. The AVX2 routine only where CPUHASAVX2 says so. Here
// and in the other lane routines, y may be the argument's own array.
extern "C" void ARCTANGENTSSSE2(double* y, const double* x);
extern "C" void ARCTANGENTSAVX2(double* y, const double* x);

// Lanes: y[k] = b[k]^(1/4), bit for bit FOURTHROOT on each, for k = 0, 1 (SSE2) or
// k = 0 ... 3 (AVX2, only where CPUHASAVX2 says so).
extern "C" void FOURTHROOTSSSE2(double* y, const double* b);
extern "C" void FOURTHROOTSAVX2(double* y, const double* b);

// Lanes: y[k] = sin(x[k]), bit for bit SINE on each, for k = 0, 1 (SSE2) or k = 0 ... 3
// (AVX2, only where CPUHASAVX2 says so).
extern "C" void SINESSSE2(double* y, const double* x);
extern "C" void SINESAVX2(double* y, const double* x);

// Lanes: s[k] = sin(x[k]) and c[k] = cos(x[k]), bit for bit SINECOSINE on each, for k = 0, 1
// (SSE2) or k = 0 ... 3 (AVX2, only where CPUHASAVX2 says so).
extern "C" void SINECOSINESSSE2(double* s, double* c, const double* x);
extern "C" void SINECOSINESAVX2(double* s, double* c, const double* x);

// y = log x within 0.509 ulp of log x, for every double x: log(+-0) = -Inf, log(+Inf) =
// +Inf, and NaN for NaN and every x < 0 (-Inf included). log 1 = +0. Subnormal x too.
extern "C" void LOGARITHM(double* y, const double* x);

// y = log(1 + x) within 0.509 ulp, for every double x > -1, with that relative accuracy
// for small x as well (y = x for |x| < 2^-54, +-0 included); log1p(-1) = -Inf,
// log1p(+Inf) = +Inf, and NaN for NaN and x < -1.
extern "C" void LOGARITHM1P(double* y, const double* x);

// y = e^x for every double x: within 0.507 ulp of e^x where that is normal, within 0.504
// units of 2^-1074 where it is subnormal (gradual underflow, down to +0); +Inf where the
// sum before scaling rounds to 2^1024 or more (e^x above DBL_MAX by more than about half an
// ulp). e^+-0 = 1, e^+Inf = +Inf, e^-Inf = +0, NaN for NaN.
extern "C" void EXPONENTIAL(double* y, const double* x);

// m = e^x - 1 and e = e^x from one evaluation, meant for x >= 0: for 2^-54 <= x < 708, m
// within 1.018 * 2^-53 of e^x - 1 relative to itself (0.518 ulp) and e within 1.00005 *
// 2^-53 of e^x (0.50005 ulp);
// |x| < 2^-54 (+-0 included) gives m = x and e = 1, x >= 708 gives EXPONENTIAL(x) for both
// (+Inf for +Inf), NaN gives NaN, and x <= -2^-54, outside the range, NaN for both.
extern "C" void EXPONENTIALMINUS1(double* m, double* e, const double* x);

// Lanes: y[k] = e^x[k], bit for bit EXPONENTIAL on each; m[k] and e[k], bit for bit
// EXPONENTIALMINUS1 on each; for k = 0, 1 (SSE2) or k = 0 ... 3 (AVX2, only where CPUHASAVX2
// says so).
extern "C" void EXPONENTIALSSSE2(double* y, const double* x);
extern "C" void EXPONENTIALSAVX2(double* y, const double* x);
extern "C" void EXPONENTIALMINUS1SSSE2(double* m, double* e, const double* x);
extern "C" void EXPONENTIALMINUS1SAVX2(double* m, double* e, const double* x);

// Lanes: y[k] = log x[k], bit for bit LOGARITHM on each, for k = 0, 1 (SSE2) or k = 0 ... 3
// (AVX2, only where CPUHASAVX2 says so). Inline for a caller's vector loop:
// logarithm/logarithm_sse2.h and logarithm/logarithm_avx2.h.
extern "C" void LOGARITHMSSSE2(double* y, const double* x);
extern "C" void LOGARITHMSAVX2(double* y, const double* x);

// yes = 1 when this CPU and the operating system support AVX2, else 0: read from the
// operating system's own record (Windows, glibc; math/common/cpu.cpp), or elsewhere asked of
// the CPU (CPUID and XGETBV, microseconds under a hypervisor). It keeps nothing, so a caller
// asks it once per call, not in its inner loop.
extern "C" void CPUHASAVX2(std::int32_t* yes);

#endif
