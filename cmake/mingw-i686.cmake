# Cross-build for 32-bit Windows on x86 with Debian's mingw-w64 (qfcdf.mexw32).
# The -win32 compiler variant: its thread model needs no winpthread at run time.
set(QFCDF_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
