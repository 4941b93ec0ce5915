// What the stand-in libmx and libmex export. Only the names declared with these macros
// leave the libraries; everything else is hidden. Callers need no import attribute.
#ifndef QFCDF_LIBMX_STANDIN_EXPORT_H
#define QFCDF_LIBMX_STANDIN_EXPORT_H

#if defined(_WIN32)
#define QFCDF_STANDIN_EXPORT __declspec(dllexport)
#else
#define QFCDF_STANDIN_EXPORT __attribute__((visibility("default")))
#endif

#if defined(QFCDF_BUILDING_LIBMX) || !defined(_WIN32)
#define QFCDF_LIBMX_API QFCDF_STANDIN_EXPORT
#else
#define QFCDF_LIBMX_API
#endif

#if defined(QFCDF_BUILDING_LIBMEX) || !defined(_WIN32)
#define QFCDF_LIBMEX_API QFCDF_STANDIN_EXPORT
#else
#define QFCDF_LIBMEX_API
#endif

#endif
