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

// The interrupt handlers, the record and the vectors in 8086 assembly (capture.asm).
extern "C" void CaptureHook();
extern "C" void CaptureRelease();
extern "C" std::uint16_t capture_used;
extern "C" std::uint8_t capture_buffer[];

extern "C" [[gnu::used]] void DosMain() {
  dos::DosServices services;
  toolkit::Program program(services);
  toolkit::StartUp(program);
  // The child's tail is this program's own behind the program's path, its blank included.
  test_programs::ChildCommand command = test_programs::ReadChildCommand(services.Psp());

  CaptureHook();
  const bool started = test_programs::RunChild(services, command);
  CaptureRelease();

  std::uint16_t handle = 0;
  if (!dos::CreateFile(command.argument.data(), handle)) dos::Exit(0xFE);
  dos::WriteHandle(handle, capture_buffer, capture_used);
  dos::CloseHandle(handle);
  test_programs::EndAfterChild(services, started);
}
