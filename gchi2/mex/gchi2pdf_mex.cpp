// MEXFUNCTION for [f, err] = gchi2pdf(x, w, k, lambda, s, offset, options...): the density
// GCHI2PDF at every element of x, with 'log', 'RelTol' and 'AbsTol' (gchi2gateway.h).
#include <cstdint>

#include "gchi2gateway.h"
#include "gchi2inputs.h"
#include "gchi2pdf.h"
#include "mexfunction.h"

extern "C" void MEXFUNCTION(const std::int32_t* nlhs, mxArray** plhs, const std::int32_t* nrhs,
                            mxArray** prhs)
{
    const std::int32_t takes = GCHI2_TAKES_LOG;
    GCHI2GATEWAY("gchi2pdf", "x", "f", &takes, GCHI2PDF, nlhs, plhs, nrhs, prhs);
}
