// Portable. The text primitives: NUL-terminated texts of 8-bit characters, no code page.
#include "toolkit/text.h"

namespace toolkit {

Byte* CopyText(const Byte* source, Byte* destination) {
  while ((*destination++ = *source++) != 0) {
  }
  return destination;
}

Byte* AppendText(const Byte* source, Byte* destination) {
  while (*destination != 0) ++destination;
  return CopyText(source, destination);
}

bool SameTextNoCase(const Byte* first, const Byte* second) {
  for (;;) {
    const Byte left = NextUpper(first);
    if (left != NextUpper(second)) return false;
    if (left == 0) return true;
  }
}

std::uint16_t TextLength(const Byte* text) {
  std::uint16_t length = 0;
  while (text[length] != 0 && text[length] != '\r') ++length;
  return length;
}

std::size_t LengthWithin(const Byte* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return length;
}

bool IsDecimalDigit(Byte character) {
  return character >= '0' && character <= '9';
}

}  // namespace toolkit
