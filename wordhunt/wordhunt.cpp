// Portable. WORDHUNT: runs `find` with the quoted word on every file a specification matches.
//
// Usage: WORDHUNT word [filler] [filespec]. The word is argument 1, the filler argument 2 is
// never read, and argument 3 is the file specification ("*.*" when it is missing). For each
// matching file `find` runs once with the tail: a blank, the word between double quotes, a
// blank and the file's path (itself between double quotes when it holds a blank or a quote,
// so that `find` reads it as one file). The search state lives across every run because it is saved
// before the tail is built over transferArea and restored afterwards.
#include "wordhunt/wordhunt.h"

#include <algorithm>
#include <cstddef>

#include "find/find_tail.h"
#include "toolkit/console.h"
#include "toolkit/enumeration.h"
#include "toolkit/frame.h"
#include "toolkit/launcher.h"
#include "toolkit/text.h"

namespace wordhunt {

namespace {

using toolkit::AsText;
using toolkit::Program;

const char* const kFindName = "find";
// The return code of a `find` that ended normally with 2: a file not searched, output not written.
constexpr std::uint16_t kFindTrouble = 2;
const char* const kDefaultSpecification = "*.*";
const char* const kBlank = " ";
const char* const kDoubleQuote = "\"";
const char* const kCarriageReturn = "\r";
const char* const kLineEnd = "\n\r";
// The lines printed when the tool is run without a word, from wordhunt/dos_usage.txt.
const char* const kUsage[] = {
#include "wordhunt/dos_usage.inc"
};

// The tail text from byte 1 of transferArea: three blanks, two quotes, a carriage return and
// the NUL around the word and the path.
constexpr std::size_t kTailFrame = 7;
constexpr std::size_t kTailRoom = toolkit::kTransferAreaSize - 1;

// Copies a text with its NUL into a buffer of `size` bytes, or reports no and writes nothing
// when it would not fit: a shortened path would name a different file.
bool CopyIfFits(const Byte* text, Byte* buffer, std::size_t size) {
  const std::size_t length = toolkit::LengthWithin(text, size);
  if (length == size) return false;
  std::copy_n(text, length + 1, buffer);
  return true;
}

void PrintUsage(Program& program) {
  for (const char* line : kUsage) {
    toolkit::PrintText(program, AsText(line));
    toolkit::PrintText(program, AsText(kLineEnd));
  }
}

// The file's path into currentFile, then one run of `find` on it. A match always fits, since
// pathBuffer holds no more than currentFile; only a specification handed on as typed can be
// longer. Such a path is skipped, and reported: nothing runs for it, as `find` must never be
// given a shortened path that names a different file. One copy for both callers, which keeps
// the DOS program smaller.
[[gnu::noinline]] void SearchPath(Program& program, WordhuntData& data, const Byte* path) {
  if (!CopyIfFits(path, data.currentFile.data(), data.currentFile.size())) {
    program.dos.ReportLimit(toolkit::Limit::kPathLength, path, 0, path);
    return;
  }
  SearchFile(program, data);
}

}  // namespace

void SaveSearchState(Program& program, WordhuntData& data) {
  toolkit::ToolkitState& state = program.state;
  data.savedTransferArea = state.transferArea;
  data.savedPathBuffer = state.pathBuffer;
  data.savedNameStart = state.nameStart;
}

void RestoreSearchState(Program& program, WordhuntData& data) {
  toolkit::ToolkitState& state = program.state;
  state.transferArea = data.savedTransferArea;
  state.pathBuffer = data.savedPathBuffer;
  state.nameStart = data.savedNameStart;
  program.dos.SetTransferAddress(state.transferArea.data());
}

void SearchFile(Program& program, WordhuntData& data) {
  toolkit::ToolkitState& state = program.state;
  const Byte* word = state.args[0];
  const Byte* file = data.currentFile.data();
  // A word and path that the tail cannot carry are skipped, and reported: `find` runs only
  // with the whole word and the whole path, never with a shortened one. The path counts with
  // the quotes that FIND needs to read it as one file name.
  const std::size_t wordLength = toolkit::LengthWithin(word, kTailRoom);
  if (wordLength + toolkit::FindFileNameLength(file) + kTailFrame > kTailRoom) {
    program.dos.ReportLimit(toolkit::Limit::kCommandTail, file, 0, file);
    return;
  }
  SaveSearchState(program, data);
  Byte* tailText = state.transferArea.data() + 1;
  toolkit::CopyText(AsText(kDoubleQuote), state.scratch.data());
  toolkit::AppendText(word, state.scratch.data());
  toolkit::AppendText(AsText(kDoubleQuote), state.scratch.data());
  // Each piece goes at the NUL that the one before it left, so the tail is not read again.
  toolkit::CopyText(AsText(kBlank), tailText);
  Byte* at = toolkit::AppendText(state.scratch.data(), tailText) - 1;
  at = toolkit::CopyText(AsText(kBlank), at) - 1;
  at = toolkit::WriteFindFileName(file, at);
  at = toolkit::CopyText(AsText(kBlank), at) - 1;
  toolkit::CopyText(AsText(kCarriageReturn), at);
  toolkit::RunProgram(program, AsText(kFindName), tailText);
  data.findFailed = data.findFailed || state.returnCode == kFindTrouble;
  RestoreSearchState(program, data);
}

void MainRoutine(toolkit::Services& dos) {
  Program program(dos);
  WordhuntData data;
  toolkit::ToolkitState& state = program.state;
  toolkit::ParseCommandTail(program);
  toolkit::StartUp(program);
  if (state.args[0][0] == 0) {
    PrintUsage(program);
    toolkit::EndProgram(program);
    return;
  }
  const Byte* specification = AsText(kDefaultSpecification);
  if (state.args[2][0] != 0) {
    // An argument lies in the command tail, which ParseCommandTail never lets run past the
    // PSP's 126 characters, so it always fits the 128 bytes of scratch.
    toolkit::CopyText(state.args[2], state.scratch.data());
    specification = state.scratch.data();
  }
  const bool found = toolkit::FirstMatch(program, specification);
  SearchPath(program, data, found ? state.pathBuffer.data() : specification);
  while (toolkit::NextMatch(program)) SearchPath(program, data, state.pathBuffer.data());
  toolkit::EndProgram(program, data.findFailed ? Byte{kFindTrouble} : Byte{0});
}

}  // namespace wordhunt
