// Simulated PC. The BIOS text screen and DOS display output.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulated/pc_fixture.h"

namespace {

using namespace simulated_test;

// Writes `text` by teletype output from a program.
void TypeOn(SimulatedPc& pc, const std::string& text) {
  // The screen belongs to the PC and outlives the program, so the tests can read it after the run.
  // The cast matters where char is signed: a byte above 0x7F would otherwise be negative.
  RunBody(pc, "C:\\TYPE.COM", [&text](RunningProgram& running) {
    for (const char character : text) running.dos.TeletypeOutput(static_cast<Byte>(character));
  });
}

std::string RowOf(const SimulatedPc& pc, int row, std::size_t count = 80) {
  return pc.ScreenRow(row).substr(0, count);
}

class Screen : public testing::Test {
 protected:
  Screen() { pc.CreateDrive('C'); }
  void Type(const std::string& text) { TypeOn(pc, text); }
  std::string Row(int row, std::size_t count = 80) const { return RowOf(pc, row, count); }

  SimulatedPc pc;
};

TEST_F(Screen, StartsBlankInModeThreeWithTheCursorHome) {
  EXPECT_EQ(pc.VideoMode(), 3);
  EXPECT_EQ(pc.CursorRow(), 0);
  EXPECT_EQ(pc.CursorColumn(), 0);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(pc.ScreenRow(row), std::string(80, ' '));
  // Rows count from 0 to 24, so 25 is the first one outside.
  EXPECT_THROW(pc.ScreenRow(25), std::out_of_range);
}

TEST_F(Screen, TeletypeActsOnItsControlCharacters) {
  // `text` is typed on a blank screen; `row0` and `row1` are the expected rows without their
  // trailing blanks, `row` and `column` the cursor afterwards.
  struct Case {
    std::string text;
    std::string row0;
    std::string row1;
    int row;
    int column;
  };
  // Two literals need care: the one with the bell is split because b is a hex digit, and the one
  // with a zero byte gives its length.
  const std::vector<Case> cases = {
      {"abc", "abc", "", 0, 3},
      {"abc\rX", "Xbc", "", 0, 1},
      {"ab\ncd", "ab", "  cd", 1, 4},  // a line feed keeps the column
      {"ab\n\rcd", "ab", "cd", 1, 2},
      {"ab\bX", "aX", "", 0, 2},
      {"ab\b", "ab", "", 0, 1},          // backspace moves, it does not erase
      {"\b\bX", "X", "", 0, 1},          // and not past column 0
      {"ab\n\b\b\bc", "ab", "c", 1, 1},  // nor back onto the row above
      {"a\x07"
       "b",
       "ab", "", 0, 2},                                            // bell writes no cell
      {std::string("a\0b", 3), std::string("a\0b", 3), "", 0, 3},  // other bytes are cells
  };
  for (const Case& c : cases) {
    // A new PC for each case, since text and cursor from the case before would still be there.
    SimulatedPc fresh;
    fresh.CreateDrive('C');
    TypeOn(fresh, c.text);
    // The expected text is padded to 80 cells, so a stray character anywhere in the row fails the
    // check.
    EXPECT_EQ(RowOf(fresh, 0), c.row0 + std::string(80 - c.row0.size(), ' ')) << c.text;
    EXPECT_EQ(RowOf(fresh, 1), c.row1 + std::string(80 - c.row1.size(), ' ')) << c.text;
    EXPECT_EQ(fresh.CursorRow(), c.row) << c.text;
    EXPECT_EQ(fresh.CursorColumn(), c.column) << c.text;
  }
}

TEST_F(Screen, TextWrapsAtTheEndOfARow) {
  // The 80th character fills column 79 and the cursor goes on to row 1, where "bc" takes columns 0
  // and 1.
  Type(std::string(80, 'a') + "bc");
  EXPECT_EQ(Row(0), std::string(80, 'a'));
  EXPECT_EQ(Row(1, 3), "bc ");
  EXPECT_EQ(pc.CursorRow(), 1);
  EXPECT_EQ(pc.CursorColumn(), 2);
}

TEST_F(Screen, TheBottomRowScrollsUp) {
  std::string text;
  for (int line = 1; line <= 30; ++line) text += "line " + std::to_string(line) + "\n\r";
  text += "last";
  Type(text);
  EXPECT_EQ(Row(0, 8), "line 7  ");
  EXPECT_EQ(Row(23, 8), "line 30 ");
  EXPECT_EQ(Row(24), "last" + std::string(76, ' '));
  EXPECT_EQ(pc.CursorRow(), 24);
  EXPECT_EQ(pc.CursorColumn(), 4);

  // A character in the last cell wraps onto a new bottom row.
  pc.ClearRecord();
  RunBody(pc, "C:\\LAST.COM", [](RunningProgram& running) {
    running.dos.SetCursorPosition(0, 24, 79);
    running.dos.TeletypeOutput('Z');
  });
  // Z in column 79 wraps at once and scrolls, which moves its row from 24 to 23 and leaves a blank
  // bottom row with the cursor at its start.
  EXPECT_EQ(Row(23), "last" + std::string(75, ' ') + "Z");
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(pc.CursorRow(), 24);
  EXPECT_EQ(pc.CursorColumn(), 0);
}

TEST_F(Screen, SetVideoModeClearsTheScreenAndHomesTheCursor) {
  Type("some text\n\rmore");
  RunBody(pc, "C:\\MODE.COM", [](RunningProgram& running) {
    EXPECT_EQ(running.dos.GetVideoMode(), 3);
    running.dos.SetVideoMode(7);
    EXPECT_EQ(running.dos.GetVideoMode(), 7);
  });
  // The mode stays as the program set it after the program has ended.
  EXPECT_EQ(pc.VideoMode(), 7);
  EXPECT_EQ(Row(0), std::string(80, ' '));
  EXPECT_EQ(Row(1), std::string(80, ' '));
  EXPECT_EQ(pc.CursorRow(), 0);
  EXPECT_EQ(pc.CursorColumn(), 0);
}

// A placement outside the 80 by 25 cells or on another page is ignored: the cursor stays.
TEST(ScreenCursor, PlacementOutsideTheScreenIsIgnored) {
  struct Case {
    Byte page, row, column;
    int atRow, atColumn;
  };
  // Row 2, column 3 is where the cursor is put first, so cases that expect 2, 3 are the ignored
  // ones. The valid corner case uses column 78, because a character in column 79 would wrap and
  // the cursor would not be one column further on.
  const std::vector<Case> cases = {
      {0, 24, 78, 24, 78}, {0, 0, 0, 0, 0},   {0, 25, 0, 2, 3},    {0, 0, 80, 2, 3},
      {0, 255, 255, 2, 3}, {1, 10, 10, 2, 3}, {0, 10, 10, 10, 10},
  };
  for (const Case& c : cases) {
    SimulatedPc pc;
    pc.CreateDrive('C');
    RunBody(pc, "C:\\PLACE.COM", [&c](RunningProgram& running) {
      running.dos.SetCursorPosition(0, 2, 3);
      running.dos.SetCursorPosition(c.page, c.row, c.column);
      running.dos.TeletypeOutput('*');
    });
    const std::string where =
        std::to_string(c.page) + " " + std::to_string(c.row) + " " + std::to_string(c.column);
    EXPECT_EQ(pc.ScreenRow(c.atRow)[static_cast<std::size_t>(c.atColumn)], '*') << where;
    EXPECT_EQ(pc.CursorRow(), c.atRow) << where;
    EXPECT_EQ(pc.CursorColumn(), c.atColumn + 1) << where;
  }
}

TEST_F(Screen, DisplayOutputGoesToStandardOutputByteForByte) {
  // Nine bytes, with the length given because of the zero. They include an escape sequence and
  // 0xFF to show that output is passed on without being interpreted.
  const std::string bytes = std::string("A\0\r\n\x1B[2J\xFF", 9);
  RunBody(pc, "C:\\SHOW.COM", [&bytes](RunningProgram& running) {
    for (const char character : bytes) running.dos.DisplayOutput(static_cast<Byte>(character));
  });
  EXPECT_EQ(pc.StandardOutput(), bytes);
  EXPECT_EQ(Row(0), std::string(80, ' '));  // the screen is the BIOS's alone
  EXPECT_EQ(pc.CursorColumn(), 0);
  EXPECT_EQ(pc.RecordOf("display-output").front(), "display-output 41");
  // 0xFF is recorded as two hex digits, since each character was cast to Byte before the call.
  EXPECT_EQ(pc.RecordOf("display-output").back(), "display-output FF");
}

}  // namespace
