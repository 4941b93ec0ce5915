# qfcdf_mex_function(<name> SOURCES <gateway sources...> LIBRARIES <libraries...>
#                    LIBMX <entry points...> LIBMEX <entry points...>)
#
# The deliverables of one function beyond qfcdf, from its gateway (whose MEXFUNCTION reads
# the inputs and calls the function's routine) and the libraries of that routine:
# - Windows: <name>.mexw64 or <name>.mexw32, a DLL exporting MEXFUNCTION alone and
#   importing only the listed entry points of libmx.dll and libmex.dll (an entry point
#   written with @SIZES@, such as MXGETM@SIZES@, takes this build's size interface, 730 or
#   700) and Windows system DLLs; the C++ runtime and libgcc linked in, no symbols kept.
# - natively: mex/<name>.mexa64 of the build tree, on the stand-in libmx and libmex,
#   exporting MEXFUNCTION alone, which the tests load through the stand-in host; and, where Octave is built, <name>.mex
#   in octave/qfcdf/ of the build tree beside qfcdf.mex, with the help file
#   matlab/<name>.m, on the adapter of octave/ (qfcdf_octave_mex).
# The gateway is compiled once (target <name>_gateway) for all of them. The function is
# added to the global property QFCDF_MEX_FUNCTIONS, which the release and its tests read.
function(qfcdf_mex_function name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;LIBMX;LIBMEX")
  set_property(GLOBAL APPEND PROPERTY QFCDF_MEX_FUNCTIONS ${name})

  add_library(${name}_gateway OBJECT ${arg_SOURCES})
  target_link_libraries(${name}_gateway PUBLIC qfcdf_mex_inputs ${arg_LIBRARIES})
  qfcdf_binary64(${name}_gateway)

  if(WIN32)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
      set(sizes 730)
    else()
      set(sizes 700)
    endif()
    set(imports ${CMAKE_CURRENT_BINARY_DIR}/${name}-imports)
    file(MAKE_DIRECTORY ${imports})
    file(CONFIGURE OUTPUT ${imports}/${name}.def
         CONTENT "LIBRARY \"${name}${QFCDF_MEX_SUFFIX}\"\nEXPORTS\nMEXFUNCTION\n")
    set(import_libs)
    foreach(dll IN ITEMS libmx libmex)
      string(TOUPPER ${dll} list)
      string(REPLACE "@SIZES@" "${sizes}" entries "${arg_${list}}")
      list(JOIN entries "\n" entries)
      file(CONFIGURE OUTPUT ${imports}/${dll}.def
           CONTENT "LIBRARY \"${dll}.dll\"\nEXPORTS\n${entries}\n")
      set(import_lib ${imports}/${dll}.dll.a)
      add_custom_command(OUTPUT ${import_lib}
        COMMAND ${CMAKE_DLLTOOL} --input-def ${imports}/${dll}.def --output-lib ${import_lib}
        DEPENDS ${imports}/${dll}.def
        VERBATIM)
      list(APPEND import_libs ${import_lib})
    endforeach()
    add_custom_target(${name}_matlab_imports DEPENDS ${import_libs})

    add_library(${name}_mex SHARED ${imports}/${name}.def)
    set_target_properties(${name}_mex PROPERTIES
      OUTPUT_NAME ${name} PREFIX "" SUFFIX ${QFCDF_MEX_SUFFIX}
      LINK_DEPENDS "${import_libs}")
    add_dependencies(${name}_mex ${name}_matlab_imports)
    target_link_libraries(${name}_mex PRIVATE ${name}_gateway ${arg_LIBRARIES} qfcdf_mex_inputs
                          ${import_libs})
    target_link_options(${name}_mex PRIVATE -static-libgcc -static-libstdc++ -s
                        -Wl,--no-insert-timestamp)
    return()
  endif()

  add_library(${name}_mexa64 SHARED)
  set_target_properties(${name}_mexa64 PROPERTIES
    OUTPUT_NAME ${name} PREFIX "" SUFFIX .mexa64
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/mex
    CXX_VISIBILITY_PRESET hidden
    LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/mexfunction.map)
  target_link_libraries(${name}_mexa64 PRIVATE ${name}_gateway ${arg_LIBRARIES}
                        qfcdf_mex_inputs qfcdf_libmx qfcdf_libmex)
  target_link_options(${name}_mexa64 PRIVATE
    -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/mexfunction.map -Wl,-z,defs)

  if(COMMAND qfcdf_octave_mex)
    qfcdf_octave_mex(${name} ${name}_gateway ${arg_LIBRARIES})
  endif()
endfunction()
