// Portable. The program launcher: runs a program by name and fetches its return code.
//
// Candidates are tried in a fixed order: the name itself, then the name in each directory of
// PATH; a name without an extension is tried with ".com", then with ".exe". When none starts,
// the command interpreter named by COMSPEC is run with "/C", the name and the caller's tail.
#include "toolkit/launcher.h"

#include <cstring>

#include "toolkit/text.h"

namespace toolkit {

namespace {

// A DOS command tail carries at most 126 characters between its length byte and its carriage
// return: 128 bytes in all.
constexpr std::uint16_t kLongestTailText = 126;

constexpr std::array<Byte, 5> kComExtension{'.', 'c', 'o', 'm', 0};
constexpr std::array<Byte, 5> kExeExtension{'.', 'e', 'x', 'e', 0};
constexpr std::size_t kExtensionLength = 4;
constexpr std::size_t kLongestDosName = 12;  // eight characters, a full stop and three more

constexpr std::size_t kFcbNameOffset = 1;
constexpr std::size_t kFcbNameLength = 8;
constexpr std::size_t kFcbExtensionOffset = 9;
constexpr std::size_t kFcbExtensionLength = 3;

Byte UpperAt(const Byte* at) {
  return NextUpper(at);
}

bool IsDriveName(const Byte* name) {
  return name[0] != 0 && name[1] == ':' && name[2] == 0;
}

// The drive number of a letter, A being 0. The letter is not tested: whatever the select-disk
// service makes of another character is the machine's business.
Byte DriveNumber(Byte letter) {
  if (letter >= 0x61) letter = static_cast<Byte>(letter - 0x20);
  return static_cast<Byte>(letter - 0x41);
}

// Counts the tail text, turns its trailing blanks into carriage returns and writes the count
// into the byte in front of it. A text that DOS could not pass unchanged is refused before
// anything is written: one longer than 126 characters once its trailing blanks are left out,
// or one that ends in a NUL where the carriage return belongs. Cutting it down would hand the
// program other arguments than the caller's, so such a program is not started at all.
bool FormCommandTail(ToolkitState& state, Byte* tailText) {
  const std::uint16_t length = TextLength(tailText);
  if (tailText[length] != '\r') return false;
  std::uint16_t count = length;
  while (count != 0 && tailText[count - 1] == ' ') --count;
  if (count > kLongestTailText) return false;
  for (std::uint16_t blank = count; blank < length; ++blank) tailText[blank] = '\r';
  tailText[-1] = static_cast<Byte>(count);
  state.tailStart = tailText - 1;
  return true;
}

// Does the name hold the character?
bool Holds(const Byte* name, Byte character) {
  for (; *name != 0; ++name) {
    if (*name == character) return true;
  }
  return false;
}

// The characters of a program name, however many: the caller's buffer holds it whole.
std::size_t NameLength(const Byte* name) {
  std::size_t length = 0;
  while (name[length] != 0) ++length;
  return length;
}

// Does the name carry a drive or a directory? Only such a name has an 8.3 form to use: a bare
// name is looked for along PATH, where its current directory's alias would name another file.
bool NamesAPlace(const Byte* name) {
  return Holds(name, ':') || Holds(name, '\\') || Holds(name, '/');
}

// Tries the name just as it was given. One that leaves no room for an extension is tried in
// its 8.3 form when the machine has a shorter one (a host's long names); a DOS name stays as
// it is.
bool TryName(Program& program, const Byte* name) {
  Byte* path = program.state.pathBuffer.data();
  const std::size_t length = LengthWithin(name, kPathBufferSize);
  if (length + kExtensionLength >= kPathBufferSize && NamesAPlace(name) &&
      program.dos.ShortenPath(name, NameLength(name), path, kPathBufferSize)) {
    return TryCandidate(program);
  }
  // A name that does not fit pathBuffer with its NUL is not tried: a cut name is another file.
  if (length == kPathBufferSize) return false;
  CopyText(name, path);
  return TryCandidate(program);
}

// The name part of a path begins behind its last backslash, slash or colon.
std::size_t NamePartStart(const Byte* path, std::size_t length) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
  }
  return start;
}

// Only the name part can carry the extension: a full stop in a directory such as C:\V1.0 or
// ..\BIN says nothing about the file.
std::size_t ExtensionStop(const Byte* path, std::size_t length) {
  std::size_t stop = NamePartStart(path, length);
  while (stop < length && path[stop] != '.') ++stop;
  return stop;
}

bool HoldsExtension(const Byte* path, std::size_t length) {
  return ExtensionStop(path, length) < length;
}

