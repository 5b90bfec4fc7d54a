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
set(CMAKE_CXX_FLAGS_MINSIZEREL_INIT "-Oz")

# The linker drops unused sections only from an ELF image; the .COM file is its bytes alone,
# which objcopy takes out (see add_com_program).
find_program(WORDHUNT_DOS_LINKER NAMES ld.bfd ld REQUIRED)
find_program(WORDHUNT_DOS_OBJCOPY NAMES objcopy REQUIRED)
set(CMAKE_CXX_LINK_EXECUTABLE
    "${WORDHUNT_DOS_LINKER} -m elf_i386 --gc-sections --no-warn-rwx-segments -T ${CMAKE_CURRENT_LIST_DIR}/../platform/dos/com.ld -o <TARGET> <OBJECTS> <LINK_LIBRARIES>")
