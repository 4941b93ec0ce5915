# Cross-build for 64-bit Windows on x86-64 with Debian's mingw-w64 (qfcdf.mexw64).
# The -win32 compiler variant: its thread model needs no winpthread at run time.
set(QFCDF_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
