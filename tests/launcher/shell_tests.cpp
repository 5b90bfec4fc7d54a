// Simulated PC. The last resort: the command interpreter named by COMSPEC, given "/C", the
// name and the caller's tail.
#include <gtest/gtest.h>

#include "launcher/launcher_bench.h"

namespace {

using launcher_test::Fcb;
using launcher_test::Hex;
using launcher_test::LauncherBench;
using test_support::FromText;
using toolkit::Program;

// The name keeps the caller's case; the FCBs are those parsed from the caller's tail, not
// from the shell tail, whose first word is /C.
TEST(RunThroughShell, TheInterpreterGetsSlashCTheNameAndTheCallersTail) {
  LauncherBench bench;
  bench.AddChild("C:\\COMMAND.COM");
  std::string pathBuffer;
  bool blockSet = false;
  bench.RunFromHost("X.Bat", " a b \r", [&](Program& program) {
    const toolkit::ToolkitState& state = program.state;
    pathBuffer = Hex(state.pathBuffer.data(), 17);
    blockSet = state.execBlock.commandTail == state.pathBuffer.data() &&
               state.execBlock.firstFcb == state.fcb1.data() &&
               state.execBlock.secondFcb == state.fcb2.data() && *state.pathCursor == 0;
  });
  // 0D, then "/C X.Bat  a b", the caller's two carriage returns and its NUL.
  EXPECT_EQ(pathBuffer, "0D 2F 43 20 58 2E 42 61 74 20 20 61 20 62 0D 0D 00");
  ASSERT_EQ(bench.handed.size(), 1U);
  EXPECT_EQ(Hex(bench.handed[0].commandTail), "0D 2F 43 20 58 2E 42 61 74 20 20 61 20 62 0D");
  EXPECT_EQ(Hex(bench.handed[0].fcb1), Hex(Fcb(0, "A          ")));
  EXPECT_EQ(Hex(bench.handed[0].fcb2), Hex(Fcb(0, "B          ")));
  EXPECT_TRUE(blockSet);
}

// The interpreter splits its command line at blanks; a name that holds one reaches it whole.
TEST(RunThroughShell, ANameWithABlankReachesTheInterpreterInQuotes) {
  LauncherBench bench;
  bench.AddChild("C:\\COMMAND.COM");
  bench.RunFromHost("two words", " x \r", [](Program&) {});
  ASSERT_EQ(bench.handed.size(), 1U);
  // 11h, then "/C \"two words\"  x" and the carriage return.
  EXPECT_EQ(Hex(bench.handed[0].commandTail),
            "11 2F 43 20 22 74 77 6F 20 77 6F 72 64 73 22 20 20 78 0D");
}

// The interpreter's path is COMSPEC's value up to the first blank or slash; the rest of the
// value is for the interpreter, not part of its name.
TEST(RunThroughShell, TheInterpreterPathIsComspecCutAtABlankOrSlash) {
  struct Case {
    std::vector<std::string> environment;
    std::string shellPath;
  };
  const Case cases[] = {
      {{"COMSPEC=C:\\COMMAND.COM"}, "C:\\COMMAND.COM"},
      {{"COMSPEC=C:\\COMMAND.COM /E:512"}, "C:\\COMMAND.COM"},
      {{"COMSPEC=C:\\COMMAND.COM/E:512"}, "C:\\COMMAND.COM"},
      {{"comspec=C:\\SHELL\\CMD.EXE /P /E:512"}, "C:\\SHELL\\CMD.EXE"},
      {{"COMSPEC= C:\\COMMAND.COM"}, ""},
      {{"COMSPEC="}, ""},
      {{"PATH=C:\\DOS"}, ""},
  };
  for (const Case& c : cases) {
    LauncherBench bench(c.environment);
    std::string shellPath = "unset";
    bench.RunFromHost("x.bat", " \r", [&](Program& program) {
      shellPath = FromText(program.state.shellPath.data());
    });
    const std::string entries = ::testing::PrintToString(c.environment);
    EXPECT_EQ(shellPath, c.shellPath) << entries;
    // Without a path the request still goes out and fails; the failure is said, and the return
    // code is fetched.
    EXPECT_EQ(bench.Requests().back(), c.shellPath + " -> no") << entries;
    EXPECT_EQ(bench.LineAfterLastRequest(),
              "limit \"x.bat\": neither the program nor the command interpreter (COMSPEC) could "
              "be started")
        << entries;
    EXPECT_EQ(bench.ReturnCodeFetches(), 1U) << entries;
  }
}

}  // namespace
