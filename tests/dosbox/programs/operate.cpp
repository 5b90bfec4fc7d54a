// Real DOS. OPERATE.COM, the test program of the 8086 translation: OPERATE CLASS FILE writes
// the lines of one class of operation (operations.h) to FILE, which the test compares with the
// lines that the same code writes on the host. It ends with 0, with 1 for a class of no known
// name, with 2 when FILE cannot be written.
#include <array>
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "tests/dosbox/programs/operations.h"

namespace {

using dos::Byte;

void WriteLine(void* sink, const char* line, std::uint16_t length) {
  const std::uint16_t handle = *static_cast<std::uint16_t*>(sink);
  if (!dos::WriteHandle(handle, reinterpret_cast<const Byte*>(line), length)) dos::Exit(2);
}

// The next word of the tail from `at`, ended there by a NUL.
char* NextWord(std::array<char, 128>& tail, std::uint16_t& at) {
  while (tail[at] == ' ') ++at;
  char* word = &tail[at];
  while (tail[at] != ' ' && tail[at] != '\r' && tail[at] != 0) ++at;
  if (tail[at] != 0) tail[at++] = 0;
  return word;
}

}  // namespace

extern "C" [[gnu::used]] void DosMain() {
  std::array<char, 128> tail{};
  const Byte length = dos::ReadFarByte(dos::CodeSegment(), 0x80);
  dos::CopyFromFar(dos::CodeSegment(), 0x81, tail.data(), length < 127 ? length : 127);
  std::uint16_t at = 0;
  const char* name = NextWord(tail, at);
  const char* file = NextWord(tail, at);
  std::uint16_t handle = 0;
  if (!dos::CreateFile(reinterpret_cast<const Byte*>(file), handle)) dos::Exit(2);
  operations::Report report{&handle, WriteLine};
  const bool known = operations::RunClass(name, report);
  dos::CloseHandle(handle);
  dos::Exit(known ? 0 : 1);
}
