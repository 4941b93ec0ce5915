/*
 * Carries one MATLAB call through to a numerical routine: the arguments are read into one struct,
 * the outputs take their size from the first argument, and the routine's status becomes an error
 * or a warning. The routine and the names used in messages are parameters, so the body is not tied
 * to one function.
 */
#include "gchi2gateway.h"

#include <cstdint>

#include "gchi2cdf.h"
#include "gchi2inputs.h"
#include "inputs.h"

void GCHI2GATEWAY(const char* function, const char* firstname, const char* resultname,
                  const std::int32_t* takes, Gchi2Routine routine, const std::int32_t* nlhs,
                  mxArray** plhs, const std::int32_t* nrhs, mxArray** prhs)
{
    // A count of 0, a call without an assignment, passes: plhs[0] is still set and MATLAB shows it
    // as ans.
    if (*nlhs > 2) {
        MEXERROR(function, "nargout", "at most two outputs can be asked for; %d were.",
                 static_cast<int>(*nlhs));
    }
    Gchi2Inputs in;
    GCHI2READINPUTS(&in, function, firstname, takes, nrhs, prhs);

    plhs[0] = MEXCREATESIZEOF(function, in.first);
    double* const y = MXGETPR(&plhs[0]);
    // Stays null unless two outputs are asked for, and the routine receives it either way.
    double* err = nullptr;
    if (*nlhs == 2) {
        plhs[1] = MEXCREATESIZEOF(function, in.first);
        err = MXGETPR(&plhs[1]);
    }
    // The outputs must exist before this return, as MATLAB still collects them when there are no
    // points.
    if (in.count == 0) {
        return;
    }

    const std::int64_t count = in.count;
    const std::int32_t options =
        (in.upper != 0 ? GCHI2_UPPER : 0) + (in.logarithm != 0 ? GCHI2_LOG : 0);
    std::int32_t status = GCHI2_OK;
    routine(y, err, &status, in.points, &count, in.w, &in.m, in.k, &in.kcount, in.lambda,
            &in.lambdacount, &in.s, &in.offset, &options, &in.reltol, &in.abstol);
    if (status == GCHI2_NO_MEMORY) {
        MEXERROR(function, "outOfMemory", "out of memory for the work array of %d terms.",
                 static_cast<int>(in.m));
    }
    // With two outputs there is no warning, since err already carries the bounds.
    if (status == GCHI2_TOLERANCE_UNMET && *nlhs < 2) {
        const std::int32_t room = 32;
        char reltol[room], abstol[room];
        MEXVALUE(reltol, &room, &in.reltol);
        MEXVALUE(abstol, &room, &in.abstol);
        MEXWARNING(function, "accuracy",
                   "the tolerances (RelTol %s, AbsTol %s) could not be met at every point; "
                   "[%s, err] = %s(...) gives the error bound of each.",
                   reltol, abstol, resultname, function);
    }
}
