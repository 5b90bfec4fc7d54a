// POSIX only. The control characters that a host name or a typed name may hold.
#include "platform/posix/control_characters.h"

#include <algorithm>

namespace posix {

namespace {

// char may be signed, and a byte such as C2h would then compare as negative.
unsigned char ByteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the valid UTF-8 sequence that begins at `at` (no overlong form, no surrogate,
// nothing past U+10FFFF), 0 when none begins there; its code point in `codePoint`.
std::size_t Utf8SequenceAt(std::string_view text, std::size_t at, unsigned& codePoint) {
  const unsigned char lead = ByteAt(text, at);
  std::size_t length = 0;
  unsigned smallest = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, smallest = 0x80, codePoint = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, smallest = 0x800, codePoint = lead & 0x0FU;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, smallest = 0x10000, codePoint = lead & 0x07U;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = ByteAt(text, at + i);
    if ((next & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (next & 0x3FU);
  }
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  // E0 80 80 decodes to 0, below 800h, so it is overlong; ED A0 80 gives D800h, a surrogate; F4 90
  // 80 80 gives 110000h, past the last code point.
  return codePoint < smallest || surrogate || codePoint > 0x10FFFF ? 0 : length;
}

}  // namespace

// `at` must be below text.size(). The length given is at least 1, so callers that step by it reach
// the end.
TextCharacter CharacterAt(std::string_view text, std::size_t at) {
  const unsigned char byte = ByteAt(text, at);
  if (byte < 0x80) return {1, byte < 0x20 || byte == 0x7F};
  unsigned codePoint = 0;
  if (const std::size_t length = Utf8SequenceAt(text, at, codePoint); length != 0) {
    // Valid sequences here start at U+0080, so one comparison picks out C1: C2 9F is a control, C2
    // A0 is not.
    return {length, codePoint <= 0x9F};
  }
  return {1, byte <= 0x9F};
}

bool HoldsControl(std::string_view text) {
  // Most names are printable ASCII throughout, which needs no decoding.
  const bool plain = std::all_of(text.begin(), text.end(), [](char character) {
    // Bytes 80h and above fail whether char is signed (negative) or not (above 7Eh), and so take
    // the decoding below.
    return character >= 0x20 && character < 0x7F;
  });
  if (plain) return false;
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = CharacterAt(text, at);
    if (character.control) return true;
    at += character.length;
  }
  return false;
}

std::size_t WriteVisibleText(std::string_view text, char* out, std::size_t room) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::size_t written = 0;
  for (std::size_t at = 0; at < text.size();) {
    const TextCharacter character = CharacterAt(text, at);
    // Each byte of a control grows to four: C2 85 needs 8 bytes and becomes \xC2\x85.
    const std::size_t needed = character.control ? 4 * character.length : character.length;
    // written never passes room, so the subtraction cannot wrap. Stopping before the character
    // keeps UTF-8 sequences whole as well as escapes.
    if (needed > room - written) break;
    for (std::size_t i = at; i < at + character.length; ++i) {
      if (!character.control) {
        out[written++] = text[i];
        continue;
      }
      const unsigned char byte = ByteAt(text, i);
      out[written++] = '\\';
      out[written++] = 'x';
      out[written++] = kDigits[byte >> 4];
      out[written++] = kDigits[byte & 0x0F];
    }
    at += character.length;
  }
  return written;
}

std::string VisibleText(std::string_view text) {
  // Four bytes for each byte is the most that can be needed, so nothing is cut; resize then drops
  // the unused end.
  std::string shown(4 * text.size(), '\0');
  shown.resize(WriteVisibleText(text, shown.data(), shown.size()));
  return shown;
}

}  // namespace posix
