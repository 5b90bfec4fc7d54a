; Real DOS. CAPTURE.COM's interrupt handlers (see capture.cpp). They run on the caller's stack
; with the caller's DS: the record and the vectors they chain to are reached through CS alone.
; A full record keeps its first 16 KiB. A kernel may send the console output of 02h and 40h on
; through interrupt 10h; that output is recorded once, as DOS's, and the handler returns DOS's
; flags, the carry among them. Every video request returns with BP changed, as some BIOSes
; leave it while they scroll: the programs under test must not rely on it.

section .text

; AL into the record.
capture_store:
        push bx
        mov bx, [cs:capture_used]
        cmp bx, 4000h
        jae .full
        mov [cs:capture_buffer+bx], al
        inc word [cs:capture_used]
.full:
        pop bx
        ret

capture_int10:
        cmp byte [cs:capture_in_dos], 0
        jne .chain
        cmp ah, 0Eh
        jne .mode
        call capture_store
        jmp short .chain
.mode:
        cmp ah, 00h
        jne .cursor
        push ax
        mov al, 1Bh
        call capture_store
        mov al, 'M'
        call capture_store
        pop ax
        call capture_store
        jmp short .chain
.cursor:
        cmp ah, 02h
        jne .chain
        push ax
        mov al, 1Bh
        call capture_store
        mov al, 'C'
        call capture_store
        mov al, dh
        call capture_store
        mov al, dl
        call capture_store
        pop ax
.chain:
        pushf
        call far [cs:capture_old10]
        mov bp, 0DEADh
        iret

capture_int21:
        cmp ah, 02h
        jne .write
        push ax
        mov al, dl
        call capture_store
        pop ax
        jmp short .dos
.write:
        cmp ah, 40h
        jne .other
        cmp bx, 1
        je .handle
        cmp bx, 2
        jne .other
.handle:
        push ax
        push cx
        push si
        mov si, dx
        jcxz .written
.byte:
        lodsb
        call capture_store
        loop .byte
.written:
        pop si
        pop cx
        pop ax
.dos:
        inc byte [cs:capture_in_dos]
        pushf
        call far [cs:capture_old21]
        pushf
        dec byte [cs:capture_in_dos]
        popf
        retf 2
.other:
        jmp far [cs:capture_old21]

; CaptureHook(): the vectors of 10h and 21h (35h) kept for the handlers to chain to, then the
; handlers set (25h).
CaptureHook:
        mov ax, 3510h
        int 21h
        mov [capture_old10], bx
        mov [capture_old10+2], es
        mov ax, 3521h
        int 21h
        mov [capture_old21], bx
        mov [capture_old21+2], es
        push ds
        pop es
        mov dx, capture_int10
        mov ax, 2510h
        int 21h
        mov dx, capture_int21
        mov ax, 2521h
        int 21h
        ret

; CaptureRelease(): the kept vectors set again.
CaptureRelease:
        push ds
        lds dx, [capture_old21]
        mov ax, 2521h
        int 21h
        pop ds
        push ds
        lds dx, [capture_old10]
        mov ax, 2510h
        int 21h
        pop ds
        ret

section .bss
capture_used: resw 1
capture_in_dos: resb 1
alignb 2
capture_old10: resd 1
capture_old21: resd 1
capture_buffer: resb 4000h
