// POSIX only. The control characters of host names and typed names: how a line of standard
// error shows them, and what the teletype writes of them on a terminal.
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/posix/console_output.h"
#include "platform/posix/control_characters.h"

namespace posix {
namespace {

TEST(ControlCharacters, EveryControlShowsAsHexAndEveryOtherCharacterAsItIs) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"PLAIN.TXT", "PLAIN.TXT"},
      {"C:\\DIR\\A.TXT", "C:\\DIR\\A.TXT"},
      {"\x1B]0;title\x07", "\\x1B]0;title\\x07"},
      {std::string("A\0B", 3), "A\\x00B"},
      {"\tA\x7F", "\\x09A\\x7F"},
      {"\x9B"
       "2J",
       "\\x9B2J"},  // C1 as a byte of its own
      {"\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},  // C1 in UTF-8
      {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},
      {"\xC4\x9B\xC3\xA9\xC2\xA0", "\xC4\x9B\xC3\xA9\xC2\xA0"},  // letters and a blank
      {"\xE9t\xE9", "\xE9t\xE9"},                                // Latin-1 letters, no UTF-8
      {"\xC2", "\xC2"},                                          // a cut character is no control
      {"\xE0\x9B\x80", "\xE0\\x9B\\x80"},                        // overlong: the bytes on their own
      {"\x9F", "\\x9F"},                                         // the last C1 control
      {"\x7F", "\\x7F"},                                         // a lone DEL
      {"\xED\xA0\x9B", "\xED\xA0\\x9B"},  // a surrogate is no character: its bytes on their own
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VisibleText(c.text), c.shown) << c.shown;
    EXPECT_EQ(HoldsControl(c.text), c.shown != c.text) << c.shown;
  }
  // Into a fixed room, as the line for memory that ran out writes the tool's name: what fits,
  // and never a part of a control.
  char room[6];
  EXPECT_EQ(std::string(room, WriteVisibleText("ab\x1B"
                                               "c",
                                               room, sizeof room)),
            "ab\\x1B");
  EXPECT_EQ(std::string(room, WriteVisibleText("abc\x1B", room, sizeof room)), "abc");
}

// What the terminal receives when the teletype writes `bytes` to it.
std::string OnTerminal(const std::string& bytes) {
  int master = -1;
  int terminal = -1;
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return "no terminal";
  termios mode{};
  tcgetattr(terminal, &mode);
  cfmakeraw(&mode);
  tcsetattr(terminal, TCSANOW, &mode);
  {
    ConsoleOutput output(terminal);
    for (const char byte : bytes) output.TeletypeOutput(static_cast<Byte>(byte));
  }
  std::string received(256, '\0');
  const ssize_t got = read(master, received.data(), received.size());
  close(terminal);
  close(master);
  return received.substr(0, got > 0 ? static_cast<std::size_t>(got) : 0);
}

TEST(ControlCharacters, TheTeletypeShowsC1ControlsOnATerminalAsThePcsGlyphs) {
  // 9Bh as a byte and in UTF-8 is the PC's cent sign; a letter whose UTF-8 holds 9Bh, and any
  // other UTF-8, stays as it is; ESC is the PC's arrow.
  EXPECT_EQ(OnTerminal("A\x9B"
                       "2J\xC2\x9B"
                       "3\xC4\x9B\xC3\xA9\x1B"),
            "A\xC2\xA2"
            "2J\xC2\xA2"
            "3\xC4\x9B\xC3\xA9\xE2\x86\x90");
  // The last C1 control, a lone DEL, and a C1 control behind the bytes of a surrogate, which
  // is no character, show as the PC's glyphs too.
  EXPECT_EQ(OnTerminal("\x9F"), "\xC6\x92");
  EXPECT_EQ(OnTerminal("\x7F"), "\xE2\x8C\x82");
  EXPECT_EQ(OnTerminal("\xED\xA0\x9B"), "\xED\xA0\xC2\xA2");
  // A character cut off at the end goes out as the byte it is.
  EXPECT_EQ(OnTerminal("A\xC3"), "A\xC3");
}

}  // namespace
}  // namespace posix
