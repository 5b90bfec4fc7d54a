// Portable. The text primitives: copying, appending, comparing without case, measuring.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "support/dos_text.h"
#include "toolkit/text.h"

namespace {

using test_support::AsText;
using test_support::FromText;
using toolkit::Byte;

// A destination buffer filled with a guard pattern, so a byte written too far shows.
struct Buffer {
  std::array<Byte, 32> bytes{};
  Buffer() { bytes.fill(0xEE); }
  // The delegated constructor lays the guard first, then the loop runs through i == size() so that
  // the NUL is copied too. Nothing checks the index, so a text may have at most 31 characters.
  explicit Buffer(const std::string& text) : Buffer() {
    for (std::size_t i = 0; i <= text.size(); ++i) bytes[i] = static_cast<Byte>(text.c_str()[i]);
  }
  std::string Text() const { return FromText(bytes.data()); }
};

TEST(SameTextNoCase, FoldsOnlyAToZAndComparesTheNul) {
  struct Case {
    std::string first;
    std::string second;
    bool same;
  };
  // The unequal lengths stand in both orders, so a comparison that stops at the end of either text
  // fails. 5Bh/7Bh and 40h/60h differ only in bit 20h, as a capital and its small letter do;
  // folding by clearing that bit without a range check would make them equal.
  const Case cases[] = {
      {"abc", "ABC", true},
      {"AbC", "aBc", true},
      {"abc", "abcd", false},
      {"abcd", "abc", false},
      {"", "", true},
      {"", "a", false},
      {"\x5B", "\x7B", false},  // [ and {: only a to z are folded
      {"\x40", "\x60", false},  // @ and `: just outside the letters
      {"\xE0", "\xC0", false},  // 80h and up compare exactly
      {"\x80\xFF", "\x80\xFF", true},
      {"path=c:\\dos", "PATH=C:\\DOS", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toolkit::SameTextNoCase(AsText(c.first), AsText(c.second)), c.same)
        << '"' << c.first << "\" against \"" << c.second << '"';
  }
}

TEST(NextUpper, FoldsTheCharacterAndAlwaysAdvances) {
  struct Case {
    Byte character;
    Byte folded;
  };
  // 60h and 7Bh lie directly before 'a' (61h) and behind 'z' (7Ah), so a range that is off by one
  // at either end shows.
  const Case cases[] = {{'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {0x7B, 0x7B},
                        {0x60, 0x60}, {0x00, 0x00}, {'\r', '\r'}, {0xE1, 0xE1}};
  for (const Case& c : cases) {
    const std::array<Byte, 2> text{c.character, 'x'};
    const Byte* position = text.data();
    // This call moves `position`, which the next line then checks. The int makes a failure print
    // the code, readable for a NUL or carriage return too.
    EXPECT_EQ(toolkit::NextUpper(position), c.folded) << int{c.character};
    EXPECT_EQ(position, text.data() + 1) << int{c.character};
  }
}

// The end of the text is the caller's to notice: a NUL is returned as 0 and stepped over like any
// other character.
TEST(NextUpper, ReadsOnPastANul) {
  const std::array<Byte, 3> text{'a', 0, 'b'};
  const Byte* position = text.data();
  EXPECT_EQ(toolkit::NextUpper(position), 'A');
  EXPECT_EQ(toolkit::NextUpper(position), 0);
  EXPECT_EQ(toolkit::NextUpper(position), 'B');
}

TEST(TextLength, StopsAtTheFirstNulOrCarriageReturn) {
  struct Case {
    std::string text;
    std::uint16_t length;
  };
  // The explicit length 5 keeps the characters behind the embedded NUL, which a plain literal
  // would lose.
  const Case cases[] = {
      {"abc\r", 3}, {"", 0}, {"\r", 0}, {std::string("ab\0cd", 5), 2}, {"ab\rcd", 2}, {" \t ", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(toolkit::TextLength(AsText(c.text)), c.length);
}

TEST(TextLength, CountsAFullCommandTail) {
  // With the carriage return this makes 127 bytes, all that a command tail holds behind its length
  // byte.
  const std::string tail(126, 'x');
  EXPECT_EQ(toolkit::TextLength(AsText(tail + "\r")), 126);
}

TEST(CopyText, CopiesTheNulAndGivesThePositionBehindIt) {
  Buffer destination;
  Byte* end = toolkit::CopyText(AsText("find"), destination.bytes.data());
  EXPECT_EQ(end, destination.bytes.data() + 5);
  EXPECT_EQ(destination.Text(), "find");
  EXPECT_EQ(destination.bytes[5], 0xEE);

  // Building on: step back over the NUL and go on from there.
  end = toolkit::CopyText(AsText(".com"), end - 1);
  EXPECT_EQ(destination.Text(), "find.com");
  // ".com" starts on the old NUL at index 4 and its own NUL lands at 8, so the end is 9.
  EXPECT_EQ(end, destination.bytes.data() + 9);
  EXPECT_EQ(destination.bytes[9], 0xEE);
}

TEST(CopyText, AnEmptySourceWritesTheNulOnly) {
  Buffer destination;
  EXPECT_EQ(toolkit::CopyText(AsText(""), destination.bytes.data()), destination.bytes.data() + 1);
  EXPECT_EQ(destination.bytes[0], 0);
  EXPECT_EQ(destination.bytes[1], 0xEE);
}

TEST(AppendText, CopiesTheSourceOverTheNulThatEndsTheDestination) {
  struct Case {
    std::string destination;
    std::string source;
    std::string result;
  };
  const Case cases[] = {
      {"C:\\DOS\\", "find", "C:\\DOS\\find"},
      {"", "abc", "abc"},
      {"abc", "", "abc"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    Buffer destination(c.destination);
    Byte* end = toolkit::AppendText(AsText(c.source), destination.bytes.data());
    EXPECT_EQ(destination.Text(), c.result);
    // "C:\DOS\" and "find" give 7 + 4 = 11 characters, the NUL at index 11 and the end at 12,
    // where the guard must still stand.
    EXPECT_EQ(end, destination.bytes.data() + c.result.size() + 1);
    EXPECT_EQ(destination.bytes[c.result.size() + 1], 0xEE);
  }
}

}  // namespace
