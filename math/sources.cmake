# The elementary functions' source files: for the library qfcdf_math, and for the test
# programs that compile them again under a sanitizer of their own (tests/fuzz,
# tests/threads). Headers are found from this folder: "elementary.h", "sine/sine.h", ...
set(QFCDF_MATH_SOURCES
  common/cpu.cpp
  sine/sine.cpp
  sine/sine_precise.cpp
  sine/sine_lanes.cpp
  sine/cosine.cpp
  sine/sinecosine.cpp
  arctangent/arctangent.cpp
  arctangent/arctangent_tables.cpp
  arctangent/arctangent_sse2.cpp
  arctangent/arctangent_avx2.cpp
  fourthroot/fourthroot.cpp
  fourthroot/fourthroot_lanes.cpp
  logarithm/logarithm.cpp
  logarithm/logarithm1p.cpp
  logarithm/logarithm_lanes.cpp
  exponential/exponential.cpp
  exponential/exponentialminus1.cpp
  exponential/exponential_lanes.cpp)
list(TRANSFORM QFCDF_MATH_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(QFCDF_MATH_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
