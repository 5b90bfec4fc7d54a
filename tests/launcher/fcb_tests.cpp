// Simulated PC. The two file control blocks that a started program receives, filled from the
// first two words of its command tail.
#include <gtest/gtest.h>

#include <array>

#include "launcher/launcher_bench.h"

namespace {

using launcher_test::Fcb;
using launcher_test::Hex;
using launcher_test::LauncherBench;
using toolkit::Byte;
using toolkit::Program;

TEST(FillFcbs, TheStartedProgramGetsBothBlocksFilledFromTheFirstTwoWords) {
  struct Case {
    std::string text;
    toolkit::FileControlBlock fcb1;
    toolkit::FileControlBlock fcb2;
  };
  const toolkit::FileControlBlock blank = toolkit::BlankFcb();
  const Case cases[] = {
      {" c:foo.txt \r", Fcb(3, "FOO     TXT"), blank},
      {" verylongname.text \r", Fcb(0, "VERYLONGTEX"), blank},
      {" a.b.c \r", Fcb(0, "A       B.C"), blank},
      {" *.doc \r", Fcb(0, "*       DOC"), blank},
      {" ?x*.d?c \r", Fcb(0, "?X*     D?C"), blank},
      {" a,b \r", Fcb(0, "A,B        "), blank},
      {" one two three \r", Fcb(0, "ONE        "), Fcb(0, "TWO        ")},
      {"   fOo.b    bar.Z \r", Fcb(0, "FOO     B  "), Fcb(0, "BAR     Z  ")},
      {" x;y=z/\"q\\ \r", Fcb(0, "X;Y=Z/\"Q   "), blank},
      {" \tab.c\td e \r", Fcb(0, "\tAB     C\tD"), Fcb(0, "E          ")},
      {" a: b: \r", Fcb(1, "           "), Fcb(2, "           ")},
      {" c:\\docs\\a.doc \r", Fcb(3, "\\DOCS\\A DOC"), blank},
      {" .profile \r", Fcb(0, "        PRO"), blank},
      {" ab.cdef.g x \r", Fcb(0, "AB      CDE"), Fcb(0, "X          ")},
      {" a:b:c \r", Fcb(1, "B:C        "), blank},
      {" \r", blank, blank},
      {"\r", blank, blank},
      {" last\r", Fcb(0, "LAST       "), blank},
  };
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.AddChild("C:\\DOS\\P.COM");
    bench.RunFromHost("p", c.text);
    ASSERT_EQ(bench.handed.size(), 1U) << c.text;
    EXPECT_EQ(Hex(bench.handed[0].fcb1), Hex(c.fcb1)) << c.text;
    EXPECT_EQ(Hex(bench.handed[0].fcb2), Hex(c.fcb2)) << c.text;
  }
}

// The blocks are cleared before each fill, so nothing of an earlier start survives, and a NUL
// inside a word is an ordinary character: only a blank and a carriage return delimit.
TEST(FillFcbs, ClearsBothBlocksAndReadsOnPastANul) {
  LauncherBench bench;
  std::string fcb1;
  std::string fcb2;
  bench.Host([&](Program& program) {
    program.state.fcb1.fill(0xEE);
    program.state.fcb2.fill(0xEE);
    const std::array<Byte, 7> text{' ', 'a', 0, 'b', ' ', 'c', '\r'};
    toolkit::FillFcbs(program, text.data());
    fcb1 = Hex(program.state.fcb1);
    fcb2 = Hex(program.state.fcb2);
  });
  EXPECT_EQ(fcb1, Hex(Fcb(0, std::string("A\0B        ", 11))));
  EXPECT_EQ(fcb2, Hex(Fcb(0, "C          ")));
}

}  // namespace
