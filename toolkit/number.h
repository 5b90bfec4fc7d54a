// Portable. Signed 32-bit integers to and from decimal text, without multiplication or
// division.
#pragma once

#include <cstdint>

#include "toolkit/services.h"

namespace toolkit {

// Writes the decimal text of `value` at `output` (room for twelve bytes) and gives the
// position of the NUL that ends it.
Byte* FormatSigned32(std::int32_t value, Byte* output);

// One decimal position: takes as many `power`s from `magnitude` as fit and writes that digit,
// unless it is a leading zero. `output` and `count` advance when a digit is written.
std::uint32_t EmitDigit(std::uint32_t magnitude, std::uint32_t power, Byte*& output,
                        std::uint8_t& count);

// Reads an optional sign and decimal digits, wrapping modulo 2^32; `position` ends one past
// the character that ended the number.
std::int32_t ParseSigned32(const Byte*& position);

// Two's-complement negation modulo 2^32.
std::int32_t Negate32(std::int32_t value);

}  // namespace toolkit
