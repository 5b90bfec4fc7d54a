// Portable. The number conversions: every value's text reads back as the value, is the usual
// decimal text and stays inside its twelve bytes; any text reads as the plain rule says, with
// the position one past the character that ended the number.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/property.h"
#include "toolkit/number.h"

namespace {

using fuzzing::Require;
using toolkit::Byte;

// Neither a digit, a minus sign nor NUL, so a byte the formatter overwrites with its own text
// cannot pass for an untouched one.
constexpr Byte kGuard = 0xEE;

// The longest text, "-2147483648", has eleven characters and with its NUL fills the twelve bytes
// exactly; the last four of the sixteen only stand guard.
void CheckRoundTrip(std::int32_t value) {
  Byte buffer[16];
  std::memset(buffer, kGuard, sizeof buffer);
  const Byte* end = toolkit::FormatSigned32(value, buffer);
  Require(end >= buffer && end < buffer + 12 && *end == 0, "the text ends inside twelve bytes");
  for (std::size_t i = 12; i < sizeof buffer; ++i) {
    Require(buffer[i] == kGuard, "nothing is written past twelve bytes");
  }
  const std::string text(reinterpret_cast<const char*>(buffer));
  Require(text == std::to_string(value), "the text is the usual decimal text");
  const Byte* position = buffer;
  Require(toolkit::ParseSigned32(position) == value, "the text reads back as the value");
  Require(position == end + 1, "the reading ends one past the NUL");
  // The lowest value has no positive counterpart in 32 bits, yet it too must come back.
  Require(toolkit::Negate32(toolkit::Negate32(value)) == value, "negating twice gives the value");
}

void CheckParse(const std::string& text) {
  std::size_t at = 0;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  // Unsigned, so that digits beyond 32 bits wrap instead of overflowing: "4294967297" gives 1.
  std::uint32_t value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    value = value * 10U + static_cast<std::uint32_t>(text[at] - '0');
    ++at;
  }
  if (negative) value = 0U - value;
  const Byte* position = reinterpret_cast<const Byte*>(text.c_str());
  const std::int32_t parsed = toolkit::ParseSigned32(position);
  Require(static_cast<std::uint32_t>(parsed) == value, "a text reads as the plain rule says");
  // For "-12x" `at` is 3 and the position 4. When nothing follows the digits, the NUL behind the
  // text counts as the ending character, so even an empty text moves the position by one.
  Require(position == reinterpret_cast<const Byte*>(text.c_str()) + at + 1,
          "the reading ends one past the character that ended the number");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A shorter input skips the round trip but is still read as text below, as are the four bytes
  // used here.
  if (size >= 4) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, data, 4);
    CheckRoundTrip(static_cast<std::int32_t>(bits));
  }
  std::string text(reinterpret_cast<const char*>(data), size);
  CheckParse(text.substr(0, text.find('\0')));
  return 0;
}
