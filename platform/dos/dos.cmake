# Real DOS. The four .COM programs, built by the DOS toolchain into the top of the build
# folder, and their tests, which run them under DOSBox.
add_library(dos_platform STATIC
  platform/dos/dos_services.cpp platform/dos/start_up.cpp platform/dos/runtime.cpp)
target_link_libraries(dos_platform PUBLIC toolkit)

# Each program links the start-up code first, so that its entry lies at 100h, into an ELF
# image in elf/, whose bytes become NAME.COM in `folder`.
function(add_com_program name folder)
  add_executable(${name} ${ARGN})
  target_link_libraries(${name} PRIVATE dos_platform)
  set_target_properties(${name} PROPERTIES
    OUTPUT_NAME ${name} SUFFIX .elf RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/elf
    LINK_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/platform/dos/com.ld)
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${WORDHUNT_DOS_OBJCOPY} -O binary $<TARGET_FILE:${name}> ${folder}/${name}.COM
    VERBATIM)
endfunction()

foreach(tool ${PROJECT_TOOLS})
  string(TOUPPER ${tool} program)
  add_com_program(${program} ${CMAKE_BINARY_DIR} ${tool}/main_dos.cpp)
  target_link_libraries(${program} PRIVATE ${tool}_tool)
endforeach()
add_com_program(FIND ${CMAKE_BINARY_DIR} platform/dos/programs/find.cpp)
add_com_program(INCHAR ${CMAKE_BINARY_DIR} platform/dos/programs/inchar.cpp)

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
    foreach(script tellexit find wordhunt table memory)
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
