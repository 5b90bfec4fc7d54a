; Real DOS: one .COM program, its image loaded at 100h behind the PSP. The start-up code comes
; first, then the program's translated module (PROGRAM_MODULE, the file the build names), the
; program's own 8086 assembly where it has some (PROGRAM_OWN) and the run time. The BSS is not
; in the file; the stack closes it, 5 KiB, its top on a paragraph boundary, which is where the
; program's memory ends. PROGRAM_MAP names the file of the symbols' values; __text_end ends the
; code, __stack_bottom and __stack_top bound the stack.
bits 16
cpu 8086
org 100h
[map symbols PROGRAM_MAP]
section .text
section .data follows=.text align=2
section .bss follows=.data nobits align=16
section .bss
__bss_start:
%include "start_up.asm"
%include PROGRAM_MODULE
%ifdef PROGRAM_OWN
%include PROGRAM_OWN
%endif
%include "run_time.asm"
section .text
__text_end:
section .bss
alignb 16
__stack_bottom:
        resb 1400h
__stack_top:
