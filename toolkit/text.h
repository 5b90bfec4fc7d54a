// Portable. The text primitives: NUL-terminated texts of 8-bit characters, no code page.
//
// Case folding turns a to z into A to Z and nothing else. CopyText and AppendText do not know
// the size of their destination: every caller checks the room first (see each caller).
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/services.h"

namespace toolkit {

// A constant text of the program's own, as the text primitives take it.
inline const Byte* AsText(const char* text) {
  return reinterpret_cast<const Byte*>(text);
}

// The primitives that the tools call at every character or every file: a build for size keeps one
// copy of each for its many callers, as inlined at each they make the DOS programs larger; any
// other build inlines them, since WORDHUNT calls them dozens of times per file.
#if defined(__OPTIMIZE_SIZE__)
#define TOOLKIT_TEXT_PRIMITIVE [[gnu::noinline]] inline
#else
#define TOOLKIT_TEXT_PRIMITIVE inline
#endif

// Copies the source with its NUL; gives the destination position just past the copied NUL.
TOOLKIT_TEXT_PRIMITIVE Byte* CopyText(const Byte* source, Byte* destination) {
  while ((*destination++ = *source++) != 0) {
  }
  return destination;
}

// Copies the source, NUL included, over the NUL that ends the destination text; gives the
// position just past the copied NUL.
TOOLKIT_TEXT_PRIMITIVE Byte* AppendText(const Byte* source, Byte* destination) {
  while (*destination != 0) ++destination;
  return CopyText(source, destination);
}

// Are the two texts equal under case folding?
bool SameTextNoCase(const Byte* first, const Byte* second);

// The character at the position, folded to upper case; the position advances by one. It does
// not stop at a NUL. Only a to z are folded; every other code, those from 80h up included,
// stays as it is.
TOOLKIT_TEXT_PRIMITIVE Byte NextUpper(const Byte*& position) {
  const Byte character = *position++;
  if (character >= 'a' && character <= 'z') return static_cast<Byte>(character - 0x20);
  return character;
}

// Characters before the first NUL or carriage return.
TOOLKIT_TEXT_PRIMITIVE std::uint16_t TextLength(const Byte* text) {
  std::uint16_t length = 0;
  while (text[length] != 0 && text[length] != '\r') ++length;
  return length;
}

// Characters before the first NUL, counting no further than `limit`: `limit` when no NUL stands
// among the first `limit` bytes. Tells whether a text fits a buffer without reading on through a
// longer one.
TOOLKIT_TEXT_PRIMITIVE std::size_t LengthWithin(const Byte* text, std::size_t limit) {
  std::size_t length = 0;
  while (length < limit && text[length] != 0) ++length;
  return length;
}

#undef TOOLKIT_TEXT_PRIMITIVE

// Is the character one of the digits 0 to 9?
bool IsDecimalDigit(Byte character);

}  // namespace toolkit
