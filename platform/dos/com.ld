/* Real DOS. A .COM program: one segment, the image loaded at offset 100h behind the PSP, the
   start-up code first. The BSS is not in the file; the stack closes it, its top on a paragraph
   boundary, which is where the program's memory ends. The linker writes an ELF image, so that
   it can leave out unused sections; the .COM file is its loaded bytes. */
ENTRY(DosEntry)
SECTIONS
{
  . = 0x100;
  .text : { *(.startup) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .bss (NOLOAD) : ALIGN(16) {
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(16);
    . += 0x1800;
    __stack_top = .;
    __bss_end = .;
  }
  /* The paragraphs from the PSP to the stack's top: the memory the program needs. */
  __image_paragraphs = __stack_top >> 4;
  /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.gnu*) }
}
