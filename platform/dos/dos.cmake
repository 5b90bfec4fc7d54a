# Real DOS. The four .COM programs, 8086 code, built into the top of the build folder, and
# their tests, which run them under DOSBox.

# The host programs of the build, each built by the host's compiler into build/dos/host/:
# add_host_program(TARGET NAME SOURCE...) compiles the .cpp sources among SOURCE (the headers
# beside them only depend) into host/NAME, which TARGET builds.
find_program(WORDHUNT_HOST_CXX NAMES c++ g++ clang++ REQUIRED)
set(dos_host_options -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Wconversion
    -Wsign-conversion)
if(WORDHUNT_WARNINGS_AS_ERRORS)
  list(APPEND dos_host_options -Werror)
endif()
function(add_host_program target name)
  set(program ${CMAKE_BINARY_DIR}/host/${name})
  set(compiled ${ARGN})
  list(FILTER compiled INCLUDE REGEX "[.]cpp$")
  add_custom_command(OUTPUT ${program}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host
    COMMAND ${WORDHUNT_HOST_CXX} ${dos_host_options} -I. -o ${program} ${compiled}
    DEPENDS ${ARGN}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    VERBATIM)
  add_custom_target(${target} DEPENDS ${program})
endfunction()

# The packer turns each program's image into the smaller .COM file that unpacks itself when it
# starts.
set(dos_packer_program ${CMAKE_BINARY_DIR}/host/compact)
add_host_program(dos_packer compact platform/dos/packer/compact.cpp
  platform/dos/packer/compact_main.cpp platform/dos/packer/compact.h)

# The translator (platform/dos/translator/).
set(dos_translator_program ${CMAKE_BINARY_DIR}/host/translate)
add_host_program(dos_translator translate platform/dos/translator/translate.cpp
  platform/dos/translator/translate_main.cpp platform/dos/translator/translate.h)

# Each program's C++ is compiled by clang for the MSP430, a 16-bit machine whose int, size_t
# and pointers are 16 bits in 64 KiB, as one module (llvm-link, then opt's link-time pipeline
# with everything but the entry made internal), translated, and assembled by nasm under
# `cpu 8086`. The C++ headers are the host's libstdc++, which is header-only where the code
# uses it, with clang's own in place of GCC's. The whole program in view makes the services'
# virtual calls direct and leaves out what no call reaches.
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

# add_8086_program(NAME FOLDER SOURCE...): FOLDER/NAME.COM, packed where that pays, from the
# C++ sources compiled as one MSP430 module (in build/dos/8086/NAME/), translated, and assembled
# whole by nasm with the start-up code and the run time of platform/dos/8086/ (program.asm)
# and the program's own 8086 assembly, a source ending in .asm. The unpacked image is
# build/dos/8086/NAME/NAME.BIN, its symbols' values in NAME.map beside it.
set(dos_8086_folder ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/8086)
set(dos_8086_sources ${dos_8086_folder}/program.asm ${dos_8086_folder}/start_up.asm
    ${dos_8086_folder}/run_time.asm)
function(add_8086_program name destination)
  set(folder ${CMAKE_BINARY_DIR}/8086/${name})
  set(bitcode)
  set(assembly)
  foreach(source ${ARGN})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
    if(source MATCHES "[.]asm$")
      set(assembly ${source})
      continue()
    endif()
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
  set(defines "-DPROGRAM_MODULE=\"${folder}/${name}.s.asm\"" "-DPROGRAM_MAP=${folder}/${name}.map")
  if(assembly)
    list(APPEND defines "-DPROGRAM_OWN=\"${assembly}\"")
  endif()
  add_custom_command(OUTPUT ${destination}/${name}.COM
    COMMAND ${CMAKE_COMMAND} -DTRANSLATE=${dos_translator_program} -DNASM=${WORDHUNT_NASM}
            -DMODULE=${module} -DOUTPUT=${folder}/${name}.s.asm -DFORMAT=bin
            "-DSOURCE=-I${dos_8086_folder}/;${defines};${dos_8086_folder}/program.asm"
            -DOBJECT=${image}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/translator/assemble.cmake
    COMMAND ${CMAKE_COMMAND} -E make_directory ${destination}
    COMMAND ${dos_packer_program} ${image} ${destination}/${name}.COM
    DEPENDS ${module} ${assembly} ${dos_8086_sources} ${dos_translator_program} ${dos_packer_program}
            ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/translator/assemble.cmake
    VERBATIM)
  add_custom_target(${name}_8086 ALL DEPENDS ${destination}/${name}.COM)
  # The host programs are built once, by their own targets, not by each program's.
  add_dependencies(${name}_8086 dos_translator dos_packer)
endfunction()

