; Real DOS, the 8086 build. The entry of a .COM program at 100h: DOS has set CS, DS, ES and SS
; to the PSP's segment. The programs need DOS 2's handles: DOS 1, which answers function 30h
; with 0, gets one line through function 09h, which every DOS has, and the end through int 20h,
; since it knows no return code (CS is the PSP's segment, as int 20h needs).
;
; DOS loads a .COM program into the largest free block even when that holds only the file: on a
; full machine the BSS and the stack would then lie past the program's memory, over the next
; block's header. So the block, which PSP word 2 ends, is compared with the paragraphs the
; image needs, and when it is too small the program says "Insufficient memory" on standard
; error and ends with 2 before it writes a byte. Then the BSS is cleared, the stack moved to its
; top, which ends the image on a paragraph boundary, and the program's DosMain called, which
; ends the program through the terminate service.
section .text
DosEntry:
        cld
        mov ah, 30h
        int 21h
        cmp al, 2
        jae .dos2
        mov dx, dos_no_dos2
        mov ah, 09h
        int 21h
        int 20h
.dos2:
        mov ax, __stack_top
        mov cl, 4
        shr ax, cl
        mov dx, [2]
        mov bx, cs
        sub dx, bx
        cmp dx, ax
        jb .no_memory
        mov di, __bss_start
        mov cx, __stack_top
        sub cx, di
        xor al, al
        rep stosb
        mov sp, __stack_top
        call DosMain
        mov ax, 4C00h
        int 21h
.no_memory:
        mov ah, 40h
        mov bx, 2
        mov cx, dos_no_memory_end - dos_no_memory
        mov dx, dos_no_memory
        int 21h
        mov ax, 4C02h
        int 21h

section .data
dos_no_dos2: db 'This program needs DOS 2.0 or later.', 13, 10, '$'
dos_no_memory: db 'Insufficient memory', 13, 10
dos_no_memory_end:
