// Portable. The toolkit's one data area, and the program context that owns it.
//
// Every running program owns one `ToolkitState`, created with the values it has at load and
// never reset. The fields stand in the order that the toolkit's design gives them; widths are
// kept where the flat build allows (a far reference or a position becomes a pointer).
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/services.h"

namespace toolkit {

inline constexpr std::size_t kArgumentSlots = 20;
inline constexpr std::size_t kScratchSize = 128;
inline constexpr std::size_t kShellPathSize = 60;
inline constexpr std::size_t kPathBufferSize = 64;

// The 20 argument slots; each references a token where it lies in the PSP's command tail,
// or `emptyText` when no token took it.
using ArgumentTable = std::array<FarText, kArgumentSlots>;

// The stack position saved across a load-and-execute request: offset, then segment.
struct StackPosition {
  std::uint16_t offset = 0;
  std::uint16_t segment = 0;
};

// An unopened file control block at load: drive 0, eleven blanks, the rest zero.
using FileControlBlock = std::array<Byte, kFcbSize>;
constexpr FileControlBlock BlankFcb() {
  FileControlBlock fcb{};
  for (std::size_t i = 1; i <= 11; ++i) fcb[i] = ' ';
  return fcb;
}

// The fields, in order. Every field without a value here is zero at load: `ToolkitState`
// clears the whole record before it sets the others, so the zeros cost one fill, not a store
// each.
struct ToolkitFields {
  Byte outputMode = 1;  // 1 = BIOS output mode, any other value = DOS output mode
  Byte savedOutputMode;
  std::array<std::uint16_t, 2> escapeParams;
  std::uint16_t escapeParamNext;  // which slot of escapeParams the next parameter takes
  ArgumentTable args;  // every slot set by the constructor, written once by ParseCommandTail
  std::array<Byte, 2> emptyText;
  std::uint16_t returnCode;  // low byte exit code, high byte termination type
  const std::array<Byte, 5> pathVarName{'P', 'A', 'T', 'H', 0};
  FarText pathValue;  // the value of PATH in the environment
  ExecParameterBlock execBlock;
  // Owned by the file searches (DOS's find state) and by the callers of the launcher, which
  // build a command tail here: length byte at 0, text from 1. 128 bytes.
  std::array<Byte, kTransferAreaSize> transferArea;
  // Owned by the tools' own logic; no toolkit operation touches it. 128 bytes.
  std::array<Byte, kScratchSize> scratch;
  const std::array<Byte, 8> shellVarName{'C', 'O', 'M', 'S', 'P', 'E', 'C', 0};
  // Written by the launcher from COMSPEC: at most 59 characters and the NUL.
  std::array<Byte, kShellPathSize> shellPath;
  FileControlBlock fcb1 = BlankFcb();
  FileControlBlock fcb2 = BlankFcb();
  const Byte* programName;  // the name passed to RunProgram
  Byte* tailStart;          // the length byte of the tail passed to a candidate
  FarText pathCursor;       // the next PATH element to try
  bool candidateLackedMemory;  // DOS refused a candidate of this RunProgram for lack of memory
  StackPosition savedStack;
  // Owned in turn by the launcher (candidate paths, the shell tail) and the file search (the
  // specification, then each match's full path). 64 bytes including the NUL.
  std::array<Byte, kPathBufferSize> pathBuffer;
  std::uint16_t nameStart;  // index in pathBuffer where the name part begins
};

struct ToolkitState : ToolkitFields {
  // `ToolkitFields()` clears the record, then gives the fields with a value theirs.
  ToolkitState() : ToolkitFields() { args.fill(emptyText.data()); }
  // Slots reference `emptyText` inside this very record, so a copy would point into another.
  ToolkitState(const ToolkitState&) = delete;
  ToolkitState& operator=(const ToolkitState&) = delete;
};

// A running program: the services of the machine it runs on and the toolkit data it owns.
struct Program {
  explicit Program(Services& services) : dos(services) {}
  Services& dos;
  ToolkitState state;
};

}  // namespace toolkit
