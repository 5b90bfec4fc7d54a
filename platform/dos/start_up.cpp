// Real DOS. The entry of a .COM program at 100h: DOS has set CS, DS, ES and SS to the PSP's
// segment. The start-up code clears the BSS (the stack lies in it, at its end), moves the
// stack to its top, which ends the image on a paragraph boundary, and calls the program's
// `DosMain`, which ends the program through the terminate service.
//
// DOS loads a .COM program into the largest free block even when that holds only the file:
// on a full machine the BSS and the stack would then lie past the program's memory, over the
// next block's header. So the start-up code first compares the block, which PSP word 2 ends,
// with the paragraphs the image needs, and when it is too small says "Insufficient memory" on
// standard error and ends with 2 before it writes a byte.
extern "C" void DosMain();

extern "C" [[gnu::naked, gnu::section(".startup")]] void DosEntry() {
  asm volatile(
      "cld\n\t"
      "movw %cs:2, %ax\n\t"
      "movw %cs, %dx\n\t"
      "subw %dx, %ax\n\t"
      "cmpw $__image_paragraphs, %ax\n\t"
      "jb 1f\n\t"
      "movl $__bss_start, %edi\n\t"
      "movl $__bss_end, %ecx\n\t"
      "subl %edi, %ecx\n\t"
      "xorl %eax, %eax\n\t"
      "rep stosb\n\t"
      "movl $__stack_top, %esp\n\t"
      "calll DosMain\n\t"
      "movw $0x4C00, %ax\n\t"
      "int $0x21\n"
      "1:\n\t"
      "movw $0x4000, %ax\n\t"
      "movw $2, %bx\n\t"
      "movw $dos_no_memory_end - dos_no_memory, %cx\n\t"
      "movw $dos_no_memory, %dx\n\t"
      "int $0x21\n\t"
      "movw $0x4C02, %ax\n\t"
      "int $0x21\n\t"
      ".pushsection .rodata\n"
      "dos_no_memory: .ascii \"Insufficient memory\\r\\n\"\n"
      "dos_no_memory_end:\n\t"
      ".popsection");
}
