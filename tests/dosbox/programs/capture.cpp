// Real DOS. CAPTURE.COM, a test program: CAPTURE FILE PROGRAM TAIL runs PROGRAM (a path with
// its extension) with TAIL and writes to FILE every character that it and its own children
// send to the console: BIOS teletype output (interrupt 10h, 0Eh), which a redirection never
// sees, DOS character output (21h, 02h) and writes to standard output and standard error
// (21h, 40h), in the order they were made. A BIOS mode set (00h) is recorded as ESC, M and
// the mode, a cursor placement (02h) as ESC, C, the row and the column. It ends with
// PROGRAM's exit code.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_services.h"
#include "tests/dosbox/programs/child_command.h"
#include "toolkit/frame.h"

// The interrupt handlers run on the caller's stack with the caller's DS: the record and the
// vectors they chain to must be reachable through CS alone, so they are the one static data of
// this program. A full record keeps its first 16 KiB. A kernel may send the console output of
// 02h and 40h on through interrupt 10h; that output is recorded once, as DOS's, and the
// handler returns DOS's flags, the carry among them. Every video request returns with the
// upper halves of the 32-bit registers changed, as some BIOSes leave them: 16-bit code need
// not keep them, so the programs under test must not rely on them.
asm(R"(
  .section .bss
capture_used: .word 0
capture_in_dos: .byte 0
capture_old10: .long 0
capture_old21: .long 0
capture_buffer: .space 0x4000
  .text
capture_store:
  pushw %bx
  movw %cs:capture_used, %bx
  cmpw $0x4000, %bx
  jae 1f
  movb %al, %cs:capture_buffer(%bx)
  incw %cs:capture_used
1:
  popw %bx
  retw
  .globl capture_int10
capture_int10:
  cmpb $0, %cs:capture_in_dos
  jne 2f
  cmpb $0x0E, %ah
  jne 8f
  callw capture_store
  jmp 2f
8:
  cmpb $0x00, %ah
  jne 9f
  pushw %ax
  movb $0x1B, %al
  callw capture_store
  movb $'M', %al
  callw capture_store
  popw %ax
  callw capture_store
  jmp 2f
9:
  cmpb $0x02, %ah
  jne 2f
  pushw %ax
  movb $0x1B, %al
  callw capture_store
  movb $'C', %al
  callw capture_store
  movb %dh, %al
  callw capture_store
  movb %dl, %al
  callw capture_store
  popw %ax
2:
  pushfw
  lcallw *%cs:capture_old10
  roll $16, %eax
  movw $0xDEAD, %ax
  roll $16, %eax
  roll $16, %ebx
  movw $0xDEAD, %bx
  roll $16, %ebx
  roll $16, %ecx
  movw $0xDEAD, %cx
  roll $16, %ecx
  roll $16, %edx
  movw $0xDEAD, %dx
  roll $16, %edx
  roll $16, %esi
  movw $0xDEAD, %si
  roll $16, %esi
  roll $16, %edi
  movw $0xDEAD, %di
  roll $16, %edi
  roll $16, %ebp
  movw $0xDEAD, %bp
  roll $16, %ebp
  iretw
  .globl capture_int21
capture_int21:
  cmpb $0x02, %ah
  jne 3f
  pushw %ax
  movb %dl, %al
  callw capture_store
  popw %ax
  jmp 10f
3:
  cmpb $0x40, %ah
  jne 6f
  cmpw $1, %bx
  je 7f
  cmpw $2, %bx
  jne 6f
7:
  pushw %ax
  pushw %cx
  pushw %si
  movw %dx, %si
  jcxz 5f
4:
  movb (%si), %al
  incw %si
  callw capture_store
  loop 4b
5:
  popw %si
  popw %cx
  popw %ax
10:
  incb %cs:capture_in_dos
  pushfw
  lcallw *%cs:capture_old21
  pushfw
  decb %cs:capture_in_dos
  popfw
  lretw $2
6:
  ljmpw *%cs:capture_old21
)");

extern "C" void capture_int10();
extern "C" void capture_int21();
extern "C" std::uint16_t capture_used;
extern "C" std::uint8_t capture_buffer[];

namespace {

using toolkit::Byte;

// 35h into the far reference that the handler chains to, then 25h to the handler.
void HookVector(Byte vector, std::uint32_t& old, void (*handler)()) {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
  std::uint16_t function = static_cast<std::uint16_t>(0x3500 | vector);
  asm volatile("pushw %%es\n\tint $0x21\n\tmovw %%es, %1\n\tpopw %%es"
               : "+a"(function), "=r"(segment), "=b"(offset)
               :
               : "cc", "memory");
  old = static_cast<std::uint32_t>(segment) << 16 | offset;
  function = static_cast<std::uint16_t>(0x2500 | vector);
  asm volatile("int $0x21"
               : "+a"(function)
               : "d"(dos::NearOffset(reinterpret_cast<const void*>(handler)))
               : "cc", "memory");
}

void RestoreVector(Byte vector, std::uint32_t old) {
  auto function = static_cast<std::uint16_t>(0x2500 | vector);
  asm volatile("pushw %%ds\n\tmovw %2, %%ds\n\tint $0x21\n\tpopw %%ds"
               : "+a"(function)
               : "d"(static_cast<std::uint16_t>(old & 0xFFFF)),
                 "r"(static_cast<std::uint16_t>(old >> 16))
               : "cc", "memory");
}

extern "C" std::uint32_t capture_old10;
extern "C" std::uint32_t capture_old21;

}  // namespace

extern "C" [[gnu::used]] void DosMain() {
  dos::DosServices services;
  toolkit::Program program(services);
  toolkit::StartUp(program);
  // The child's tail is this program's own behind the program's path, its blank included.
  test_programs::ChildCommand command = test_programs::ReadChildCommand(services.Psp());

  HookVector(0x10, capture_old10, capture_int10);
  HookVector(0x21, capture_old21, capture_int21);
  const bool started = test_programs::RunChild(services, command);
  RestoreVector(0x21, capture_old21);
  RestoreVector(0x10, capture_old10);

  std::uint16_t handle = 0;
  if (!dos::CreateFile(command.argument.data(), handle)) dos::Exit(0xFE);
  dos::WriteHandle(handle, capture_buffer, capture_used);
  dos::CloseHandle(handle);
  test_programs::EndAfterChild(services, started);
}
