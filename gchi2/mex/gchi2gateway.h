// The body of every gchi2 function's MEXFUNCTION: [y, err] = f(first, w, k, lambda, s,
// offset, options...), where y and err have the first input's size and one call of the
// function's routine fills them.
#ifndef QFCDF_GCHI2_MEX_GCHI2GATEWAY_H
#define QFCDF_GCHI2_MEX_GCHI2GATEWAY_H

#include <cstdint>

#include "mexentries.h"

// The routines of the gchi2 functions share their arguments (gchi2cdf.h): the results and
// their bounds, the status, the inputs, the law, the options and the tolerances.
typedef void (*Gchi2Routine)(double* y, double* err, std::int32_t* status, const double* first,
                             const std::int64_t* count, const double* w, const std::int32_t* m,
                             const double* k, const std::int32_t* kcount, const double* lambda,
                             const std::int32_t* lambdacount, const double* s,
                             const double* offset, const std::int32_t* options,
                             const double* reltol, const double* abstol);

// Reads the inputs (GCHI2READINPUTS with function, firstname and takes), makes the outputs
// (resultname and err in the messages),
// calls routine once with err null when only one output is asked for, and raises
// <function>:outOfMemory or, without a second output, warns <function>:accuracy once.
void GCHI2GATEWAY(const char* function, const char* firstname, const char* resultname,
                  const std::int32_t* takes, Gchi2Routine routine, const std::int32_t* nlhs,
                  mxArray** plhs, const std::int32_t* nrhs, mxArray** prhs);

#endif