// The length of the PATH element at `element`, up to its semicolon or the value's end.
std::size_t ElementLength(FarText element) {
  std::size_t length = 0;
  while (element[length] != 0 && element[length] != ';') ++length;
  return length;
}

// Does a candidate of the element, a backslash where it needs one and the name with its
// extension fit pathBuffer with their NUL?
bool FitsBehind(FarText element, std::size_t elementLength, std::size_t nameRoom) {
  const bool addBackslash = elementLength == 0 || element[elementLength - 1] != '\\';
  return elementLength + (addBackslash ? 1U : 0U) + nameRoom < kPathBufferSize;
}

// Tries the name in each directory of PATH from pathCursor on, until one starts. A directory
// that leaves no room for the name behind it is skipped; when it would leave room for any 8.3
// name, the name is at fault and not the directory, and `nameTooLong` is set for the caller to
// say so once, rather than naming every such directory.
bool WalkPath(Program& program, const Byte* name, bool& nameTooLong) {
  ToolkitState& state = program.state;
  const std::size_t nameLength = LengthWithin(name, kPathBufferSize);
  const std::size_t extensionLength = HoldsExtension(name, nameLength) ? 0 : kExtensionLength;
  const std::size_t nameRoom = nameLength + extensionLength;
  // A name that does not fit a DOS path even alone fits behind no directory: no directory is
  // at fault, and the interpreter step passes the name on (in its 8.3 form) or reports it.
  if (nameRoom >= kPathBufferSize) return false;
  while (*state.pathCursor != 0) {
    const Byte* element = state.pathCursor;
    const std::size_t elementLength = ElementLength(element);
    state.pathCursor = element + elementLength;
    if (*state.pathCursor == ';') ++state.pathCursor;

    // A directory, backslash and name that do not fit pathBuffer with the extension they need
    // and their NUL are skipped whole, and said so: building a cut path could start a program
    // that the walk never named, and a silent skip would pass the interpreter's return code
    // off as the program's.
    if (!FitsBehind(element, elementLength, nameRoom)) {
      if (FitsBehind(element, elementLength, kLongestDosName)) {
        nameTooLong = true;
      } else {
        program.dos.ReportLimit(Limit::kPathDirectory, element, elementLength,
                                state.emptyText.data());
      }
      continue;
    }
    const bool addBackslash = elementLength == 0 || element[elementLength - 1] != '\\';
    Byte* at = state.pathBuffer.data();
    for (std::size_t i = 0; i < elementLength; ++i) *at++ = element[i];
    if (addBackslash) *at++ = '\\';
    CopyText(name, at);
    if (TryCandidate(program)) return true;
  }
  return false;
}

// Does the name hold a blank or a tab, at which the interpreter would end it?
bool HoldsBlank(const Byte* name) {
  return Holds(name, ' ') || Holds(name, '\t');
}

// Builds the command interpreter's tail from the second byte of pathBuffer: "/C", a blank,
// the name, a blank, then the caller's tail text as it was formed, up to and including its NUL.
// A name with a blank goes between double quotes, so that the interpreter reads it as one
// word rather than a shorter name followed by arguments; a DOS name never holds one.
bool BuildShellTail(ToolkitState& state, const Byte* name, const Byte* tailText) {
  // The interpreter drops every double quote of its command line: a name holding one would
  // reach it as another name.
  if (Holds(name, '"')) return false;
  const bool quoted = HoldsBlank(name);
  // The count byte, "/C", two blanks, the quotes and the NUL come on top of the name and the
  // text. A shell tail that would not fit is not built at all: the interpreter would run
  // another command line than the caller's.
  const std::size_t needed = 1 + 2 + 1 + (quoted ? 2U : 0U) + LengthWithin(name, kPathBufferSize) +
                             1 + LengthWithin(tailText, kPathBufferSize) + 1;
  if (needed > kPathBufferSize) return false;
  Byte* at = state.pathBuffer.data() + 1;
  *at++ = '/';
  *at++ = 'C';
  *at++ = ' ';
  if (quoted) *at++ = '"';
  at = CopyText(name, at) - 1;
  if (quoted) *at++ = '"';
  *at++ = ' ';
  CopyText(tailText, at);
  return true;
}

