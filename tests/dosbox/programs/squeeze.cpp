// Real DOS. SQUEEZE.COM, a test program: SQUEEZE PARAGRAPHS PROGRAM TAIL runs PROGRAM (a path
// with its extension) with TAIL when the only free memory is a hole of PARAGRAPHS paragraphs
// (a decimal count) right below a block in use, as it is on a full machine. A program that
// used more memory than DOS gave it would overwrite that block's header, which DOS finds
// broken when the program ends. It ends with PROGRAM's exit code, or with FDh when PROGRAM
// could not be started and FCh when the hole could not be made.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_services.h"
#include "tests/dosbox/programs/child_command.h"
#include "tests/dosbox/programs/memory_blocks.h"
#include "toolkit/console.h"
#include "toolkit/frame.h"

namespace {

using toolkit::Byte;

constexpr std::uint16_t kLargest = 0xFFFF;

}  // namespace

extern "C" [[gnu::used]] void DosMain() {
  dos::DosServices services;
  toolkit::Program program(services);
  toolkit::StartUp(program);
  test_programs::ChildCommand command = test_programs::ReadChildCommand(services.Psp());
  const Byte* digits = command.argument.data();
  const std::uint16_t paragraphs = toolkit::ParseDecimal(digits);

  // The hole first, then all the rest; then the hole is given back.
  std::uint16_t hole = 0;
  std::uint16_t rest = 0;
  std::uint16_t largest = 0;
  if (!test_programs::Allocate(paragraphs, hole)) dos::Exit(0xFC);
  test_programs::Allocate(kLargest, largest);
  if (!test_programs::Allocate(largest, rest)) dos::Exit(0xFC);
  test_programs::Free(hole);

  const bool started = test_programs::RunChild(services, command);
  test_programs::Free(rest);
  test_programs::EndAfterChild(services, started);
}
