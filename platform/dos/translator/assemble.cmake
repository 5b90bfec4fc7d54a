# Real DOS, the 8086 build: `cmake -DTRANSLATE=... -DNASM=... -DMODULE=in.s -DOUTPUT=out.asm
# -DSOURCE=wrapper.asm -DOBJECT=out.o -P assemble.cmake`. Translates the module's MSP430
# assembly and assembles it with nasm under `cpu 8086`. nasm refuses a conditional jump whose
# target lies beyond the 8086's 127 bytes rather than lengthen it, so each round hands its
# refusals back to the translator, which makes those jumps long; a few rounds reach a
# translation that nasm takes whole.
execute_process(COMMAND ${TRANSLATE} ${MODULE} ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the translation of ${MODULE} failed")
endif()
get_filename_component(errors ${OUTPUT} DIRECTORY)
set(errors ${errors}/nasm-errors.txt)
foreach(round RANGE 1 8)
  execute_process(COMMAND ${NASM} -w+error -f ${FORMAT} -o ${OBJECT} ${SOURCE}
    ERROR_FILE ${errors} RESULT_VARIABLE status)
  if(status EQUAL 0)
    return()
  endif()
  execute_process(COMMAND ${TRANSLATE} ${MODULE} ${OUTPUT} ${errors} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    file(READ ${errors} text)
    message(FATAL_ERROR "nasm refused ${OUTPUT}:\n${text}")
  endif()
endforeach()
message(FATAL_ERROR "nasm still refuses jumps of ${OUTPUT} after 8 rounds")
