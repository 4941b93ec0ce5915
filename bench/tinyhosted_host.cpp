// The hosted tiny call: qfcdf.mexa64 loaded by the stand-in host, called with arrays of the
// stand-in libmx, as a MATLAB session would call it.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "mexhost.h"
#include "standin.h"
#include "tinyhosted.h"

struct TinyHosted {
    mexhost::MexFile file{QFCDF_MEX_FILE};
    standin::Array x = standin::scalar(3.84);
    standin::Array lambda = standin::scalar(1.0);
    standin::Array h = standin::scalar(0.1);
    standin::Array N = standin::scalar(0.0);
    std::vector<mxArray*> inputs{x.get(), lambda.get(), h.get(), N.get()};
};

TinyHosted* TinyHostedOpen()
{
    return new TinyHosted;
}

void TinyHostedCall(TinyHosted* host)
{
    const mexhost::CallResult result = host->file.call(1, host->inputs);
    if (!result.ok) {
        std::fprintf(stderr, "tiny call failed: %s: %s\n", result.id.c_str(),
                     result.message.c_str());
        std::abort();
    }
}

void TinyHostedClose(TinyHosted* host)
{
    delete host;
}
