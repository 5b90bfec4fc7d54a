; Real DOS, the 8086 build. The run time that the translated code calls, in 8086 assembly: the
; one interrupt call through which every DOS and BIOS request goes, the far reads, the block
; copies and fills, and the multiply, divide and shift helpers of 16-bit code.
;
; It follows the translation's calling convention, the MSP430's with the registers' homes:
; arguments in r12 (BX), r13 (BP), r14 (DX) and r15 (the word __r15), a result in r12 (BX),
; with r13 (BP) for its high word. A routine keeps r4 to r10: CX, DI, SI and the words of
; r4 to r7; it may change AX, BX, BP, DX, __r11 and __r15. DS, ES and SS stay the program's
; segment, and the direction flag clear.

; Each routine is assembled only where the program names it (NEEDS_name, which the translation
; defines), with those it calls in turn.
%ifdef NEEDS_memmove
%define NEEDS_memcpy
%endif
%if %isdef(NEEDS___mspabi_divli) || %isdef(NEEDS___mspabi_remli)
%define NEEDS_dos_signed32
%define NEEDS_dos_negate32
%endif
%if %isdef(NEEDS___mspabi_divul) || %isdef(NEEDS___mspabi_remul) || %isdef(NEEDS_dos_signed32)
%define NEEDS_dos_divide32
%endif

section .text