// BuildShellTail with the name in its 8.3 form, when the machine has a shorter one that makes
// the shell tail fit.
bool BuildShortShellTail(Program& program, const Byte* name, const Byte* tailText) {
  ToolkitState& state = program.state;
  const std::size_t tailLength = LengthWithin(tailText, kPathBufferSize);
  // The count byte, "/C" and a blank before the name; a blank, the text and its NUL behind it.
  constexpr std::size_t kInFront = 1 + 2 + 1;
  if (!NamesAPlace(name) || kInFront + 1 + tailLength + 1 >= kPathBufferSize) return false;
  Byte* at = state.pathBuffer.data() + kInFront;
  const std::size_t room = kPathBufferSize - kInFront - 1 - tailLength;
  if (!program.dos.ShortenPath(name, NameLength(name), at, room)) {
    return false;
  }
  if (Holds(at, ' ') || Holds(at, '\t') || Holds(at, '"')) return false;
  state.pathBuffer[1] = '/';
  state.pathBuffer[2] = 'C';
  state.pathBuffer[3] = ' ';
  while (*at != 0) ++at;
  *at++ = ' ';
  CopyText(tailText, at);
  return true;
}

// Copies COMSPEC's value into shellPath up to the first NUL, blank or slash. No when the path
// does not fit shellPath with its NUL: a cut path could name another program, so shellPath is
// left empty and the interpreter is not requested.
bool TakeShellPath(ToolkitState& state, FarText value) {
  std::size_t length = 0;
  while (value[length] != 0 && value[length] != ' ' && value[length] != '/') ++length;
  if (length >= kShellPathSize) {
    state.shellPath[0] = 0;
    return false;
  }
  for (std::size_t i = 0; i < length; ++i) state.shellPath[i] = value[i];
  state.shellPath[length] = 0;
  return true;
}

// Reads one word of the tail into an FCB. No when a carriage return ended the whole fill.
bool FillFcbFromWord(FileControlBlock& fcb, const Byte*& at) {
  Byte character = NextUpper(at);
  while (character == ' ') character = NextUpper(at);
  if (character == '\r') return false;
  if (*at == ':') {
    fcb[0] = static_cast<Byte>(character - 0x40);
    ++at;
    character = NextUpper(at);
  }
  for (std::size_t stored = 0; character != '.'; character = NextUpper(at)) {
    if (character == ' ') return true;
    if (character == '\r') return false;
    if (stored < kFcbNameLength) fcb[kFcbNameOffset + stored++] = character;
  }
  for (std::size_t stored = 0;;) {
    character = NextUpper(at);
    if (character == ' ') return true;
    if (character == '\r') return false;
    if (stored < kFcbExtensionLength) fcb[kFcbExtensionOffset + stored++] = character;
  }
}

// A line on standard error about the program's name: one call for every such report.
[[gnu::noinline]] void ReportName(Program& program, Limit limit, const Byte* name) {
  program.dos.ReportLimit(limit, name, 0, name);
}

// One candidate's request; a refusal for lack of memory is kept for RunProgram to report.
bool RequestCandidate(Program& program, const Byte* path) {
  if (StartRequest(program, path)) return true;
  if (program.dos.LastExecError() == kNotEnoughMemory) program.state.candidateLackedMemory = true;
  return false;
}

}  // namespace

void RunProgram(Program& program, const Byte* name, Byte* tailText) {
  ToolkitState& state = program.state;
  FindEnvValue(program, state.pathVarName.data(), state.pathValue);
  state.pathCursor = state.pathValue;
  state.programName = name;

  if (IsDriveName(name)) {
    program.dos.SelectDisk(DriveNumber(name[0]));
    return;
  }
  // An empty name names no program. Trying it would request files called ".com" and ".exe"
  // and a bare "/C" for the interpreter, none of which the caller asked for, so nothing is
  // started and everything is left as a drive select leaves it.
  if (name[0] == 0) return;
  // A tail that cannot be passed as it stands leaves everything as a drive select does.
  if (!FormCommandTail(state, tailText)) return;
  FillFcbs(program, tailText);

  state.candidateLackedMemory = false;
  bool nameTooLong = false;
  if (!TryName(program, name) && !WalkPath(program, name, nameTooLong)) {
    const bool shellTail =
        BuildShellTail(state, name, tailText) || BuildShortShellTail(program, name, tailText);
    // Why no candidate started is said once, before the interpreter runs: a refusal for memory,
    // which the interpreter would meet again (and some interpreters fail silently then); a
    // name that nothing DOS could be handed names whole, which starts nothing at all; or a
    // name too long for the PATH directories.
    if (state.candidateLackedMemory) {
      ReportName(program, Limit::kMemory, name);
    } else if (!shellTail) {
      ReportName(program, Limit::kProgramName, name);
    } else if (nameTooLong) {
      ReportName(program, Limit::kNameForPath, name);
    }
    if (shellTail && !RunThroughShell(program) && !state.candidateLackedMemory) {
      ReportName(program, Limit::kNotStarted, name);
    }
  }
  state.returnCode = program.dos.GetReturnCode();
}

