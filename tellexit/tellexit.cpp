// Portable. TELLEXIT: runs the command named by its first argument with an empty command tail,
// then prints "Exit code returned by NAME is N, by golly." and ends with return code 0.
#include "tellexit/tellexit.h"

#include <cstddef>
#include <cstdint>
#include <array>  // std::size; <iterator> would bring in the streams, which DOS has none of

#include "toolkit/console.h"
#include "toolkit/frame.h"
#include "toolkit/launcher.h"
#include "toolkit/number.h"
#include "toolkit/text.h"

namespace tellexit {

namespace {

using toolkit::AsText;
using toolkit::Program;
using toolkit::ToolkitState;

constexpr const char* kFullStop = ".";
constexpr const char* kTailBlank = " ";
constexpr const char* kTailEnd = "\r";
constexpr const char* kResultStart = "Exit code returned by ";
constexpr const char* kResultMiddle = " is ";
constexpr const char* kResultEnd = ", by golly.";
constexpr const char* kLineEnd = "\n\r";
// The lines printed when the tool is run without a command, from tellexit/dos_usage.txt.
const char* const kUsage[] = {
#include "tellexit/dos_usage.inc"
};

// Marks a command name that was cut to fit the result line.
constexpr const char* kCutMark = "...";
constexpr std::size_t kCutMarkLength = 3;

// The fixed pieces of the result line: "Exit code returned by ", " is " and ", by golly.".
constexpr std::size_t kResultFixedLength = 22 + 4 + 11;

// Copies the first `count` characters of `source` behind the text in `destination` and ends
// it with a NUL.
void AppendFirst(const Byte* source, std::size_t count, Byte* destination) {
  while (*destination != 0) ++destination;
  for (std::size_t i = 0; i < count; ++i) destination[i] = source[i];
  destination[count] = 0;
}

// Line by line rather than in a loop: the DOS program comes out smaller so.
void PrintUsage(Program& program) {
  static_assert(std::size(kUsage) == 3, "tellexit/dos_usage.txt holds three lines");
  toolkit::PrintText(program, AsText(kUsage[0]));
  toolkit::PrintText(program, AsText(kLineEnd));
  toolkit::PrintText(program, AsText(kUsage[1]));
  toolkit::PrintText(program, AsText(kLineEnd));
  toolkit::PrintText(program, AsText(kUsage[2]));
  toolkit::PrintText(program, AsText(kLineEnd));
}

// The result line in `scratch`. It needs 38 bytes besides the name and the digits, so a name
// of up to 85 characters always fits. A longer name keeps as many of its first characters as
// fit and ends in "...": the line still names the command that ran, visibly shortened, and
// nothing is written past the 128 bytes of `scratch`.
void BuildResultLine(ToolkitState& state, const Byte* name, const Byte* number) {
  Byte* line = state.scratch.data();
  const std::size_t digits = toolkit::LengthWithin(number, toolkit::kScratchSize);
  const std::size_t room = toolkit::kScratchSize - 1 - kResultFixedLength - digits;
  toolkit::CopyText(AsText(kResultStart), line);
  if (toolkit::LengthWithin(name, room + 1) <= room) {
    toolkit::AppendText(name, line);
  } else {
    AppendFirst(name, room - kCutMarkLength, line);
    toolkit::AppendText(AsText(kCutMark), line);
  }
  toolkit::AppendText(AsText(kResultMiddle), line);
  toolkit::AppendText(number, line);
  toolkit::AppendText(AsText(kResultEnd), line);
}

}  // namespace

Byte* FormatReturnCode(const Program& program, Byte* output) {
  // Widened by a zero high half, so the code reads as unsigned: one to five digits.
  const std::uint32_t code = program.state.returnCode;
  return toolkit::FormatSigned32(static_cast<std::int32_t>(code), output);
}

void MainRoutine(toolkit::Services& dos) {
  Program program(dos);
  TellexitData data;
  ToolkitState& state = program.state;
  toolkit::ParseCommandTail(program);
  toolkit::StartUp(program);

  // An argument lies in the command tail, which ParseCommandTail never lets run past the
  // PSP's 126 characters, so the argument with "." and the NUL always fits `scratch`.
  const Byte* argument = state.args[0];
  toolkit::CopyText(argument, state.scratch.data());
  toolkit::AppendText(AsText(kFullStop), state.scratch.data());
  if (toolkit::SameTextNoCase(state.scratch.data(), AsText(kFullStop))) {
    PrintUsage(program);
    toolkit::EndProgram(program);
    return;
  }

  Byte* tailText = &state.transferArea[1];
  toolkit::CopyText(AsText(kTailBlank), tailText);
  toolkit::AppendText(AsText(kTailEnd), tailText);

  toolkit::CopyText(argument, state.scratch.data());
  toolkit::RunProgram(program, state.scratch.data(), tailText);

  FormatReturnCode(program, data.numberText.data());
  BuildResultLine(state, state.args[0], data.numberText.data());
  toolkit::PrintText(program, state.scratch.data());
  toolkit::PrintText(program, AsText(kLineEnd));
  toolkit::EndProgram(program);
}

}  // namespace tellexit
