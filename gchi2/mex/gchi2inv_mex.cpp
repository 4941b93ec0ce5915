// MEXFUNCTION for [x, err] = gchi2inv(p, w, k, lambda, s, offset, options...): the quantile
// GCHI2INV at every element of p, with 'upper', 'log', 'RelTol' and 'AbsTol'
// (gchi2gateway.h).
#include <cstdint>

#include "gchi2gateway.h"
#include "gchi2inputs.h"
#include "gchi2inv.h"
#include "mexfunction.h"

extern "C" void MEXFUNCTION(const std::int32_t* nlhs, mxArray** plhs, const std::int32_t* nrhs,
                            mxArray** prhs)
{
    const std::int32_t takes = GCHI2_TAKES_UPPER + GCHI2_TAKES_LOG;
    GCHI2GATEWAY("gchi2inv", "p", "x", &takes, GCHI2INV, nlhs, plhs, nrhs, prhs);
}
