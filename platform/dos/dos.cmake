# Real DOS. The four .COM programs, built by the DOS toolchain into the top of the build
# folder, and their tests, which run them under DOSBox.
add_library(dos_platform STATIC
  platform/dos/dos_services.cpp platform/dos/start_up.cpp platform/dos/runtime.cpp)
target_link_libraries(dos_platform PUBLIC toolkit)

# The packer, a host program built by the host's compiler: it turns each program's image into
# the smaller .COM file that unpacks itself when it starts.
find_program(WORDHUNT_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(dos_packer_sources platform/dos/packer/compact.cpp platform/dos/packer/compact_main.cpp)
set(dos_packer_program ${CMAKE_BINARY_DIR}/host/compact)
set(dos_packer_options -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wsign-conversion)
if(WORDHUNT_WARNINGS_AS_ERRORS)
  list(APPEND dos_packer_options -Werror)
endif()
add_custom_command(OUTPUT ${dos_packer_program}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${WORDHUNT_HOST_CXX} ${dos_packer_options} -o ${dos_packer_program} ${dos_packer_sources}
  DEPENDS ${dos_packer_sources} platform/dos/packer/compact.h
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  VERBATIM)
add_custom_target(dos_packer DEPENDS ${dos_packer_program})

# The translator of the 8086 build, a host program built alike (platform/dos/translator/).
set(dos_translator_sources platform/dos/translator/translate.cpp
    platform/dos/translator/translate_main.cpp)
set(dos_translator_program ${CMAKE_BINARY_DIR}/host/translate)
add_custom_command(OUTPUT ${dos_translator_program}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
  COMMAND ${WORDHUNT_HOST_CXX} ${dos_packer_options} -I. -o ${dos_translator_program}
          ${dos_translator_sources}
  DEPENDS ${dos_translator_sources} platform/dos/translator/translate.h
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
  VERBATIM)
add_custom_target(dos_translator DEPENDS ${dos_translator_program})

# The 8086 build on its way: a program's C++ compiled by clang for the MSP430, a 16-bit machine
# whose int, size_t and pointers are 16 bits in 64 KiB, as one module (llvm-link, then opt
# with everything but the entry made internal), translated, and assembled by nasm under
# `cpu 8086`. The C++ headers are the host's libstdc++, which is header-only where the code
# uses it, with clang's own in place of GCC's. As in the 386 build, the whole program in view
# makes the services' virtual calls direct and leaves out what no call reaches.
find_program(WORDHUNT_NASM NAMES nasm REQUIRED)
find_program(WORDHUNT_LLVM_LINK NAMES llvm-link llvm-link-14 REQUIRED)
find_program(WORDHUNT_OPT NAMES opt opt-14 REQUIRED)
find_program(WORDHUNT_LLC NAMES llc llc-14 REQUIRED)
execute_process(COMMAND ${WORDHUNT_HOST_CXX} -xc++ -E -v /dev/null
  OUTPUT_QUIET ERROR_VARIABLE host_search)
string(REGEX REPLACE ".*search starts here:\n(.*)End of search list.*" "\\1" host_search
  "${host_search}")
string(REGEX REPLACE "[ \n]+" ";" host_search "${host_search}")
set(dos_msp430_includes)
foreach(folder ${host_search})
  if(folder MATCHES "c\\+\\+")
    list(APPEND dos_msp430_includes -isystem ${folder})
  endif()
endforeach()
list(APPEND dos_msp430_includes -isystem ${WORDHUNT_DOS_RESOURCE_DIR}/include)
foreach(folder ${host_search})
  if(folder MATCHES "^/usr/include")
    list(APPEND dos_msp430_includes -isystem ${folder})
  endif()
endforeach()
# libstdc++ names the wide-character functions of GNU's C library, which declares them for ISO C99.
set(dos_msp430_options --target=msp430 -std=c++20 -Oz -DNDEBUG -D_ISOC99_SOURCE -ffreestanding -fno-exceptions
    -fno-rtti -fno-threadsafe-statics -fno-delete-null-pointer-checks -nostdinc++
    -flto -fwhole-program-vtables -fvirtual-function-elimination -fstrict-vtable-pointers
    -fvisibility=hidden
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion)
if(WORDHUNT_WARNINGS_AS_ERRORS)
  list(APPEND dos_msp430_options -Werror)
endif()

# add_8086_program(NAME FOLDER SOURCE...): FOLDER/NAME.COM, packed as the 386 build's programs
# are, from the sources compiled as one MSP430 module (build/dos/8086/NAME/), translated, and
# assembled whole by nasm with the start-up code and the run time of platform/dos/8086/
# (program.asm); the unpacked image is build/dos/8086/NAME/NAME.BIN.
set(dos_8086_folder ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/8086)
set(dos_8086_sources ${dos_8086_folder}/program.asm ${dos_8086_folder}/start_up.asm
    ${dos_8086_folder}/run_time.asm)
function(add_8086_program name destination)
  set(folder ${CMAKE_BINARY_DIR}/8086/${name})
  set(bitcode)
  foreach(source ${ARGN})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH stem ${CMAKE_CURRENT_SOURCE_DIR} ${source})
    string(REPLACE "/" "_" stem ${stem})
    set(out ${folder}/${stem}.bc)
    add_custom_command(OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_CXX_COMPILER} ${dos_msp430_options} ${dos_msp430_includes}
              -I${CMAKE_CURRENT_SOURCE_DIR} -I${CMAKE_BINARY_DIR}/generated
              -emit-llvm -MD -MF ${out}.d -c -o ${out} ${source}
      DEPENDS ${source}
      DEPFILE ${out}.d
      VERBATIM)
    list(APPEND bitcode ${out})
  endforeach()
  set(module ${folder}/${name}.s)
  add_custom_command(OUTPUT ${module}
    COMMAND ${WORDHUNT_LLVM_LINK} -o ${folder}/${name}.bc ${bitcode}
    COMMAND ${WORDHUNT_OPT} -passes=internalize,lto<Oz> --internalize-public-api-list=DosMain
            -o ${folder}/${name}.opt.bc ${folder}/${name}.bc
    COMMAND ${WORDHUNT_LLC} -march=msp430 -O2 -o ${module} ${folder}/${name}.opt.bc
    DEPENDS ${bitcode}
    VERBATIM)
  set(image ${folder}/${name}.BIN)
  add_custom_command(OUTPUT ${destination}/${name}.COM
    COMMAND ${CMAKE_COMMAND} -DTRANSLATE=${dos_translator_program} -DNASM=${WORDHUNT_NASM}
            -DMODULE=${module} -DOUTPUT=${folder}/${name}.s.asm -DFORMAT=bin
            "-DSOURCE=-I${dos_8086_folder}/;-DPROGRAM_MODULE=\"${folder}/${name}.s.asm\";${dos_8086_folder}/program.asm"
            -DOBJECT=${image}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/translator/assemble.cmake
    COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}
    COMMAND ${dos_packer_program} ${image} ${destination}/${name}.COM
    DEPENDS ${module} ${dos_8086_sources} ${dos_translator_program} ${dos_packer_program}
            ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/translator/assemble.cmake
    VERBATIM)
  add_custom_target(${name}_8086 ALL DEPENDS ${destination}/${name}.COM)
  # The host programs are built once, by their own targets, not by each program's.
  add_dependencies(${name}_8086 dos_translator dos_packer)
