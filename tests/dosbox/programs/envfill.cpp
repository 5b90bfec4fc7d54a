// Real DOS. ENVFILL.COM, a test program: ENVFILL SIZE PROGRAM TAIL runs PROGRAM (a path with
// its extension) with TAIL and an environment of exactly SIZE bytes (a decimal count, 16 or
// more), its closing NUL included: a padding variable X=xxx..., then PATH=C:\DOS, whose NUL is
// the environment's last byte but one. The command interpreter's SET cannot build an
// environment that large on every kernel. It ends with PROGRAM's exit code, with FDh when
// PROGRAM could not be started and FCh when the block could not be had.
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_services.h"
#include "tests/dosbox/programs/child_command.h"
#include "tests/dosbox/programs/memory_blocks.h"
#include "toolkit/console.h"
#include "toolkit/frame.h"

namespace {

using toolkit::Byte;

constexpr std::uint16_t kEnvironmentWord = 0x2C;
constexpr char kPath[] = "PATH=C:\\DOS";

}  // namespace

extern "C" [[gnu::used]] void DosMain() {
  dos::DosServices services;
  toolkit::Program program(services);
  toolkit::StartUp(program);
  test_programs::ChildCommand command = test_programs::ReadChildCommand(services.Psp());
  const Byte* digits = command.argument.data();
  const std::uint16_t size = toolkit::ParseDecimal(digits);
  constexpr std::uint16_t kPathEntry = sizeof kPath;  // its NUL included
  if (size < kPathEntry + 4) dos::Exit(0xFC);

  std::uint16_t segment = 0;
  if (!test_programs::Allocate(static_cast<std::uint16_t>((size + 15) / 16), segment))
    dos::Exit(0xFC);
  const auto padding = static_cast<std::uint16_t>(size - kPathEntry - 1);
  std::uint16_t at = 0;
  dos::WriteFarByte(segment, at++, 'X');
  dos::WriteFarByte(segment, at++, '=');
  while (at + 1 < padding) dos::WriteFarByte(segment, at++, 'x');
  dos::WriteFarByte(segment, at++, 0);
  for (const char character : kPath) dos::WriteFarByte(segment, at++, static_cast<Byte>(character));
  dos::WriteFarByte(segment, at, 0);
  // The child is given a copy of the environment that this program's PSP names.
  dos::WriteFarByte(dos::CodeSegment(), kEnvironmentWord, static_cast<Byte>(segment & 0xFF));
  dos::WriteFarByte(dos::CodeSegment(), kEnvironmentWord + 1, static_cast<Byte>(segment >> 8));

  const bool started = test_programs::RunChild(services, command);
  test_programs::EndAfterChild(services, started);
}
