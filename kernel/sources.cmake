# The kernel's source files: for the kernel library, and for the test programs that
# compile them again under a sanitizer of their own (tests/fuzz, tests/threads), with the
# elementary functions' (math/sources.cmake).
set(QFCDF_KERNEL_SOURCES
  imhofcdf.cpp
  imhofnodes_sse2.cpp
  imhofnodes_avx2.cpp)
list(TRANSFORM QFCDF_KERNEL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
