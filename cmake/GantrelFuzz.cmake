# Fuzz build: -DGANTREL_FUZZ=ON with clang builds every tests/fuzz/<Name>Fuzz.cpp as a libFuzzer
# program fuzz_<Name>Fuzz (target gantrel_fuzzers), with the whole tree instrumented for
# coverage, AddressSanitizer and UndefinedBehaviorSanitizer. Use a build folder of its own.
option(GANTREL_FUZZ "Build the libFuzzer targets of tests/fuzz (clang only)" OFF)

if(GANTREL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "GANTREL_FUZZ needs clang (configure with CC=clang CXX=clang++)")
  endif()
  if(GANTREL_SANITIZE)
    message(FATAL_ERROR "GANTREL_FUZZ brings its own sanitizers; leave GANTREL_SANITIZE empty")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer ${GANTREL_LINE_TABLES_ONLY})
  add_link_options(-fsanitize=address,undefined)
endif()
