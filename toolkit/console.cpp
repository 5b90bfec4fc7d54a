// Portable. Console output with its mark-up, in the BIOS or the DOS output mode.
//
// Mark-up: a backslash and # stand for ESC; two backslashes and decimal digits stand for the
// character of that code. In the BIOS output mode ESC [ (or the backslash-# form of it) opens
// a sequence that clears the screen (2J) or places the cursor (row;column H); the DOS output
// mode passes such sequences on to standard output as characters.
#include "toolkit/console.h"

#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr Byte kEscape = 0x1B;
constexpr Byte kBiosOutputMode = 1;
constexpr Byte kDosOutputMode = 2;

// Two backslashes and a digit: does the text at `at` begin so? `at` stands on the first one.
bool StartsCodedCharacter(const Byte* at) {
  return at[1] == '\\' && IsDecimalDigit(at[2]);
}

// Reads the digits behind the two backslashes at `at`; the character to write is the low 8
// bits of their value. `at` ends on the first character after the digits.
Byte ReadCodedCharacter(const Byte*& at) {
  at += 2;
  return static_cast<Byte>(ParseDecimal(at) & 0xFF);
}

// Only two parameter slots exist. A third and further parameter is read (its digits are
// consumed, so the sequence can still end in J or H) and then ignored: the first two keep what
// they had, as a terminal ignores the parameters a command does not use.
void StoreEscapeParameter(ToolkitState& state, std::uint16_t value) {
  if (state.escapeParamNext >= state.escapeParams.size()) return;
  state.escapeParams[state.escapeParamNext] = value;
  ++state.escapeParamNext;
}

// Reads an escape sequence from its `[` and carries it out. Gives the position at which
// ordinary processing goes on: after the J or H, or, when the sequence ends without effect,
// at the character that ended it, which is then ordinary text.
const Byte* ReadEscapeSequence(Program& program, const Byte* at) {
  ToolkitState& state = program.state;
  state.escapeParams = {1, 1};
  state.escapeParamNext = 0;
  do {
    ++at;  // past the `[`, or a `;` behind a number
    if (!IsDecimalDigit(*at)) break;
    StoreEscapeParameter(state, ParseDecimal(at));
  } while (*at == ';');

  if (*at == 'J' && state.escapeParams[0] == 2) {
    program.dos.SetVideoMode(program.dos.GetVideoMode());
    return at + 1;
  }
  if (*at == 'H') {
    const auto row = static_cast<Byte>((state.escapeParams[0] & 0xFF) - 1);
    const auto column = static_cast<Byte>((state.escapeParams[1] & 0xFF) - 1);
    program.dos.SetCursorPosition(0, row, column);
    return at + 1;
  }
  return at;
}

// One character through the output mode's service.
void Put(Program& program, bool bios, Byte character) {
  if (bios) {
    program.dos.TeletypeOutput(character);
  } else {
    program.dos.DisplayOutput(character);
  }
}

}  // namespace

// Both output modes read the coded characters alike; only the BIOS mode carries out escape
// sequences, and only the DOS mode turns a backslash and # on its own into ESC.
void PrintText(Program& program, const Byte* text) {
  const bool bios = program.state.outputMode == kBiosOutputMode;
  const Byte* at = text;
  while (*at != 0) {
    if (bios && *at == kEscape && at[1] == '[') {
      at = ReadEscapeSequence(program, at + 1);
    } else if (bios && *at == '\\' && at[1] == '#' && at[2] == '[') {
      at = ReadEscapeSequence(program, at + 2);
    } else if (!bios && *at == '\\' && at[1] == '#') {
      Put(program, bios, kEscape);
      at += 2;
    } else if (*at == '\\' && StartsCodedCharacter(at)) {
      Put(program, bios, ReadCodedCharacter(at));
    } else {
      Put(program, bios, *at);
      ++at;
    }
  }
}

void PrintPlainText(Program& program, const Byte* text) {
  const bool bios = program.state.outputMode == kBiosOutputMode;
  for (const Byte* at = text; *at != 0; ++at) Put(program, bios, *at);
}

std::uint16_t ParseDecimal(const Byte*& position) {
  std::uint16_t value = 0;
  while (IsDecimalDigit(*position)) {
    // Ten times the value so far, plus the digit, wrapping modulo 65,536.
    value = static_cast<std::uint16_t>((value << 3) + (value << 1) + (*position - '0'));
    ++position;
  }
  return value;
}

void SetBiosOutput(Program& program) {
  program.state.outputMode = kBiosOutputMode;
}

void SetDosOutput(Program& program) {
  program.state.outputMode = kDosOutputMode;
}

void SaveOutputMode(Program& program) {
  program.state.savedOutputMode = program.state.outputMode;
}

void RestoreOutputMode(Program& program) {
  program.state.outputMode = program.state.savedOutputMode;
}

}  // namespace toolkit
