// QFCDFPARAMS: the step h and the node count N for which IMHOFCDF (and qfcdf) meets an
// absolute error tol, with the a-priori bound on the error at that (h, N).
//
//   |qfcdf(x, lambda, h, N) - P(Q <= x)| <= bound <= tol,
//
// where the bound covers the aliasing of the step, the truncation of the sum after N + 1
// nodes, and the rounding of the kernel's own binary64 sum, node by node (with the kernel's
// sine, arctangent and fourth root, which are correctly rounded).
// docs/accuracy.md derives each part. h has at most 21 significant bits, so that every node
// the kernel forms by repeated addition of h is exact. To call the kernel, pass n = N + 1
// nodes.
//
// All arguments by address. lambda holds m weights (m < 0 counts as none; zero weights
// change nothing). On success *status is QFCDFPARAMS_OK; otherwise *h is NaN and *status
// says why:
//   QFCDFPARAMS_TOL_RANGE      tol is not in (0, 1), or is NaN;
//   QFCDFPARAMS_NOT_FINITE     x or a weight is Inf or NaN;
//   QFCDFPARAMS_NO_WEIGHTS     no weight is non-zero: Q = 0, and P(Q <= x) is 1 for
//                              x >= 0 and 0 for x < 0, which no (h, N) gives;
//   QFCDFPARAMS_TOL_TOO_SMALL  the rounding of the sum leaves too little of tol at every N;
//                              *bound is the smallest number of two significant digits
//                              that the routine accepts as tol, found by running it there
//                              (NaN if there is none below 1);
//   QFCDFPARAMS_TOO_MANY_NODES the sum would need more than 2^31 - 1 nodes; *N is the
//                              N that would be needed.
// Outputs not named above are NaN on failure. The routine throws nothing, allocates
// nothing and keeps nothing, so it may be called from C. It reads the weights in one pass
// (and once more to check them) and then works from a summary of them, so that it costs
// that of a few tens of nodes of the kernel with the same m. It computes with the elementary
// functions of math/ and binary64 arithmetic as written, so that h, N and bound are the same
// bits in every build. The header is C as well as C++.
#ifndef QFCDF_PARAMS_QFCDFPARAMS_H
#define QFCDF_PARAMS_QFCDFPARAMS_H

#include <stdint.h>

enum {
    QFCDFPARAMS_OK = 0,
    QFCDFPARAMS_TOL_RANGE = 1,
    QFCDFPARAMS_NOT_FINITE = 2,
    QFCDFPARAMS_NO_WEIGHTS = 3,
    QFCDFPARAMS_TOL_TOO_SMALL = 4,
    QFCDFPARAMS_TOO_MANY_NODES = 5
};

#ifdef __cplusplus
extern "C" {
#endif

void QFCDFPARAMS(double* h, double* N, double* bound, int32_t* status, const double* x,
                 const double* lambda, const int32_t* m, const double* tol);

#ifdef __cplusplus
}
#endif

#endif
