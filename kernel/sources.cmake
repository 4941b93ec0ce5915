# The kernel's source files: for the kernel library, and for the test programs that
# compile them again under a sanitizer of their own (tests/fuzz, tests/threads).
set(QFCDF_KERNEL_SOURCES
  imhofcdf.cpp
  sine.cpp
  sine_precise.cpp
  arctangent.cpp
  arctangent_tables.cpp
  arctangent_sse2.cpp
  arctangent_avx2.cpp
  cpu.cpp
  fourthroot.cpp
  fourthroot_lanes.cpp
  sine_lanes.cpp
  imhofnodes_sse2.cpp
  imhofnodes_avx2.cpp)
list(TRANSFORM QFCDF_KERNEL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
