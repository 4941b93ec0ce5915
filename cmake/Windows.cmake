# Cross-built Windows deliverables and their tests under Wine.
#
# Every executable and DLL of the build lands in bin/, so the Windows loader finds the
# stand-in libmx.dll and libmex.dll beside the program that loads a MEX library.
# Test programs run under Wine through bin/wine-run, which points Wine at a prefix of
# this build tree (created by the test fixture "wineprefix") with its messages off.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(QFCDF_MEX_SUFFIX .mexw64)
  set(QFCDF_WINE /usr/lib/wine/wine64)
  set(QFCDF_WINEARCH win64)
else()
  set(QFCDF_MEX_SUFFIX .mexw32)
  set(QFCDF_WINE /usr/lib/wine/wine)
  set(QFCDF_WINEARCH win32)
endif()
set(QFCDF_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix)
set(QFCDF_WINESERVER /usr/lib/wine/wineserver)

configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/bin/wine-run
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE
               @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/bin/wine-run)

# No link timestamp in any image: the same sources give the same bytes.
add_link_options(-Wl,--no-insert-timestamp)
