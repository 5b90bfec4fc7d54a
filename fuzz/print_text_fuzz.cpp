// Portable. PrintText in both output modes against a plain reading of the mark-up: the same
// characters, screen clears and cursor moves in the same order, and no escape parameter kept
// beyond the two slots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/property.h"
#include "fuzz/recording_services.h"
#include "toolkit/console.h"

namespace {

using fuzzing::Call;
using fuzzing::Require;
using toolkit::Byte;

constexpr Byte kEscape = 0x1B;

bool IsDigit(Byte character) {
  return character >= '0' && character <= '9';
}

// The digits at `at` as a 16-bit number that wraps; `at` ends behind them.
std::uint16_t Number(const std::string& text, std::size_t& at) {
  unsigned value = 0;
  // At the end of the text this index reads the string's closing NUL, which is no digit and stops
  // the loop.
  while (IsDigit(static_cast<Byte>(text[at]))) {
    value = (value * 10 + static_cast<unsigned>(text[at] - '0')) & 0xFFFFU;
    ++at;
  }
  return static_cast<std::uint16_t>(value);
}

// Reads NUL past the end, so looking ahead needs no length checks; the text itself holds no NUL,
// as it was cut at the first.
Byte At(const std::string& text, std::size_t at) {
  return at < text.size() ? static_cast<Byte>(text[at]) : 0;
}

// The sequence from its `[` at `at`; gives where ordinary text goes on.
std::size_t Sequence(const std::string& text, std::size_t at, std::vector<Call>& calls) {
  // A parameter left out counts as 1, so a bare `[H` moves to row 0, column 0.
  std::uint16_t parameters[2] = {1, 1};
  std::size_t taken = 0;
  do {
    // Steps over the `[` the first time and over a `;` after that. In `[5;H` the second round
    // finds no digit and leaves the loop at the H, with parameters 5 and 1.
    ++at;
    if (!IsDigit(At(text, at))) break;
    const std::uint16_t value = Number(text, at);
    // Further numbers are read past but dropped: `[1;2;3H` moves as `[1;2H` does.
    if (taken < 2) parameters[taken++] = value;
  } while (At(text, at) == ';');
  if (At(text, at) == 'J' && parameters[0] == 2) {
    calls.push_back({'G', {}});
    calls.push_back({'V', {fuzzing::RecordingServices::kVideoMode}});
    return at + 1;
  }
  if (At(text, at) == 'H') {
    // Only the low byte counts, and 1 is taken off with wrapping: `[0;300H` gives row 255 and
    // column 43.
    calls.push_back({'C',
                     {0, static_cast<Byte>((parameters[0] & 0xFF) - 1),
                      static_cast<Byte>((parameters[1] & 0xFF) - 1)}});
    return at + 1;
  }
  // The parameters are swallowed but the character behind them stays ordinary text, so `[7m`
  // writes an m and `[3J` a J.
  return at;
}

std::vector<Call> ExpectedCalls(const std::string& text, bool bios) {
  std::vector<Call> calls;
  const char write = bios ? 'T' : 'D';
  std::size_t at = 0;
  while (at < text.size()) {
    const Byte character = At(text, at);
    // Two backslashes count as a code only with a digit behind them; otherwise each is written as
    // it stands.
    const bool coded = character == '\\' && At(text, at + 1) == '\\' && IsDigit(At(text, at + 2));
    if (bios && character == kEscape && At(text, at + 1) == '[') {
      at = Sequence(text, at + 1, calls);
    } else if (bios && character == '\\' && At(text, at + 1) == '#' && At(text, at + 2) == '[') {
      at = Sequence(text, at + 2, calls);
    } else if (!bios && character == '\\' && At(text, at + 1) == '#') {
      // In this mode the sequence is not interpreted: what follows the escape byte is read on as
      // ordinary text.
      calls.push_back({write, {kEscape}});
      at += 2;
    } else if (coded) {
      at += 2;
      // The number wraps to a byte, so 321 writes the same character as 65.
      calls.push_back({write, {static_cast<Byte>(Number(text, at) & 0xFF)}});
    } else {
      calls.push_back({write, {character}});
      ++at;
    }
  }
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first byte picks the mode, and without it `size - 1` would wrap.
  if (size == 0) return 0;
  const bool bios = (data[0] & 1) != 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  text = text.substr(0, text.find('\0'));

  fuzzing::RecordingServices dos;
  toolkit::Program program(dos);
  if (bios) {
    toolkit::SetBiosOutput(program);
  } else {
    toolkit::SetDosOutput(program);
  }
  toolkit::PrintText(program, reinterpret_cast<const Byte*>(text.c_str()));

  const std::vector<Call> expected = ExpectedCalls(text, bios);
  Require(dos.calls == expected, "the output agrees with the plain reading",
          "made:\n" + fuzzing::Describe(dos.calls) + "expected:\n" + fuzzing::Describe(expected));
  // Checked separately because the recorded calls would not show a third parameter being stored.
  Require(program.state.escapeParamNext <= program.state.escapeParams.size(),
          "no escape parameter is kept beyond the two slots");
  return 0;
}
