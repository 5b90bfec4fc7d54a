# Fuzzing with libFuzzer (clang only): one program per property, named *_fuzz, built from this
# folder with the toolkit and the POSIX personality instrumented for coverage. Each runs as one
# test, labelled fuzz, for WORDHUNT_FUZZ_SECONDS on its seeds in fuzz/seeds/<program>; what it
# finds on the way goes to a corpus in the build folder, never into the sources, and an input
# that breaks a property to fuzz-crashes/ there.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "WORDHUNT_FUZZ needs clang, whose -fsanitize=fuzzer builds the programs")
endif()
set(WORDHUNT_FUZZ_SECONDS 45 CACHE STRING "How long each fuzz test runs its program, in seconds")

foreach(library toolkit ${TOOL_LIBRARIES} service_trace dos_search posix_personality)
  target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
endforeach()

enable_testing()
collect_sources(FUZZ_SOURCES fuzz/*_fuzz.cpp)
foreach(fuzz_source ${FUZZ_SOURCES})
  get_filename_component(fuzz_name ${fuzz_source} NAME_WE)
  add_executable(${fuzz_name} ${fuzz_source})
  target_link_libraries(${fuzz_name} PRIVATE ${TOOL_LIBRARIES} posix_personality)
  # The tests' temporary host folder serves the programs that work on files.
  target_include_directories(${fuzz_name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  target_compile_options(${fuzz_name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${fuzz_name} PRIVATE -fsanitize=fuzzer)
  set(found_corpus ${CMAKE_BINARY_DIR}/fuzz-corpus/${fuzz_name})
  file(MAKE_DIRECTORY ${found_corpus} ${CMAKE_BINARY_DIR}/fuzz-crashes)
  add_test(NAME fuzz.${fuzz_name}
    COMMAND ${fuzz_name} -max_total_time=${WORDHUNT_FUZZ_SECONDS} -timeout=20 -rss_limit_mb=2048
      -print_final_stats=1 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-crashes/${fuzz_name}-
      ${found_corpus} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds/${fuzz_name})
  math(EXPR fuzz_timeout "${WORDHUNT_FUZZ_SECONDS} * 2 + 60")
  set_tests_properties(fuzz.${fuzz_name} PROPERTIES LABELS fuzz TIMEOUT ${fuzz_timeout})
endforeach()