; DosInterrupt(number, block): interrupt 21h, 10h or 16h (BX) with the registers of the block
; at BP (AX, BX, CX, DX, SI, DI, ES; ES 0 for the program's own segment), whose words then
; hold the registers that the interrupt gave back and whose last word the carry flag, as 0 or
; FFFFh. Load and execute returns with every register but CS:IP changed, the stack position
; included; so the position is kept where CS alone reaches it, and the segments and the stack
; are set again after every request. One request runs at a time.
%ifdef NEEDS_DosInterrupt
DosInterrupt:
        push si
        push di
        push cx
        push bp
        mov [cs:dos_saved_sp], sp
        mov [cs:dos_number], bl
        mov ax, [bp+12]
        test ax, ax
        jnz .segment
        mov ax, cs
.segment:
        mov es, ax
        mov ax, [bp+0]
        mov bx, [bp+2]
        mov cx, [bp+4]
        mov dx, [bp+6]
        mov si, [bp+8]
        mov di, [bp+10]
        cmp byte [cs:dos_number], 10h
        je .video
        cmp byte [cs:dos_number], 16h
        je .keyboard
        int 21h
        jmp short .back
.video:
        int 10h
        jmp short .back
.keyboard:
        int 16h
.back:
        mov [cs:dos_result_ax], ax
        sbb ax, ax
        mov [cs:dos_result_carry], ax
        mov [cs:dos_result_es], es
        cli
        mov ax, cs
        mov ss, ax
        mov sp, [cs:dos_saved_sp]
        sti
        mov ds, ax
        mov es, ax
        pop bp
        mov [bp+2], bx
        mov [bp+4], cx
        mov [bp+6], dx
        mov [bp+8], si
        mov [bp+10], di
        mov ax, [dos_result_es]
        mov [bp+12], ax
        mov ax, [dos_result_ax]
        mov [bp+0], ax
        mov ax, [dos_result_carry]
        mov [bp+14], ax
        cld
        pop cx
        pop di
        pop si
        ret
%endif

; CodeSegment(): the program's own segment.
%ifdef NEEDS_CodeSegment
CodeSegment:
        mov bx, cs
        ret
%endif

; CopyFromFar(segment, offset, into, count): `count` bytes from segment:offset to `into` in
; the program's segment, in one string move with DS the other segment for its duration.
%ifdef NEEDS_CopyFromFar
CopyFromFar:
        push si
        push di
        push cx
        mov si, bp
        mov di, dx
        mov cx, [__r15]
        push ds
        mov ds, bx
        rep movsb
        pop ds
        pop cx
        pop di
        pop si
        ret
%endif

; WriteFarByte(segment, offset, value)
%ifdef NEEDS_WriteFarByte
WriteFarByte:
        push ds
        mov ds, bx
        mov [ds:bp], dl
        pop ds
        ret
%endif

; memcpy(to, from, count) and memset(to, value, count) give `to` back in BX, where it came.
%ifdef NEEDS_memcpy
memcpy:
        push si
        push di
        push cx
        mov di, bx
        mov si, bp
        mov cx, dx
        rep movsb
        pop cx
        pop di
        pop si
        ret
%endif

%ifdef NEEDS_memset
memset:
        push di
        push cx
        mov di, bx
        mov ax, bp
        mov cx, dx
        rep stosb
        pop cx
        pop di
        ret
%endif

; memmove(to, from, count): forward where `to` lies below `from`, else backward from the end.
%ifdef NEEDS_memmove
memmove:
        cmp bx, bp
        jbe memcpy
        push si
        push di
        push cx
        mov cx, dx
        mov di, bx
        add di, cx
        dec di
        mov si, bp
        add si, cx
        dec si
        std
        rep movsb
        cld
        pop cx
        pop di
        pop si
        ret
%endif

; memcmp(first, second, count): below, equal to or above 0 as the first differing byte is.
%ifdef NEEDS_memcmp
memcmp:
        push si
        push di
        push cx
        mov si, bx
        mov di, bp
        mov cx, dx
        xor bx, bx
        repe cmpsb
        je .done
        mov bl, [si-1]
        mov al, [di-1]
        mov ah, 0
        sub bx, ax
.done:
        pop cx
        pop di
        pop si
        ret
%endif

; memchr(area, value, count): the first byte of that value, or 0.
%ifdef NEEDS_memchr
memchr:
        push di
        push cx
        mov di, bx
        mov ax, bp
        mov cx, dx
        xor bx, bx
        jcxz .done
        repne scasb
        jne .done
        lea bx, [di-1]
.done:
        pop cx
        pop di
        ret
%endif

; strlen(text)
%ifdef NEEDS_strlen
strlen:
        push di
        push cx
        mov di, bx
        mov cx, 0FFFFh
        xor al, al
        repne scasb
        mov bx, cx
        not bx
        dec bx
        pop cx
        pop di
        ret
%endif

; 16-bit multiply, and divide and remainder, unsigned and signed: BX by BP, into BX.
%ifdef NEEDS___mspabi_mpyi
__mspabi_mpyi:
        mov ax, bx
        mul bp
        mov bx, ax
        ret
%endif

%ifdef NEEDS___mspabi_divu
__mspabi_divu:
        mov ax, bx
        xor dx, dx
        div bp
        mov bx, ax
        ret
%endif

%ifdef NEEDS___mspabi_remu
__mspabi_remu:
        mov ax, bx
        xor dx, dx
        div bp
        mov bx, dx
        ret
%endif

%ifdef NEEDS___mspabi_divi
__mspabi_divi:
        mov ax, bx
        cwd
        idiv bp
        mov bx, ax
        ret
%endif

%ifdef NEEDS___mspabi_remi
__mspabi_remi:
        mov ax, bx
        cwd
        idiv bp
        mov bx, dx
        ret
%endif

; 32-bit multiply: BP:BX by __r15:DX, the low 32 bits of the product into BP:BX.
%ifdef NEEDS___mspabi_mpyl
__mspabi_mpyl:
        push cx
        mov cx, dx
        mov ax, bx
        mul word [__r15]
        xchg ax, bp
        mul cx
        add bp, ax
        mov ax, bx
        mul cx
        add bp, dx
        mov bx, ax
        pop cx
        ret
%endif

; The unsigned 32-bit division of BP:BX by __r15:DX, one quotient bit a step: the quotient in
; BP:BX, the remainder in __r15:DX. The remainder, shifted, may pass 32 bits: its carry out
; then says that the divisor goes into it.
%ifdef NEEDS_dos_divide32
dos_divide32:
        push cx
        push si
        push di
        mov si, dx
        mov di, [__r15]
        xor dx, dx
        xor ax, ax
        mov cx, 32
.step:
        shl bx, 1
        rcl bp, 1
        rcl dx, 1
        rcl ax, 1
        jc .subtract
        cmp ax, di
        jb .next
        ja .subtract
        cmp dx, si
        jb .next
.subtract:
        sub dx, si
        sbb ax, di
        inc bx
.next:
        loop .step
        mov [__r15], ax
        pop di
        pop si
        pop cx
        ret
%endif

%ifdef NEEDS___mspabi_divul
__mspabi_divul:
        jmp dos_divide32
%endif

%ifdef NEEDS___mspabi_remul
__mspabi_remul:
        call dos_divide32
        mov bx, dx
        mov bp, [__r15]
        ret
%endif

; Signed: the division of the magnitudes, the quotient negative when the signs differ, the
; remainder with the dividend's sign. __r11 keeps the signs: bit 0 the quotient's, bit 1 the
; dividend's.
%ifdef NEEDS_dos_signed32
dos_signed32:
        mov word [__r11], 0
        test bp, bp
        jns .dividend
        neg bp
        neg bx
        sbb bp, 0
        mov word [__r11], 3
.dividend:
        test word [__r15], 8000h
        jz .divisor
        neg word [__r15]
        neg dx
        sbb word [__r15], 0
        xor word [__r11], 1
.divisor:
        jmp dos_divide32
%endif

%ifdef NEEDS_dos_negate32
dos_negate32:
        neg bp
        neg bx
        sbb bp, 0
        ret
%endif

%ifdef NEEDS___mspabi_divli
__mspabi_divli:
        call dos_signed32
        test word [__r11], 1
        jz .done
        call dos_negate32
.done:
        ret
%endif

%ifdef NEEDS___mspabi_remli
__mspabi_remli:
        call dos_signed32
        mov bx, dx
        mov bp, [__r15]
        test word [__r11], 2
        jz .done
        call dos_negate32
.done:
        ret
%endif

; 32-bit shifts of BP:BX by DX places (0 to 31).
%ifdef NEEDS___mspabi_slll
__mspabi_slll:
        push cx
        mov cx, dx
        jcxz .done
.step:
        shl bx, 1
        rcl bp, 1
        loop .step
.done:
        pop cx
        ret
%endif

%ifdef NEEDS___mspabi_srll
__mspabi_srll:
        push cx
        mov cx, dx
        jcxz .done
.step:
        shr bp, 1
        rcr bx, 1
        loop .step
.done:
        pop cx
        ret
%endif

%ifdef NEEDS___mspabi_sral
__mspabi_sral:
        push cx
        mov cx, dx
        jcxz .done
.step:
        sar bp, 1
        rcr bx, 1
        loop .step
.done:
        pop cx
        ret
%endif

; A pure virtual function is never called, and a position outside a text view is a fault of
; the program's own: either ends it with 255.
%if %isdef(NEEDS___cxa_pure_virtual) || %isdef(NEEDS__ZSt24__throw_out_of_range_fmtPKcz)
__cxa_pure_virtual:
_ZSt24__throw_out_of_range_fmtPKcz:
        mov ax, 4CFFh
        int 21h
%endif

; Nothing is ever allocated, so nothing is ever deleted.
%if %isdef(NEEDS__ZdlPv) || %isdef(NEEDS__ZdlPvj)
_ZdlPv:
_ZdlPvj:
        ret
%endif

section .bss
dos_saved_sp: resw 1
dos_result_ax: resw 1
dos_result_carry: resw 1
dos_result_es: resw 1
dos_number: resb 1
