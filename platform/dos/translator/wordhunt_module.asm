; Real DOS, the 8086 build on its way: WORDHUNT's translated module for an 8086, with the
; run time it calls named from outside.
bits 16
cpu 8086
extern MachineServices, memcpy, memmove, memset, strlen, __mspabi_mpyi
%include "wordhunt_module.s.asm"
