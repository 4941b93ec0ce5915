// The tiny call p = qfcdf(3.84, 1, 0.1, 0) made the way a MATLAB user makes it: arrays from
// the stand-in libmx, MEXFUNCTION called by the stand-in host.
#ifndef QFCDF_BENCH_TINYHOSTED_H
#define QFCDF_BENCH_TINYHOSTED_H

struct TinyHosted;

// Sets up the host and the call's input arrays; null when this build has no stand-in host.
TinyHosted* TinyHostedOpen();

// One whole call, output array created and released.
void TinyHostedCall(TinyHosted* host);

void TinyHostedClose(TinyHosted* host);

#endif
