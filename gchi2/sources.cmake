# The gchi2 routines' source files: for the library qfcdf_gchi2, and for the fuzzer of
# gchi2cdf's gateway, which compiles them again under its own sanitizers (tests/fuzz). Their
# headers are found from this folder.
set(QFCDF_GCHI2_SOURCES
  gchi2cdf.cpp
  gather.cpp
  law.cpp
  saddle.cpp
  hyperbola.cpp
  exponent.cpp
  exponent_sse2.cpp
  exponent_avx2.cpp
  exponent_scalar.cpp
  tail.cpp
  terms.cpp
  density.cpp
  gchi2pdf.cpp
  start.cpp
  gchi2inv.cpp)
list(TRANSFORM QFCDF_GCHI2_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(QFCDF_GCHI2_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
