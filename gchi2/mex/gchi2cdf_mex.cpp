// MEXFUNCTION for [p, err] = gchi2cdf(x, w, k, lambda, s, offset, options...): the
// distribution function GCHI2CDF at every element of x, with 'upper', 'log', 'RelTol' and
// 'AbsTol' (gchi2gateway.h).
#include <cstdint>

#include "gchi2cdf.h"
#include "gchi2gateway.h"
#include "gchi2inputs.h"
#include "mexfunction.h"

extern "C" void MEXFUNCTION(const std::int32_t* nlhs, mxArray** plhs, const std::int32_t* nrhs,
                            mxArray** prhs)
{
    const std::int32_t takes = GCHI2_TAKES_UPPER + GCHI2_TAKES_LOG;
    GCHI2GATEWAY("gchi2cdf", "x", "p", &takes, GCHI2CDF, nlhs, plhs, nrhs, prhs);
}
