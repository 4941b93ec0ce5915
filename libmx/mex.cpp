// libmex: raising a MATLAB error from inside a MEX function, and the host's side of a call
// that lets such an error come back to it.
//
// The jump buffer lives here, in the frame of mexsCall, and the jump is taken here, in
// mexErrMsgIdAndTxt: both ends of the jump are in this library, whichever MEX library the
// error is raised from. The frames the jump skips are the MEX function's; it must hold
// nothing that needs a destructor when it raises the error, as under MATLAB.
#include <csetjmp>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "entrypoints.h"
#include "standin.h"

namespace {

// One call of a MEX function in progress.
struct CallFrame {
    std::jmp_buf jump;  // where an error resumes
    mexsError* error;   // what the error leaves behind
    CallFrame* outer;   // the call this one is nested in, or null
};

// The innermost call in progress. The host makes its calls on one thread, one at a time
// apart from nesting, as MATLAB does.
CallFrame* innermost = nullptr;

// The warnings raised since the outermost call in progress (or the last one) began: how
// many, and the last one's identifier and message.
std::int32_t warningCount = 0;
mexsError lastWarning = {};

}  // namespace

extern "C" void mexErrMsgIdAndTxt(const char* id, const char* fmt, ...)
{
    CallFrame* const frame = innermost;
    if (frame == nullptr) {
        std::fprintf(stderr, "libmex: error %s raised outside a MEX call\n",
                     id != nullptr ? id : "(no identifier)");
        std::abort();
    }
    std::snprintf(frame->error->id, sizeof frame->error->id, "%s", id != nullptr ? id : "");
    if (fmt != nullptr) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(frame->error->message, sizeof frame->error->message, fmt, args);
        va_end(args);
    }
    std::longjmp(frame->jump, 1);
}

extern "C" void mexWarnMsgIdAndTxt(const char* id, const char* fmt, ...)
{
    ++warningCount;
    std::snprintf(lastWarning.id, sizeof lastWarning.id, "%s", id != nullptr ? id : "");
    lastWarning.message[0] = '\0';
    if (fmt != nullptr) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(lastWarning.message, sizeof lastWarning.message, fmt, args);
        va_end(args);
    }
}

extern "C" std::int32_t mexsWarnings(mexsError* last)
{
    if (last != nullptr) {
        *last = lastWarning;
    }
    return warningCount;
}

extern "C" std::int32_t mexsCall(mexsFunction function, std::int32_t nlhs, mxArray** plhs,
                                 std::int32_t nrhs, mxArray** prhs, mexsError* error)
{
    CallFrame frame;
    frame.error = error;
    frame.outer = innermost;
    error->id[0] = '\0';
    error->message[0] = '\0';
    if (frame.outer == nullptr) {
        warningCount = 0;
        lastWarning = mexsError{};
    }

    innermost = &frame;
    if (setjmp(frame.jump) != 0) {
        // The function raised an error: nothing of the call survives, as under MATLAB.
        innermost = frame.outer;
        const std::int32_t slots = nlhs > 1 ? nlhs : 1;
        for (std::int32_t i = 0; i < slots; ++i) {
            mxsDestroyArray(plhs[i]);
            plhs[i] = nullptr;
        }
        return 0;
    }
    function(&nlhs, plhs, &nrhs, prhs);
    innermost = frame.outer;
    return 1;
}
