// POSIX only. Control characters in typed names and host names never reach either output raw:
// they show as \xNN (standard output keeps its own line ends), and a host name that holds one
// shows through its alias.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "end_to_end/run_tool.h"
#include "support/temporary_folder.h"

namespace end_to_end {
namespace {

using test_support::TemporaryFolder;

// A byte that a terminal would act on: C0 other than the line's own ends, DEL, or 80h to 9Fh
// (these outputs hold no other text above 7Fh).
bool HoldsRawControl(const std::string& text) {
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    if (value == '\n' || value == '\r') continue;
    if (value < 0x20 || value == 0x7F || (value >= 0x80 && value <= 0x9F)) return true;
  }
  return false;
}

TEST(ControlBytes, EveryLineShowsTheControlsOfANameVisibly) {
  TemporaryFolder folder;
  folder.Write(
      "\x9B"
      "2J.TXT",
      "x marks it\n");
  folder.Write(
      "A\xC2\x9B"
      "2J.TXT",
      "x again\n");
  const std::string escapeName = folder.Path() + "/t\x1B[7m";
  ASSERT_EQ(symlink(TELLEXIT_BINARY, escapeName.c_str()), 0);
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
    std::string traceFile;
    std::string output;
    std::string error;
  };
  const std::string longArgument(130, 'x');
  const std::vector<Case> cases = {
      {TELLEXIT_BINARY,
       {"\x1B]0;T\x07"},
       "",
       "Exit code returned by \\x1B]0;T\\x07 is 127, by golly.\n\r",
       "COMMAND: \\x1B]0;T\\x07: not found\n"},
      {TELLEXIT_BINARY,
       {"A\xC2\x9B"
        "2J\x08"},
       "",
       "Exit code returned by A\\xC2\\x9B2J\\x08 is 127, by golly.\n\r",
       "COMMAND: A\\xC2\\x9B2J\\x08: not found\n"},
      {WORDHUNT_BINARY,
       {"x", "in",
        "A\x9B"
        ".TXT"},
       "",
       "",
       "FIND: A\\x9B.TXT: No such file or directory\n"},
      {WORDHUNT_BINARY,
       {"x", "in", "*.TXT"},
       "",
       "---------- A2J~1.TXT\nx again\n---------- 2J~1.TXT\nx marks it\n",
       ""},
      {TELLEXIT_BINARY,
       {"A:"},
       "/nonexistent/\x1B[31m",
       "",
       "DOSTRACE: no trace is written to /nonexistent/\\x1B[31m: No such file or directory\n"},
      {escapeName,
       {longArgument},
       "",
       "",
       "t\\x1B[7m: the command line has 130 characters; a DOS command tail holds at most 126\n"},
  };
  for (const Case& c : cases) {
    auto environment = PlainEnvironment();
    if (!c.traceFile.empty()) environment["DOSTRACE"] = c.traceFile;
    const ToolRun run = RunTool(c.tool, c.arguments, folder.Path(), environment);
    if (!c.output.empty()) {
      EXPECT_EQ(run.standardOutput, c.output) << c.arguments.front();
    }
    EXPECT_EQ(run.standardError, c.error) << c.arguments.front();
    EXPECT_FALSE(HoldsRawControl(run.standardError)) << run.standardError;
    EXPECT_FALSE(HoldsRawControl(run.standardOutput)) << run.standardOutput;
  }
}

}  // namespace
}  // namespace end_to_end
