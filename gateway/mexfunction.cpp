#include "mexfunction.h"

#include <cstdint>
#include <cstring>

#include "imhofcdf.h"
#include "mexapi.h"

// Rejects what the computation cannot read: fewer than four inputs, an input that is not
// a full double array, an input 1, 3 or 4 with no elements, a weight array with rows but
// no columns, and (64-bit build) a row count that does not fit the 32-bit weight count.
// Raises the MATLAB error and does not return; nothing with a destructor is alive here.
// Each text names the input, says what it was and what it must be; none names the
// function: the host does, above them or before them (MATLAB's "Error using qfcdf",
// Octave's "error: qfcdf: ").
static void CHECKINPUTS(const std::int32_t* nrhs, mxArray** prhs)
{
    if (*nrhs < 4) {
        mexErrMsgIdAndTxt("qfcdf:nargin",
                          "four inputs are required, as in p = qfcdf(x, lambda, h, N); there "
                          "were %d.",
                          static_cast<int>(*nrhs));
    }

    const char* const names[4] = {"x", "lambda", "h", "N"};
    for (int i = 0; i < 4; ++i) {
        mxArray* const* input = &prhs[i];
        if (MXISDOUBLE(input) != 1) {
            mexErrMsgIdAndTxt("qfcdf:notDouble",
                              "input %d (%s) is of class %s; it must be a full double array.",
                              i + 1, names[i], MXGETCLASSNAME(input));
        }
        if (MXISSPARSE(input) != 0) {
            mexErrMsgIdAndTxt("qfcdf:notDouble",
                              "input %d (%s) is sparse; it must be a full double array.", i + 1,
                              names[i]);
        }
        const MXSIZE rows = MXGETM(input);
        const MXSIZE columns = MXGETN(input);
        if (i == 1 && rows > 0 && columns == 0) {
            mexErrMsgIdAndTxt("qfcdf:empty",
                              "input 2 (lambda) has rows (%.17g) but no columns; it must have a "
                              "column, or no rows for no weights.",
                              static_cast<double>(rows));
        }
        if (i != 1 && (rows == 0 || columns == 0)) {
            mexErrMsgIdAndTxt("qfcdf:empty", "input %d (%s) is empty; it must have an element.",
                              i + 1, names[i]);
        }
    }

    if (MXGETM(&prhs[1]) > INT32_MAX) {
        mexErrMsgIdAndTxt("qfcdf:tooManyWeights",
                          "input 2 (lambda) has %.17g rows; it must have at most 2147483647.",
                          static_cast<double>(MXGETM(&prhs[1])));
    }
}

// The node count from the fourth input: R rounded to the nearest whole number, halves away
// from zero, plus 1. A rounded value outside the 32-bit range, or one whose successor would
// pass 2^31 - 1 (NaN and +-Inf included), gives no nodes.
//
// The rounding is done here rather than by the C runtime's round, which in some runtimes
// (mingw-w64's, for one) adds 0.5 and takes the floor, and so rounds 0.49999999999999994
// up to 1. The rounded value lies in [-2^31, 2^31 - 2] exactly when R lies in
// (-2^31 - 0.5, 2^31 - 1.5). There R truncates to a 32-bit integer, and R minus its
// truncation is exact, so comparing that fraction with 0.5 decides the rounding.
static void NODECOUNT(std::int32_t* n, const double* R)
{
    const double value = *R;
    if (value > -2147483648.5 && value < 2147483646.5) {
        const std::int32_t whole = static_cast<std::int32_t>(value);
        const double fraction = value - static_cast<double>(whole);
        std::int64_t rounded = whole;
        if (fraction >= 0.5) {
            rounded = rounded + 1;
        } else if (fraction <= -0.5) {
            rounded = rounded - 1;
        }
        *n = static_cast<std::int32_t>(rounded + 1);
    } else {
        *n = 0;
    }
}

// p = qfcdf(x, lambda, h, N): reads the inputs through libmx, creates the 1-by-1 output
// holding 0 in slot 0 and lets IMHOFCDF write the probability into it. nlhs is not
// consulted: the output is created even when none is asked for. Inputs after the fourth
// are ignored. Only real parts are read.
extern "C" void MEXFUNCTION(const std::int32_t* nlhs, mxArray** plhs, const std::int32_t* nrhs,
                            mxArray** prhs)
{
    (void)nlhs;
    CHECKINPUTS(nrhs, prhs);

    double* const x = MXGETPR(&prhs[0]);
    double* const lambda = MXGETPR(&prhs[1]);
    double* const h = MXGETPR(&prhs[2]);
    double* const N = MXGETPR(&prhs[3]);
    const MXSIZE rows = MXGETM(&prhs[1]);

    double R = 0.0;
    const MXSIZE one = 1;
    MXCOPYPTRTOREAL8(&N, &R, &one);

    std::int32_t n = 0;
    NODECOUNT(&n, &R);

    const double zero = 0.0;
    plhs[0] = MXCREATEDOUBLESCALAR(&zero);
    double* const p = MXGETPR(&plhs[0]);

    const std::int32_t m = static_cast<std::int32_t>(rows);

    // The kernel leaves p as it was when it cannot obtain its work array. Its result is
    // always the outcome of a subtraction, and IEEE 754 arithmetic never yields a
    // signalling NaN, so a signalling NaN placed in p before the call and still there after
    // it means that the computation stopped without a result. The bits are moved as an
    // integer, never through a floating-point register.
    const std::uint64_t noresult = 0x7FF4000000000000u;
    std::memcpy(p, &noresult, sizeof noresult);

    IMHOFCDF(p, x, lambda, h, &n, &m);

    std::uint64_t written = 0;
    std::memcpy(&written, p, sizeof written);
    if (written == noresult) {
        mexErrMsgIdAndTxt("qfcdf:outOfMemory",
                          "input 2 (lambda) has %ld weights, and there is no memory for the "
                          "work array of that many doubles.",
                          static_cast<long>(m));
    }
}
