// MEXFUNCTION for [h, N, bound] = qfcdfparams(x, lambda, tol): the step and node count of
// qfcdf for an absolute error tol (QFCDFPARAMS, params/qfcdfparams.h).
//
// The inputs are read as qfcdf reads its own: full double arrays (complex ones by their
// real parts), the first element of x and tol, the first column of lambda (its rows are
// the weights), and inputs after the third ignored. Unlike qfcdf, qfcdfparams refuses an
// empty lambda, and it warns (qfcdfparams:rowVector) when lambda is a row of more than one
// element, of which qfcdf reads only the first. The outputs are real 1-by-1 doubles; h is
// returned (as ans) even when no output is asked for.
//
// Every error is raised through MEXERROR (mex/inputs.h), which does not return; nothing
// with a destructor is alive here. The texts name the input, say what it was and what is
// needed, and leave the function's name to the host.
#include <cstdint>

#include "inputs.h"
#include "mexfunction.h"
#include "qfcdfparams.h"

namespace {

const char* const function = "qfcdfparams";
const char* const names[3] = {"x", "lambda", "tol"};

// A value as the messages show it (MEXVALUE): 15 significant digits, NaN, Inf or -Inf.
struct Shown {
    char text[32];
};

Shown shown(double value)
{
    Shown s;
    const std::int32_t size = sizeof s.text;
    MEXVALUE(s.text, &size, &value);
    return s;
}

// Refuses what QFCDFPARAMS cannot be given: fewer than three inputs or more than three
// outputs, an input 1 to 3 that is not a full double array or has no elements, and (64-bit
// build) more weights than its 32-bit count takes.
void check_inputs(std::int32_t nlhs, std::int32_t nrhs, mxArray** prhs)
{
    if (nrhs < 3) {
        MEXERROR(function, "nargin",
                 "three inputs are required, as in [h, N, bound] = qfcdfparams(x, lambda, "
                 "tol); there were %d.",
                 static_cast<int>(nrhs));
    }
    if (nlhs > 3) {
        MEXERROR(function, "nargout",
                 "at most three outputs are given, as in [h, N, bound] = qfcdfparams(x, "
                 "lambda, tol); %d were asked for.",
                 static_cast<int>(nlhs));
    }
    for (int i = 0; i < 3; ++i) {
        mxArray* const* input = &prhs[i];
        if (MXISDOUBLE(input) != 1) {
            MEXERROR(function, "notDouble",
                     "input %d (%s) is of class %s; it must be a full double array.", i + 1,
                     names[i], MXGETCLASSNAME(input));
        }
        if (MXISSPARSE(input) != 0) {
            MEXERROR(function, "notDouble",
                     "input %d (%s) is sparse; it must be a full double array.", i + 1,
                     names[i]);
        }
        if (MEXELEMENTS(input) == 0) {
            MEXERROR(function, "empty", "input %d (%s) is empty; it must have an element.",
                     i + 1, names[i]);
        }
    }
    if (MXGETM(&prhs[1]) > INT32_MAX) {
        MEXERROR(function, "tooManyWeights",
                 "input 2 (lambda) has %.17g rows; it must have at most 2147483647.",
                 static_cast<double>(MXGETM(&prhs[1])));
    }
}

// The error for a refusal of QFCDFPARAMS, from its status and outputs.
[[noreturn]] void refuse(std::int32_t status, double x, const double* lambda, std::int32_t m,
                         double tol, double N, double bound)
{
    switch (status) {
    case QFCDFPARAMS_TOL_RANGE:
        MEXERROR(function, "tol",
                 "input 3 (tol) is %s; it must lie between 0 and 1, both excluded.",
                 shown(tol).text);
    case QFCDFPARAMS_NOT_FINITE:
        if (!(x - x == 0.0)) {
            MEXERROR(function, "notFinite", "input 1 (x) is %s; it must be finite.",
                     shown(x).text);
        }
        for (std::int32_t j = 0; j < m; ++j) {
            if (!(lambda[j] - lambda[j] == 0.0)) {
                MEXERROR(function, "notFinite",
                         "input 2 (lambda) has lambda(%ld) = %s; every weight must be finite.",
                         static_cast<long>(j) + 1, shown(lambda[j]).text);
            }
        }
        break;
    case QFCDFPARAMS_NO_WEIGHTS:
        MEXERROR(function, "noWeights",
                 "input 2 (lambda) has no non-zero weight, so Q = 0 and P(Q <= x) is exactly "
                 "%d at x = %s: use that value; no h and N give it.",
                 x >= 0.0 ? 1 : 0, shown(x).text);
    case QFCDFPARAMS_TOL_TOO_SMALL:
        if (bound == bound) {
            MEXERROR(function, "tolTooSmall",
                     "input 3 (tol) is %s, below what the rounding of the sum allows for these "
                     "weights; it must be at least %.2g, the smallest tol accepted here.",
                     shown(tol).text, bound);
        }
        MEXERROR(function, "tolTooSmall",
                 "input 3 (tol) is %s, below what the rounding of the sum allows for these "
                 "weights; no tol below 1 is accepted for them.",
                 shown(tol).text);
    case QFCDFPARAMS_TOO_MANY_NODES:
        MEXERROR(function, "tooManyNodes",
                 "input 3 (tol) is %s, which would need %.4g nodes (N = %.4g), more than qfcdf "
                 "takes (N at most 2147483646); it must be larger.",
                 shown(tol).text, N + 1.0, N);
    default:
        break;
    }
    MEXERROR(function, "internal", "QFCDFPARAMS returned the unknown status %d.",
             static_cast<int>(status));
}

}  // namespace

extern "C" void MEXFUNCTION(const std::int32_t* nlhs, mxArray** plhs, const std::int32_t* nrhs,
                            mxArray** prhs)
{
    check_inputs(*nlhs, *nrhs, prhs);

    const double x = MXGETPR(&prhs[0])[0];
    const double* const lambda = MXGETPR(&prhs[1]);
    const double tol = MXGETPR(&prhs[2])[0];
    const std::int32_t m = static_cast<std::int32_t>(MXGETM(&prhs[1]));

    // A row of weights: qfcdf reads only its first element, and so does this rule.
    if (MXGETNUMBEROFDIMENSIONS(&prhs[1]) == 2 && MXGETM(&prhs[1]) == 1
        && MXGETN(&prhs[1]) > 1) {
        MEXWARNING(function, "rowVector",
                   "input 2 (lambda) is a 1-by-%.17g row, of which qfcdf reads only the first "
                   "element; the weights go in a column, as lambda(:).",
                   static_cast<double>(MXGETN(&prhs[1])));
    }

    double h, N, bound;
    std::int32_t status;
    QFCDFPARAMS(&h, &N, &bound, &status, &x, lambda, &m, &tol);
    if (status != QFCDFPARAMS_OK) {
        refuse(status, x, lambda, m, tol, N, bound);
    }

    const double outputs[3] = {h, N, bound};
    const std::int32_t count = *nlhs > 1 ? *nlhs : 1;
    for (std::int32_t i = 0; i < count; ++i) {
        plhs[i] = MXCREATEDOUBLESCALAR(&outputs[i]);
    }
}
