# GCHI2CDF's source files: for the library qfcdf_gchi2, and for the fuzzer of gchi2cdf's
# gateway, which compiles them again under its own sanitizers (tests/fuzz). Its header,
# gchi2cdf.h, is found from this folder.
set(QFCDF_GCHI2_SOURCES
  stub_gchi2cdf.cpp)
list(TRANSFORM QFCDF_GCHI2_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
set(QFCDF_GCHI2_INCLUDE ${CMAKE_CURRENT_LIST_DIR})