set(dos_platform platform/dos/dos_services.cpp ${TOOLKIT_SOURCES})
foreach(tool ${PROJECT_TOOLS})
  string(TOUPPER ${tool} program)
  collect_sources(tool_sources ${tool}/*.cpp)
  list(FILTER tool_sources EXCLUDE REGEX "/main_[a-z]+\\.cpp$")
  add_8086_program(${program} ${CMAKE_BINARY_DIR} ${tool}/main_dos.cpp ${tool_sources}
    ${dos_platform})
endforeach()
add_8086_program(FIND ${CMAKE_BINARY_DIR} find/dos/find.cpp ${dos_platform})
add_8086_program(INCHAR ${CMAKE_BINARY_DIR} platform/dos/programs/inchar.cpp)

# The package, in the layout that DOS package managers such as FreeDOS's install: one ZIP
# with APPINFO/WORDHUNT.LSM, the programs in BIN/ and the manual and the licence in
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
endforeach()
list(APPEND dos_package_files DOC/WORDHUNT/LICENSE.TXT DOC/WORDHUNT/WORDHUNT.TXT)
# Files named one by one, in a fixed order, each with the package's date, which DOS shows.
add_custom_command(OUTPUT ${dos_package_zip}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dos_package}/BIN
  COMMAND ${CMAKE_COMMAND} -E copy ${dos_package_programs} ${dos_package}/BIN
  COMMAND ${CMAKE_COMMAND} -E rm -f ${dos_package_zip}
  COMMAND ${CMAKE_COMMAND} -E chdir ${dos_package} ${CMAKE_COMMAND} -E tar cf ${dos_package_zip}
          --format=zip "--mtime=2026-12-24 12:00:00 UTC" ${dos_package_files}
  DEPENDS ${dos_package_programs} ${dos_package}/APPINFO/WORDHUNT.LSM
          ${dos_package}/DOC/WORDHUNT/WORDHUNT.TXT ${dos_package}/DOC/WORDHUNT/LICENSE.TXT
  VERBATIM)
add_custom_target(dos_package ALL DEPENDS ${dos_package_zip})
foreach(program ${PROJECT_TOOLS} find inchar)
  string(TOUPPER ${program} program)
  add_dependencies(dos_package ${program}_8086)
endforeach()

# The test programs that run beside them under DOSBox.
add_8086_program(CAPTURE ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/capture.cpp
  tests/dosbox/programs/capture.asm ${dos_platform})
add_8086_program(RECORD ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/record.cpp ${dos_platform})
add_8086_program(SQUEEZE ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/squeeze.cpp
  ${dos_platform})
add_8086_program(ENVFILL ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/envfill.cpp
  ${dos_platform})
add_8086_program(OPERATE ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/operate.cpp
  tests/dosbox/programs/operations.cpp)
# The same operations on the host, whose lines OPERATE's must match.
add_host_program(dos_operations operations tests/dosbox/programs/operations.cpp
  tests/dosbox/programs/operations_host.cpp tests/dosbox/programs/operations.h)
add_dependencies(OPERATE_8086 dos_operations)
add_8086_program(SETATTR ${CMAKE_BINARY_DIR}/tests tests/dosbox/programs/setattr.cpp
  ${dos_platform})
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/tests)

# Each script but the size check runs its scenarios in one start of a DOS kernel: Debian's
# DOSBox 0.74, and DOSBox-X and a newer plain DOSBox from tests/dosbox/package.json.
if(BUILD_TESTING)
  foreach(kernel dosbox dosbox-x dosbox-wasm)
    foreach(script tellexit find wordhunt table memory memory_edge package operations)
      add_test(NAME ${kernel}_${script}
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/${script}.sh ${CMAKE_BINARY_DIR}
                ${kernel})
    endforeach()
  endforeach()
  # DOSBox-X also emulates the processors of the first PCs: every script again on an 8086 and
  # on a 286.
  foreach(processor 8086 286)
    foreach(script tellexit find wordhunt table memory memory_edge package operations)
      add_test(NAME dosbox-x-${processor}_${script}
        COMMAND ${CMAKE_COMMAND} -E env DOS_CPU=${processor}
                bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/${script}.sh ${CMAKE_BINARY_DIR} dosbox-x)
    endforeach()
  endforeach()
  # A machine of the first PCs' time, an 8086 with 256 KiB; and DOS 2.0 and 3.3, which DOSBox-X
  # reports after VER SET.
  foreach(script tellexit find wordhunt table memory memory_edge package operations)
    add_test(NAME dosbox-x-8086-256k_${script}
      COMMAND ${CMAKE_COMMAND} -E env DOS_CPU=8086 DOS_MEMORY_KB=256
              bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/${script}.sh ${CMAKE_BINARY_DIR} dosbox-x)
  endforeach()
  foreach(version "2 0" "3 30")
    string(REPLACE " " "." number ${version})
    foreach(script tellexit find wordhunt table)
      add_test(NAME dosbox-x-dos${number}_${script}
        COMMAND ${CMAKE_COMMAND} -E env "DOS_VERSION=${version}"
                bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/${script}.sh ${CMAKE_BINARY_DIR} dosbox-x)
    endforeach()
  endforeach()
  # Only DOSBox-X offers DOS 1, and a machine of 16 KiB.
  add_test(NAME dosbox-x_machines
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/machines.sh ${CMAKE_BINARY_DIR} dosbox-x)
  add_test(NAME dosbox_instructions
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/instructions.sh ${CMAKE_BINARY_DIR})
  add_test(NAME dosbox_stack
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/stack.sh ${CMAKE_BINARY_DIR})
  add_test(NAME dosbox_sizes
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/sizes.sh ${CMAKE_BINARY_DIR})
  add_test(NAME dosbox_documented
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/tests/dosbox/documented.sh ${CMAKE_BINARY_DIR})
endif()
