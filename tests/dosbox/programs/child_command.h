// Real DOS. What the test programs that start another program share: their tail read as a
// leading word, then the program's path and the child's tail, which is the rest of their own;
// the start of the child and the end with its return code.
#pragma once

#include <array>
#include <cstddef>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_services.h"
#include "toolkit/toolkit_state.h"

namespace test_programs {

using toolkit::Byte;

// What a test program's tail says: its own argument, the program to start and that program's
// tail.
struct ChildCommand {
  std::array<Byte, 64> argument{};
  std::array<Byte, 64> path{};
  std::array<Byte, 128> tail{};
};

// The tail's next word, NUL-ended in `word`: at most 63 characters.
inline const Byte* TakeWord(const Byte* at, const Byte* end, std::array<Byte, 64>& word) {
  while (at < end && *at == ' ') ++at;
  std::size_t length = 0;
  while (at < end && *at != ' ' && length + 1 < word.size()) word[length++] = *at++;
  word[length] = 0;
  return at;
}

// The end of the tail's text in the PSP: DOS passes no more than 126 characters.
inline const Byte* TailEnd(const toolkit::ProgramSegmentPrefix& psp) {
  const Byte length = psp.bytes[0x80];
  return psp.bytes.data() + 0x81 + (length > 126 ? 126 : length);
}

// The child's tail: the text from `at` to `end`, its blank included, with the count in front
// and a carriage return behind.
inline void TakeChildTail(const Byte* at, const Byte* end, std::array<Byte, 128>& tail) {
  std::size_t length = 0;
  while (at < end) tail[1 + length++] = *at++;
  tail[0] = static_cast<Byte>(length);
  tail[1 + length] = '\r';
}

// Reads ARGUMENT PROGRAM TAIL from the PSP: the tail keeps its leading blank.
inline ChildCommand ReadChildCommand(const toolkit::ProgramSegmentPrefix& psp) {
  ChildCommand command;
  const Byte* end = TailEnd(psp);
  const Byte* at = TakeWord(psp.bytes.data() + 0x81, end, command.argument);
  TakeChildTail(TakeWord(at, end, command.path), end, command.tail);
  return command;
}

// Starts the program with its tail, blank FCBs and this program's environment; yes when it ran.
inline bool RunChild(dos::DosServices& services, ChildCommand& command) {
  toolkit::FileControlBlock fcb = toolkit::BlankFcb();
  toolkit::ExecParameterBlock block{nullptr, command.tail.data(), fcb.data(), fcb.data()};
  return services.LoadAndExecute(command.path.data(), block);
}

// Ends with the child's return code, or with FDh when it could not be started.
[[noreturn]] inline void EndAfterChild(dos::DosServices& services, bool started) {
  if (!started) dos::Exit(0xFD);
  dos::Exit(static_cast<Byte>(services.GetReturnCode() & 0xFF));
}

}  // namespace test_programs
