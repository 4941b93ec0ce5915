# Builds the MEX libraries a second time from a copy of the tracked sources at another path,
# in another build tree, and fails unless the bytes of each equal those of the first build.
#   cmake -DSOURCE=<checkout> -DWORK=<scratch dir> -DTOOLCHAIN=<file> -DBUILD_TYPE=<type>
#         -DTARGETS=<target>,<target>... -DFIRST=<DLL of this build>,<DLL>...
#         -P reproduce.cmake
# (TARGETS and FIRST name the libraries in the same order, separated by commas.)
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE WORK TOOLCHAIN BUILD_TYPE TARGETS FIRST)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "reproduce.cmake: -D${var}=... is required")
  endif()
endforeach()

set(copy ${WORK}/another/source/path)
set(build ${WORK}/another-build)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${copy})

execute_process(COMMAND git -C ${SOURCE} ls-files
                OUTPUT_VARIABLE tracked RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "reproduce.cmake: ${SOURCE} is not a git checkout")
endif()
string(REPLACE "\n" ";" tracked "${tracked}")
foreach(file IN LISTS tracked)
  if(file AND EXISTS ${SOURCE}/${file})
    get_filename_component(dir ${copy}/${file} DIRECTORY)
    file(COPY ${SOURCE}/${file} DESTINATION ${dir})
  endif()
endforeach()

get_filename_component(toolchain_name ${TOOLCHAIN} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${copy} -B ${build}
                        -DCMAKE_TOOLCHAIN_FILE=${copy}/cmake/${toolchain_name}
                        -DCMAKE_BUILD_TYPE=${BUILD_TYPE}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "reproduce.cmake: configuring the copy failed")
endif()
string(REPLACE "," ";" targets "${TARGETS}")
string(REPLACE "," ";" firsts "${FIRST}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${build} --target ${targets}
                OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "reproduce.cmake: building the copy failed")
endif()

set(differing)
foreach(first IN LISTS firsts)
  get_filename_component(name ${first} NAME)
  file(SHA256 ${first} first_hash)
  file(SHA256 ${build}/bin/${name} second_hash)
  message(STATUS "${name} first build:  ${first_hash}")
  message(STATUS "${name} second build: ${second_hash}")
  if(NOT first_hash STREQUAL second_hash)
    list(APPEND differing ${name})
  endif()
endforeach()
if(differing)
  message(FATAL_ERROR "${differing}: the second build gave different bytes")
endif()
file(REMOVE_RECURSE ${WORK})
