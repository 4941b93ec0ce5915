// Compiles only while the gateway's declarations of the libmx and libmex entry points agree
// with the stand-in's: a C function declared twice with different types is an error.
#include "mexapi.h"
#include "entrypoints.h"
