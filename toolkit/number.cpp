// Portable. Signed 32-bit integers to and from decimal text, without multiplication or
// division: digits are peeled off by repeated subtraction, and ten times a value is built from
// shifts and additions, as an 8086 without a fast multiplier would do it.
#include "toolkit/number.h"

#include <array>

#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr std::uint32_t kTopBit = 0x80000000u;

// The powers of ten that FormatSigned32 walks, largest first; the last one, 1, is applied on
// its own so that the units digit is always written.
constexpr std::array<std::uint32_t, 10> kPowersOfTen{
    0x3B9ACA00u, 0x05F5E100u, 0x00989680u, 0x000F4240u, 0x000186A0u,
    0x00002710u, 0x000003E8u, 0x00000064u, 0x0000000Au, 0x00000001u,
};

// Ten times the value, modulo 2^32: four times the value plus the value, doubled.
std::uint32_t TimesTen(std::uint32_t value) {
  return ((value << 2) + value) << 1;
}

}  // namespace

Byte* FormatSigned32(std::int32_t value, Byte* output) {
  if ((static_cast<std::uint32_t>(value) & kTopBit) != 0) {
    *output = '-';
    ++output;
    value = Negate32(value);
  }
  // The smallest value stays negative after Negate32; read unsigned it is 2,147,483,648.
  std::uint32_t magnitude = static_cast<std::uint32_t>(value);
  std::uint8_t count = 0;
  for (std::size_t position = 0; position + 1 < kPowersOfTen.size(); ++position) {
    magnitude = EmitDigit(magnitude, kPowersOfTen[position], output, count);
  }
  ++count;
  EmitDigit(magnitude, kPowersOfTen.back(), output, count);
  *output = 0;
  return output;
}

std::uint32_t EmitDigit(std::uint32_t magnitude, std::uint32_t power, Byte*& output,
                        std::uint8_t& count) {
  Byte digit = '0' - 1;
  bool borrowed = false;
  while (!borrowed) {
    ++digit;
    borrowed = magnitude < power;
    magnitude -= power;
  }
  magnitude += power;
  if (digit == '0' && count == 0) return magnitude;
  *output = digit;
  ++output;
  ++count;
  return magnitude;
}

std::int32_t ParseSigned32(const Byte*& position) {
  std::uint32_t accumulator = 0;
  bool negative = false;
  if (*position == '-') {
    negative = true;
    ++position;
  } else if (*position == '+') {
    ++position;
  }
  for (;;) {
    const Byte character = *position;
    ++position;
    if (!IsDecimalDigit(character)) break;
    accumulator = TimesTen(accumulator) + static_cast<std::uint32_t>(character - '0');
  }
  const auto value = static_cast<std::int32_t>(accumulator);
  return negative ? Negate32(value) : value;
}

std::int32_t Negate32(std::int32_t value) {
  return static_cast<std::int32_t>(~static_cast<std::uint32_t>(value) + 1u);
}

}  // namespace toolkit