endfunction()

# The 8086 build's programs, beside the 386 build's until they replace them.
set(dos_8086_platform platform/dos/dos_services.cpp ${TOOLKIT_SOURCES})
foreach(tool ${PROJECT_TOOLS})
  string(TOUPPER ${tool} program)
  collect_sources(tool_sources ${tool}/*.cpp)
  list(FILTER tool_sources EXCLUDE REGEX "/main_[a-z]+\\.cpp$")
  add_8086_program(${program} ${CMAKE_BINARY_DIR}/8086 ${tool}/main_dos.cpp ${tool_sources}
    ${dos_8086_platform})
endforeach()
add_8086_program(FIND ${CMAKE_BINARY_DIR}/8086 find/dos/find.cpp ${dos_8086_platform})
add_8086_program(INCHAR ${CMAKE_BINARY_DIR}/8086 platform/dos/programs/inchar.cpp)

# Each program links the start-up code first, so that its entry lies at 100h, into an ELF
# image in elf/. Its loaded bytes, elf/NAME.BIN, are what the packer turns into NAME.COM in
# `folder`; a new packer links the programs again, so that each file is packed by it.
function(add_com_program name folder)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE dos_platform)
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/elf
    LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/com.ld;${dos_packer_program}")
  add_dependencies(${name} dos_packer)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${WORDHUNT_DOS_OBJCOPY} -O binary $<TARGET_FILE:${name}>
            ${CMAKE_BINARY_DIR}/elf/${name}.BIN
    COMMAND ${dos_packer_program} ${CMAKE_BINARY_DIR}/elf/${name}.BIN ${folder}/${name}.COM
    VERBATIM)
endfunction()

foreach(tool ${PROJECT_TOOLS})
  string(TOUPPER ${tool} program)
  add_com_program(${program} ${CMAKE_BINARY_DIR} ${tool}/main_dos.cpp)
  target_link_libraries(${program} PRIVATE ${tool}_tool)
endforeach()
add_com_program(FIND ${CMAKE_BINARY_DIR} find/dos/find.cpp)
add_com_program(INCHAR ${CMAKE_BINARY_DIR} platform/dos/programs/inchar.cpp)

# The package, in the layout that DOS package managers such as FreeDOS's install: one ZIP
# with APPINFO/WORDHUNT.LSM, the four programs in BIN/ and the manual and the licence in
# DOC/WORDHUNT/, as DOS text (carriage return and line feed). `cmake --build build/dos --target
# dos_package` makes it, as every build of this folder does.
set(dos_package ${CMAKE_BINARY_DIR}/package)
set(dos_package_zip ${CMAKE_BINARY_DIR}/WORDHUNT.ZIP)
# The LSM names the maintainer as an address and a name, "a@b (Name)", or by the address
# alone where both would pass the 80 columns of a line.
string(REGEX REPLACE "^(.*[^ ]) *<(.*)>$" "\\2 (\\1)" dos_package_maintainer
  "${WORDHUNT_PACKAGE_MAINTAINER}")
string(LENGTH "${dos_package_maintainer}" maintainer_length)
if(maintainer_length GREATER 64)
  string(REGEX REPLACE " \\(.*\\)$" "" dos_package_maintainer "${dos_package_maintainer}")
endif()
configure_file(packaging/dos/WORDHUNT.LSM.in ${dos_package}/APPINFO/WORDHUNT.LSM @ONLY
  NEWLINE_STYLE DOS)
configure_file(packaging/dos/WORDHUNT.TXT ${dos_package}/DOC/WORDHUNT/WORDHUNT.TXT @ONLY
  NEWLINE_STYLE DOS)
configure_file(LICENSE ${dos_package}/DOC/WORDHUNT/LICENSE.TXT @ONLY NEWLINE_STYLE DOS)
set(dos_package_programs)
set(dos_package_files APPINFO/WORDHUNT.LSM)
foreach(program ${PROJECT_TOOLS} find inchar)
  string(TOUPPER ${program} program)
  list(APPEND dos_package_programs ${CMAKE_BINARY_DIR}/${program}.COM)
  list(APPEND dos_package_files BIN/${program}.COM)
  list(APPEND dos_package_elves ${program} $<TARGET_FILE:${program}>)
endforeach()
list(APPEND dos_package_files DOC/WORDHUNT/LICENSE.TXT DOC/WORDHUNT/WORDHUNT.TXT)
# Files named one by one, in a fixed order, each with the package's date, which DOS shows.
add_custom_command(OUTPUT ${dos_package_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_package}/BIN
  COMMAND ${CMAKE_COMMAND} -E copy ${dos_package_programs} ${dos_package}/BIN
  COMMAND ${CMAKE_COMMAND} -E rm -f ${dos_package_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${dos_package} ${CMAKE_COMMAND} -E tar cf ${dos_package_zip}
          --format=zip "--mtime=2026-12-24 12:00:00 UTC" ${dos_package_files}
  DEPENDS ${dos_package_elves} ${dos_package}/APPINFO/WORDHUNT.LSM
          ${dos_package}/DOC/WORDHUNT/WORDHUNT.TXT ${dos_package}/DOC/WORDHUNT/LICENSE.TXT
  VERBATIM)
add_custom_target(dos_package ALL DEPENDS ${dos_package_zip})

# The test programs that run beside them under DOSBox.
add_com_program(CAPTURE ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/capture.cpp)
add_com_program(RECORD ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/record.cpp)
add_com_program(SQUEEZE ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/squeeze.cpp)
add_com_program(ENVFILL ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/envfill.cpp)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# Each script but the size check runs its scenarios in one start of a DOS kernel: Debian's
# DOSBox 0.74, and DOSBox-X and a newer plain DOSBox from tests/dosbox/package.json.
if(BUILD_TESTING)
  foreach(kernel dosbox dosbox-x dosbox-wasm)
    foreach(script tellexit find wordhunt table memory package)
      add_test(NAME ${kernel}_${script}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/${script}.sh ${CMAKE_BINARY_DIR}
                ${kernel})
    endforeach()
  endforeach()
  # Only DOSBox-X offers an 8086, a 286 and DOS 1.
  add_test(NAME dosbox-x_machines
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/machines.sh ${CMAKE_BINARY_DIR} dosbox-x)
  add_test(NAME dosbox_sizes
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/sizes.sh ${CMAKE_BINARY_DIR})
endif()
