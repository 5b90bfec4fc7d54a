// Real DOS. The entry of a .COM program at 100h: DOS has set CS, DS, ES and SS to the PSP's
// segment. The start-up code clears the BSS (the stack lies in it, at its end), moves the
// stack to its top, which ends the image on a paragraph boundary, and calls the program's
// `DosMain`, which ends the program through the terminate service.
//
// The compiled code is 386 code in 16-bit segments: on an 8086, 186 or 286 its first 32-bit
// instruction would run as something else or fault. So the entry first tells the processor,
// in 8086 instructions only, by the flags register: an 8086 or 186 keeps bits 12 to 15 set, a
// 286 in real mode keeps them clear, a 386 lets them change. The same code asks DOS for its
// version (30h, which DOS 1 answers with 0): the programs need DOS 2's handles. On a machine
// that lacks either the program says so in one line through function 09h, which every DOS
// has, and ends before anything else runs: with 2 through 4Ch on DOS 2 or later, through
// int 20h on DOS 1, which knows no return code (CS is the PSP's segment, as int 20h needs).
//
// DOS loads a .COM program into the largest free block even when that holds only the file:
// on a full machine the BSS and the stack would then lie past the program's memory, over the
// next block's header. So the start-up code then compares the block, which PSP word 2 ends,
// with the paragraphs the image needs, and when it is too small says "Insufficient memory" on
// standard error and ends with 2 before it writes a byte.
//
// Each program marks its DosMain used: only this assembly names it, which link-time
// optimisation does not read.
extern "C" void DosMain();

extern "C" [[gnu::naked, gnu::section(".startup")]] void DosEntry() {
  asm volatile(
      "cld\n\t"
      "movb $0x30, %ah\n\t"
      "int $0x21\n\t"
      "movb %al, %bl\n\t"
      "movw $dos_no_386, %dx\n\t"
      "pushfw\n\t"
      "popw %cx\n\t"
      "movw %cx, %ax\n\t"
      "andw $0x0FFF, %ax\n\t"
      "pushw %ax\n\t"
      "popfw\n\t"
      "pushfw\n\t"
      "popw %ax\n\t"
      "pushw %cx\n\t"
      "popfw\n\t"
      "andw $0xF000, %ax\n\t"
      "cmpw $0xF000, %ax\n\t"
      "je 2f\n\t"
      "movw %cx, %ax\n\t"
      "orw $0xF000, %ax\n\t"
      "pushw %ax\n\t"
      "popfw\n\t"
      "pushfw\n\t"
      "popw %ax\n\t"
      "pushw %cx\n\t"
      "popfw\n\t"
      "testw $0xF000, %ax\n\t"
      "jz 2f\n\t"
      "movw $dos_no_dos2, %dx\n\t"
      "cmpb $2, %bl\n\t"
      "jae 3f\n"
      "2:\n\t"
      "movb $0x09, %ah\n\t"
      "int $0x21\n\t"
      "cmpb $2, %bl\n\t"
      "jb 4f\n\t"
      "movw $0x4C02, %ax\n\t"
      "int $0x21\n"
      "4:\n\t"
      "int $0x20\n"
      "3:\n\t"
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
      "dos_no_386: .ascii \"This program needs an 80386 processor or later.\\r\\n$\"\n"
      "dos_no_dos2: .ascii \"This program needs DOS 2.0 or later.\\r\\n$\"\n"
      "dos_no_memory: .ascii \"Insufficient memory\\r\\n\"\n"
      "dos_no_memory_end:\n\t"
      ".popsection");
}
