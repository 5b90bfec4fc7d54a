# Real DOS: .COM programs for the 8086 from the same sources. clang compiles each program for
# the MSP430, a 16-bit machine, as one module, which the project's translator makes 8086 code
# for nasm (platform/dos/dos.cmake); CMake's own rules for objects and programs build nothing
# that DOS runs.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_CXX_COMPILER clang++)
set(WORDHUNT_DOS ON CACHE BOOL "Build the real-DOS programs" FORCE)

# No C++ library and no start files: a check program cannot be linked, only compiled.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# clang's own headers stand in for GCC's beside the host's libstdc++.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
  OUTPUT_VARIABLE WORDHUNT_DOS_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
