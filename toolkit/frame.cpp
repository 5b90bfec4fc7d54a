// Portable. The program frame: splitting the command tail, start-up and the program's end.
#include "toolkit/frame.h"

namespace toolkit {

namespace {

// The tail text runs from 81h to the end of the PSP: 127 bytes, of which the last must be
// able to take the NUL that ends the text.
constexpr std::size_t kTailTextOffset = kCommandTailOffset + 1;
constexpr std::size_t kLongestTailText = kPspSize - kTailTextOffset - 1;

bool IsQuote(Byte character) {
  return character == '"' || character == '\'';
}

// Gives the position of the first byte at which `ends` is yes, or of the NUL before it.
template <typename Ends>
Byte* ScanTo(Byte* at, Ends ends) {
  while (*at != 0 && !ends(*at)) ++at;
  return at;
}

}  // namespace

bool IsArgSeparator(Byte character) {
  return character == ' ' || character == ',' || character == ';' || character == '\t';
}

void ParseCommandTail(Program& program) {
  auto& psp = program.dos.Psp().bytes;
  // DOS never passes a length byte over 126; a larger one is taken as the room that the PSP
  // has, so the NUL below lands at FFh at the latest and never outside the PSP.
  std::size_t length = psp[kCommandTailOffset];
  if (length > kLongestTailText) length = kLongestTailText;
  Byte* at = psp.data() + kTailTextOffset;
  at[length] = 0;

  auto& args = program.state.args;
  std::size_t nextSlot = 0;
  while (*at != 0) {
    const Byte character = *at;
    if (IsArgSeparator(character)) {
      ++at;
      continue;
    }
    // The table has 20 slots. A 21st token ends the parse: it is neither referenced nor cut,
    // so the tail behind the 20th token stays as DOS passed it.
    if (nextSlot == args.size()) return;
    if (IsQuote(character)) {
      args[nextSlot++] = at + 1;
      at = ScanTo(at + 1, [character](Byte c) { return c == character; });
    } else {
      args[nextSlot++] = at;
      at = ScanTo(at, IsArgSeparator);
    }
    if (*at == 0) return;
    *at++ = 0;
  }
}

std::size_t ArgumentCount(const Program& program) {
  const ToolkitState& state = program.state;
  std::size_t count = 0;
  while (count < kArgumentSlots && state.args[count] != state.emptyText.data()) ++count;
  return count;
}

void StartUp(Program& program) {
  const MemoryLayout layout = program.dos.Layout();
  const auto keep =
      static_cast<std::uint16_t>(layout.stackSegment - layout.pspSegment + kStackSegmentParagraphs);
  program.dos.ResizeMemoryBlock(layout.pspSegment, keep);
  program.state.execBlock.environment = program.dos.Psp().environment;
  // ToolkitState is the program's own data already: a flat build has no data segment to set.
  program.dos.SetTransferAddress(program.state.transferArea.data());
}

void EndProgram(Program& program, Byte returnCode) {
  program.dos.Terminate(returnCode);
}

}  // namespace toolkit
