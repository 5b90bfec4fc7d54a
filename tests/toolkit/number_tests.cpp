// Portable. Decimal text to and from signed 32-bit integers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "support/dos_text.h"
#include "toolkit/number.h"

namespace {

using test_support::AsText;
using test_support::FromText;
using toolkit::Byte;

// A text buffer with a guard pattern behind the twelve bytes the formatter may use.
struct FormatBuffer {
  std::array<Byte, 16> bytes{};
  FormatBuffer() { bytes.fill(0xEE); }
  std::string Text() const { return FromText(bytes.data()); }
};

TEST(FormatSigned32, WritesEdgeValuesAndReturnsThePositionOfTheNul) {
  struct Case {
    std::int32_t value;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {9, "9"},
      {10, "10"},
      {1005, "1005"},
      {100000, "100000"},
      {65535, "65535"},
      {1000000000, "1000000000"},
      {2147483647, "2147483647"},
      {-1, "-1"},
      {-1000000007, "-1000000007"},
      {INT32_MIN, "-2147483648"},
  };
  for (const Case& c : cases) {
    FormatBuffer buffer;
    Byte* end = toolkit::FormatSigned32(c.value, buffer.bytes.data());
    const std::string expected = c.text;
    EXPECT_EQ(buffer.Text(), expected) << c.value;
    EXPECT_EQ(end - buffer.bytes.data(), static_cast<std::ptrdiff_t>(expected.size())) << c.value;
    EXPECT_EQ(*end, 0) << c.value;
    // Nothing behind the NUL is touched; the longest text takes exactly twelve bytes.
    EXPECT_EQ(buffer.bytes[12], 0xEE) << c.value;
  }
}

TEST(FormatSigned32, WritesAtTheGivenPosition) {
  std::array<Byte, 16> buffer{'x', 'y', 0};
  Byte* end = toolkit::FormatSigned32(-42, &buffer[2]);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data())), "xy-42");
  EXPECT_EQ(end, &buffer[5]);
}

TEST(EmitDigit, SuppressesOnlyLeadingZeros) {
  std::array<Byte, 4> buffer{};
  Byte* output = buffer.data();
  std::uint8_t count = 0;

  // A leading zero: nothing written, nothing advanced, the magnitude unchanged.
  EXPECT_EQ(toolkit::EmitDigit(42, 100, output, count), 42u);
  EXPECT_EQ(output, buffer.data());
  EXPECT_EQ(count, 0);

  EXPECT_EQ(toolkit::EmitDigit(42, 10, output, count), 2u);
  EXPECT_EQ(buffer[0], '4');
  EXPECT_EQ(output, &buffer[1]);
  EXPECT_EQ(count, 1);

  // Once a digit is written, a zero is written too.
  EXPECT_EQ(toolkit::EmitDigit(2, 10, output, count), 2u);
  EXPECT_EQ(buffer[1], '0');
  EXPECT_EQ(output, &buffer[2]);
  EXPECT_EQ(count, 2);
}

TEST(EmitDigit, TakesAsManyPowersAsFitEvenAtTheTopOfTheUnsignedRange) {
  std::array<Byte, 2> buffer{};
  Byte* output = buffer.data();
  std::uint8_t count = 0;
  // 2,147,483,648 is the magnitude of the smallest value; 1,000,000,000 fits twice.
  EXPECT_EQ(toolkit::EmitDigit(0x80000000u, 1000000000u, output, count), 147483648u);
  EXPECT_EQ(buffer[0], '2');
  output = buffer.data();
  EXPECT_EQ(toolkit::EmitDigit(999999999u, 1000000000u, output, count), 999999999u);
  EXPECT_EQ(buffer[0], '0');
}

struct ParseCase {
  const char* text;
  std::int32_t value;
  std::ptrdiff_t end;  // returned position, counted from the start of the text
};

TEST(ParseSigned32, ReadsSignAndDigitsAndEndsOnePastTheStoppingCharacter) {
  const ParseCase cases[] = {
      {"123", 123, 4},   // one past the NUL
      {"-45,", -45, 4},  // one past the comma
      {"+7", 7, 3},
      {"007", 7, 4},
      {"12x9", 12, 3},
      {"", 0, 1},
      {"-", 0, 2},
      {"+", 0, 2},
      {" 5", 0, 1},  // no blank is skipped
      {"--5", 0, 2},
      {"+-5", 0, 2},
      {"4294967295", -1, 11},  // wraps modulo 2^32
      {"4294967296", 0, 11},
      {"2147483648", INT32_MIN, 11},
      {"-2147483648", INT32_MIN, 12},
      {"-0", 0, 3},
  };
  for (const ParseCase& c : cases) {
    const Byte* start = AsText(c.text);
    const Byte* position = start;
    EXPECT_EQ(toolkit::ParseSigned32(position), c.value) << '"' << c.text << '"';
    EXPECT_EQ(position - start, c.end) << '"' << c.text << '"';
  }
}

TEST(ParseSigned32, RoundTripsWhatFormatSigned32Writes) {
  const std::int32_t values[] = {
      0, 1, -1, 9, 10, 99, 100, 1005, 65536, -65536, 123456789, 2147483647, -2147483647, INT32_MIN};
  for (std::int32_t value : values) {
    std::array<Byte, 12> buffer{};
    toolkit::FormatSigned32(value, buffer.data());
    const Byte* position = buffer.data();
    EXPECT_EQ(toolkit::ParseSigned32(position), value);
  }
}

TEST(Negate32, NegatesModuloTwoToThe32) {
  EXPECT_EQ(toolkit::Negate32(1), -1);
  EXPECT_EQ(toolkit::Negate32(-1), 1);
  // The carry crosses from the low 16 bits into the high 16 bits.
  EXPECT_EQ(toolkit::Negate32(65536), -65536);
  EXPECT_EQ(toolkit::Negate32(-65536), 65536);
  EXPECT_EQ(toolkit::Negate32(0), 0);
  EXPECT_EQ(toolkit::Negate32(INT32_MIN), INT32_MIN);
  EXPECT_EQ(toolkit::Negate32(INT32_MAX), INT32_MIN + 1);
}

}  // namespace
