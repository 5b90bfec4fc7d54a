// Real DOS. The entry of a .COM program at 100h: DOS has set CS, DS, ES and SS to the PSP's
// segment. The start-up code clears the BSS (the stack lies in it, at its end), moves the
// stack to its top, which ends the image on a paragraph boundary, and calls the program's
// `DosMain`, which ends the program through the terminate service.
extern "C" void DosMain();

extern "C" [[gnu::naked, gnu::section(".startup")]] void DosEntry() {
  asm volatile(
      "cld\n\t"
      "movl $__bss_start, %edi\n\t"
      "movl $__bss_end, %ecx\n\t"
      "subl %edi, %ecx\n\t"
      "xorl %eax, %eax\n\t"
      "rep stosb\n\t"
      "movl $__stack_top, %esp\n\t"
      "calll DosMain\n\t"
      "movw $0x4C00, %ax\n\t"
      "int $0x21");
}
