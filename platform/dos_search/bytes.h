// Simulated PC and POSIX. The small byte rules that DOS's records share: little-endian words and
// the capitals of names.
#pragma once

#include <cstdint>

#include "toolkit/services.h"

namespace dos {

using toolkit::Byte;

inline void PutWord(Byte* at, std::uint16_t word) {
  at[0] = static_cast<Byte>(word & 0xFF);
  at[1] = static_cast<Byte>(word >> 8);
}

inline std::uint16_t GetWord(const Byte* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// DOS capitals only a to z; every other character, those from 80h up included, stays.
inline char Capital(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 0x20) : character;
}

}  // namespace dos
