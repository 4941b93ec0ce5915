// Builds without the stand-in host: the hosted tiny call is not available.
#include "tinyhosted.h"

TinyHosted* TinyHostedOpen()
{
    return nullptr;
}

void TinyHostedCall(TinyHosted*) {}

void TinyHostedClose(TinyHosted*) {}
