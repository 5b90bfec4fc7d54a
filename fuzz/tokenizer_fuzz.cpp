// Portable. The command-tail tokenizer against a plain reading of its rules: the same tokens in
// the same slots, each cut where it lies inside the PSP, nothing written outside the tail, and
// never more than 20 slots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/property.h"
#include "fuzz/recording_services.h"
#include "toolkit/frame.h"
#include "toolkit/toolkit_state.h"

namespace {

using fuzzing::Require;
using toolkit::Byte;

constexpr std::size_t kTailText = toolkit::kCommandTailOffset + 1;
// What the PSP has room for behind 81h, the NUL that the tokenizer writes included.
constexpr std::size_t kRoom = toolkit::kPspSize - kTailText - 1;

bool IsSeparator(char character) {
  return character == ' ' || character == ',' || character == ';' || character == '\t';
}

// Separators part tokens; a token that begins with a quote runs to the same quote or the end.
std::vector<std::string> ExpectedTokens(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t at = 0;
  while (at < text.size()) {
    const char character = text[at];
    if (IsSeparator(character)) {
      ++at;
      continue;
    }
    if (tokens.size() == toolkit::kArgumentSlots) break;
    const bool quoted = character == '"' || character == '\'';
    std::size_t end = at + (quoted ? 1 : 0);
    while (end < text.size() && (quoted ? text[end] != character : !IsSeparator(text[end]))) {
      ++end;
    }
    tokens.push_back(text.substr(at + (quoted ? 1 : 0), end - at - (quoted ? 1 : 0)));
    at = end + 1;
  }
  return tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::RecordingServices dos;
  auto& bytes = dos.psp.bytes;
  bytes.fill(0xA5);
  // The length byte as DOS would pass it, trusted or not, then the text.
  bytes[toolkit::kCommandTailOffset] = data[0];
  for (std::size_t i = 1; i < size && kTailText + i - 1 < bytes.size(); ++i) {
    bytes[kTailText + i - 1] = data[i];
  }
  const auto before = bytes;
  const std::size_t length = data[0] < kRoom ? data[0] : kRoom;
  std::string text(reinterpret_cast<const char*>(bytes.data() + kTailText), length);
  text = text.substr(0, text.find('\0'));

  toolkit::Program program(dos);
  toolkit::ParseCommandTail(program);

  const std::vector<std::string> expected = ExpectedTokens(text);
  const Byte* const tailStart = bytes.data() + kTailText;
  const Byte* const tailEnd = tailStart + length;
  for (std::size_t slot = 0; slot < toolkit::kArgumentSlots; ++slot) {
    const Byte* argument = program.state.args[slot];
    if (slot >= expected.size()) {
      Require(argument == program.state.emptyText.data(), "a slot no token took is empty");
      continue;
    }
    Require(argument >= tailStart && argument <= tailEnd, "a token lies inside the tail");
    std::string token;
    for (const Byte* at = argument; *at != 0; ++at) {
      Require(at < tailEnd, "a token ends inside the tail");
      token.push_back(static_cast<char>(*at));
    }
    Require(token == expected[slot], "the tokens agree with the plain reading");
  }
  // The fields behind the table would take a 21st slot.
  const toolkit::ToolkitState untouched;
  Require(program.state.emptyText == untouched.emptyText &&
              program.state.returnCode == untouched.returnCode &&
              program.state.pathVarName == untouched.pathVarName,
          "nothing is written behind the 20 slots");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const bool inTail = i >= kTailText && i <= kTailText + length;
    Require(inTail || bytes[i] == before[i], "nothing outside the tail is written");
    Require(bytes[i] == before[i] || bytes[i] == 0, "the tail is only cut, never rewritten");
  }
  return 0;
}
