// Portable. The text primitives: NUL-terminated texts of 8-bit characters, no code page.
#include "toolkit/text.h"

namespace toolkit {

bool SameTextNoCase(const Byte* first, const Byte* second) {
  for (;;) {
    const Byte left = NextUpper(first);
    if (left != NextUpper(second)) return false;
    if (left == 0) return true;
  }
}

bool IsDecimalDigit(Byte character) {
  return character >= '0' && character <= '9';
}

}  // namespace toolkit
