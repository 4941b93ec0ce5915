// The inputs of the generalized chi-square functions as their gateways read them:
//
//   f(x, w, k, lambda, s, offset, option, ...)
//
// for the law of Q = sum_j w_j chi2(k_j, lambda_j) + s Z + offset. Two inputs at least;
// k, lambda, s and offset may be left out or given as [] (defaults 1, 0, 0 and 0); the
// options follow the positional inputs, from the first char input on: 'upper', 'log',
// 'RelTol' and 'AbsTol', the last two with a value, in any order and case.
#ifndef QFCDF_GCHI2_MEX_GCHI2INPUTS_H
#define QFCDF_GCHI2_MEX_GCHI2INPUTS_H

#include <cstdint>

#include "mexentries.h"

// The options a function takes, added together.
constexpr std::int32_t GCHI2_TAKES_UPPER = 1;
constexpr std::int32_t GCHI2_TAKES_LOG = 2;

struct Gchi2Inputs {
    mxArray* const* first;  // input 1: the points x (or the probabilities p), any size
    const double* points;   // its data
    MXSIZE count;           // its number of elements
    const double* w;        // m weights, finite
    std::int32_t m;
    const double* k;        // kcount degrees of freedom (1 or m), positive and finite
    std::int32_t kcount;
    const double* lambda;   // lambdacount non-centralities (1 or m), at least 0 and finite
    std::int32_t lambdacount;
    double s;               // at least 0, finite
    double offset;          // finite
    std::int32_t upper;     // 'upper' given
    std::int32_t logarithm; // 'log' given
    double reltol;          // in [0, 1); positive with 'log'
    double abstol;          // in [0, 1); not both 0
};

// Reads and checks the inputs of function (its name, the prefix of every identifier);
// firstname names input 1 in the messages ("x" or "p"), takes the options the function
// has. Raises the function's errors and does not return on any input it cannot use.
void GCHI2READINPUTS(Gchi2Inputs* inputs, const char* function, const char* firstname,
                     const std::int32_t* takes, const std::int32_t* nrhs, mxArray** prhs);

#endif