bool FindEnvValue(const Program& program, const Byte* name, FarText& value) {
  FarText entry = program.state.execBlock.environment;
  if (entry == nullptr) {
    value = program.state.emptyText.data();
    return false;
  }
  for (;;) {
    FarText at = entry;
    const Byte* wanted = name;
    for (;; ++at, ++wanted) {
      // A zero in the environment ends the lookup: the empty entry that closes the block, or
      // an entry without an equals sign that the name begins with; the zero is an empty text.
      if (*at == 0) {
        value = at;
        return false;
      }
      if (UpperAt(at) != UpperAt(wanted)) break;
    }
    if (*at == '=' && *wanted == 0) {
      value = at + 1;
      return true;
    }
    // The rest of a long entry (PATH) is passed over at the library's speed: every program
    // start looks PATH up.
    at += std::strlen(reinterpret_cast<const char*>(at));
    entry = at + 1;
  }
}

void FillFcbs(Program& program, const Byte* tailText) {
  ToolkitState& state = program.state;
  state.fcb1 = BlankFcb();
  state.fcb2 = BlankFcb();
  const Byte* at = tailText;
  if (FillFcbFromWord(state.fcb1, at)) FillFcbFromWord(state.fcb2, at);
}

bool TryCandidate(Program& program) {
  ToolkitState& state = program.state;
  state.execBlock.commandTail = state.tailStart;
  state.execBlock.firstFcb = state.fcb1.data();
  state.execBlock.secondFcb = state.fcb2.data();

  // pathBuffer holds a whole candidate only when its NUL lies inside it; anything else is not
  // requested, since DOS would read on behind the buffer.
  Byte* path = state.pathBuffer.data();
  const std::size_t length = LengthWithin(path, kPathBufferSize);
  if (length == kPathBufferSize) return false;

  const std::size_t stop = ExtensionStop(path, length);
  if (stop < length) {
    // Batch files run only through the command interpreter. The comparison stops at the first
    // character that differs, so it never reads past the path's NUL.
    const Byte* extension = path + stop + 1;
    if (NextUpper(extension) == 'B' && NextUpper(extension) == 'A' && NextUpper(extension) == 'T') {
      return false;
    }
    return RequestCandidate(program, path);
  }

  // The candidate with ".com" or ".exe" must fit pathBuffer with its NUL; one that would not
  // is skipped rather than tried under a cut name. Only the name itself gets here so: the walk
  // along PATH has left out and reported such a directory, and a name this long does not fit
  // the interpreter's tail either, which is reported.
  if (length + kExtensionLength >= kPathBufferSize) return false;
  Byte* extensionStart = path + length;
  CopyText(kComExtension.data(), extensionStart);
  if (RequestCandidate(program, path)) return true;
  CopyText(kExeExtension.data(), extensionStart);
  const bool started = RequestCandidate(program, path);
  *extensionStart = 0;
  return started;
}

bool RunThroughShell(Program& program) {
  ToolkitState& state = program.state;
  Byte* shellTail = state.pathBuffer.data();
  shellTail[0] = static_cast<Byte>(TextLength(shellTail + 1));
  // The FCBs keep what was parsed from the caller's tail; the shell tail is not parsed again.
  state.execBlock.commandTail = shellTail;
  state.execBlock.firstFcb = state.fcb1.data();
  state.execBlock.secondFcb = state.fcb2.data();

  FarText value = nullptr;
  FindEnvValue(program, state.shellVarName.data(), value);
  if (!TakeShellPath(state, value)) return false;
  return StartRequest(program, state.shellPath.data());
}

bool StartRequest(Program& program, const Byte* path) {
  // Under DOS the request may come back with every register changed, the stack position
  // included, so the position is stored here and restored at once afterwards. In a flat build
  // the service is an ordinary call that returns on the same stack with every register the
  // compiler relies on intact: recording the position is all that is left to do, and there is
  // no data segment or stack to set again and nothing to push around the call.
  const Byte marker = 0;
  const auto position = reinterpret_cast<std::uintptr_t>(&marker);
  program.state.savedStack.offset = static_cast<std::uint16_t>(position & 0xFFFFU);
  // Widened first: where a pointer is 16 bits, as on the 8086, the segment part is 0.
  program.state.savedStack.segment =
      static_cast<std::uint16_t>((std::uint64_t{position} >> 16) & 0xFFFFU);
  return program.dos.LoadAndExecute(path, program.state.execBlock);
}

}  // namespace toolkit
