# qfcdf_binary64(<target>): compile <target> so that its floating-point arithmetic is
# IEEE binary64 exactly as written, whatever flags a user adds: no contraction into FMA,
# no fast-math, and SSE2 rather than x87 arithmetic on 32-bit x86. The options are the
# target's own and come after CMAKE_CXX_FLAGS on the command line, so they win.
function(qfcdf_binary64 target)
  target_compile_options(${target} PRIVATE
    -ffp-contract=off
    -fno-fast-math
    -fno-unsafe-math-optimizations
    -fno-associative-math
    -fno-reciprocal-math
    -fno-finite-math-only
    -fsigned-zeros
    -ftrapping-math)
  # GCC's name for full-range complex division; clang (the fuzzer's compiler) has none.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -fno-cx-limited-range)
  endif()
  if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|X86|AMD64|x86_64)$")
    target_compile_options(${target} PRIVATE -msse2 -mfpmath=sse)
  endif()
endfunction()
