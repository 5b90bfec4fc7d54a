; Real DOS, the 8086 build: one .COM program, its image loaded at 100h behind the PSP. The
; start-up code comes first, then the program's translated module (PROGRAM_MODULE, the file
; the build names) and the run time it calls. The BSS is not in the file; the stack closes
; it, 6 KiB, its top on a paragraph boundary, which is where the program's memory ends.
bits 16
cpu 8086
org 100h
section .text
section .data follows=.text align=2
section .bss follows=.data nobits align=16
section .bss
__bss_start:
%include "start_up.asm"
%include PROGRAM_MODULE
%include "run_time.asm"
section .bss
alignb 16
        resb 1800h
__stack_top:
