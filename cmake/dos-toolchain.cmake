# Real DOS: real-mode .COM programs from the same sources, compiled by clang for a 386 in
# 16-bit mode and linked by GNU ld into a flat image at offset 100h.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(CMAKE_CXX_COMPILER clang++)
set(WORDHUNT_DOS ON CACHE BOOL "Build the real-DOS programs" FORCE)

# No C++ library and no start files: a check program cannot be linked, only compiled.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# The PSP lies at offset 0 of the program's segment; the services read it through FS, but
# nothing may take an offset of 0 for a null pointer that a test may drop.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-pic -fno-stack-protector -fno-delete-null-pointer-checks -fno-threadsafe-statics -ffunction-sections -fdata-sections -nostdlib")
# The smallest code: CMake's own MinSizeRel flags would put -Os behind a -Oz given here.
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "Flags of a size-optimised build")
# Arguments in registers and a stack kept to 4 bytes, not 16: the programs call only their own
# code, the run time in platform/dos included, which is built alike.
string(APPEND CMAKE_CXX_FLAGS_INIT " -mregparm=3 -mstack-alignment=4")

# Link-time optimisation through clang's plugin for GNU ld: a program's toolkit, tool and
# services are optimised as one, so that calls of the one services class are direct and what a
# program never calls is left out. The archives hold bitcode, which llvm-ar indexes.
# The plugin must be the compiler's own LLVM, which lies two levels above its resource folder.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-resource-dir
  OUTPUT_VARIABLE WORDHUNT_DOS_RESOURCE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(WORDHUNT_DOS_LTO_PLUGIN LLVMgold.so PATHS ${WORDHUNT_DOS_RESOURCE_DIR}/../..
  NO_DEFAULT_PATH REQUIRED)
find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
# With the whole program in view, the virtual functions that no call reaches are left out too,
# and an object's table pointer, which never changes, is read once.
string(APPEND CMAKE_CXX_FLAGS_INIT
  " -flto -fwhole-program-vtables -fvirtual-function-elimination -fstrict-vtable-pointers"
  " -fvisibility=hidden")

# The linker drops unused sections only from an ELF image; the .COM file is its bytes alone,
# which objcopy takes out (see add_com_program).
find_program(WORDHUNT_DOS_LINKER NAMES ld.bfd ld REQUIRED)
find_program(WORDHUNT_DOS_OBJCOPY NAMES objcopy REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${WORDHUNT_DOS_LINKER} -m elf_i386 -plugin ${WORDHUNT_DOS_LTO_PLUGIN} -plugin-opt=O2 --gc-sections --no-warn-rwx-segments -T ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/com.ld -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
