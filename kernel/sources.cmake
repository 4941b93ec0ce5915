# The kernel's source files: for the kernel library, and for the test programs that
# compile them again under a sanitizer of their own (tests/fuzz, tests/threads).
set(QFCDF_KERNEL_SOURCES imhofcdf.cpp fourthroot.cpp standin_kernelmath.cpp)
list(TRANSFORM QFCDF_KERNEL_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)
