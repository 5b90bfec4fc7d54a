; Benchmark: appends the BIOS tick count (int 1Ah, 18.2 a second of the machine's own time) to
; C:\TICKS.BIN, four bytes a call.
org 100h
        mov ah, 0
        int 1Ah
        mov [count], dx
        mov [count+2], cx
        mov ax, 3D01h
        mov dx, name
        int 21h
        jnc opened
        mov ah, 3Ch
        xor cx, cx
        int 21h
opened:
        mov bx, ax
        mov ax, 4202h
        xor cx, cx
        xor dx, dx
        int 21h
        mov ah, 40h
        mov cx, 4
        mov dx, count
        int 21h
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
count:  dw 0, 0
name:   db 'C:\TICKS.BIN', 0
