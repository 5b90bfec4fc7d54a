// POSIX only. The built tools under tight limits of the host: little memory (ulimit -v) and a
// small stack (ulimit -s). Neither ends by a signal; a run that memory runs out under says so
// in one line and ends with 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "end_to_end/run_tool.h"
#include "support/temporary_folder.h"

namespace end_to_end {
namespace {

using test_support::TemporaryFolder;

// Runs `tool arguments` through /bin/sh after `limit` (such as "ulimit -v 3000").
ToolRun RunUnder(const std::string& limit, const std::string& tool,
                 const std::vector<std::string>& arguments, const TemporaryFolder& folder) {
  std::vector<std::string> shellArguments{"-c", limit + " && exec \"$0\" \"$@\"", tool};
  shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
  return RunTool("/bin/sh", shellArguments, folder.Path(), PlainEnvironment());
}

TEST(HostLimits, LittleMemoryEndsTheRunWithOneLineAndStatusTwo) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limits give";
  TemporaryFolder folder;
  folder.Write("A.TXT", "hello\n");
  folder.Write("ok.sh", "#!/bin/sh\nexit 0\n", 0755);
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
    std::string fullOutput;
  };
  const std::vector<Case> cases = {
      {WORDHUNT_BINARY, {"hello", "in", "A.TXT"}, "---------- A.TXT\nhello\n"},
      {TELLEXIT_BINARY, {"./ok.sh"}, "Exit code returned by ./ok.sh is 0, by golly.\n\r"},
  };
  // From a limit under which the dynamic linker cannot even load the C library to one under
  // which everything fits: each run either does its whole work or ends with 2 and says why,
  // never by a signal, and a program that could not be started is no program's 126.
  for (int kilobytes = 2400; kilobytes <= 4400; kilobytes += 100) {
    for (const Case& c : cases) {
      const std::string limit = "ulimit -v " + std::to_string(kilobytes);
      const ToolRun run = RunUnder(limit, c.tool, c.arguments, folder);
      const std::string context = limit + ": " + c.tool + "\n" + run.standardError;
      // The limit left no room for the C library itself, or for the dynamic linker's data of
      // the first thread: the loader ends the run with 127 before the tool starts.
      if (run.exitStatus == 127 &&
          (run.standardError.find("error while loading shared libraries") != std::string::npos ||
           run.standardError.find("cannot allocate TLS data structures") != std::string::npos)) {
        continue;
      }
      ASSERT_NE(run.exitStatus, -1) << context;
      if (run.exitStatus == 0) {
        EXPECT_EQ(run.standardOutput, c.fullOutput) << context;
        continue;
      }
      EXPECT_EQ(run.exitStatus, 2) << context;
      EXPECT_NE(run.standardError, "") << context;
      EXPECT_EQ(run.standardOutput.find("is 126"), std::string::npos) << context;
      std::size_t lineStart = 0;
      while (lineStart < run.standardError.size()) {
        const std::string line = run.standardError.substr(lineStart);
        EXPECT_TRUE(line.starts_with("wordhunt: ") || line.starts_with("tellexit: ") ||
                    line.starts_with("COMMAND: "))
            << context;
        lineStart = run.standardError.find('\n', lineStart);
        if (lineStart != std::string::npos) ++lineStart;
      }
    }
  }
}

// The kernel starts the stack up to 8 KiB below the top of the limit, so a run that needs a
// few kilobytes more than the dynamic linker crashes in some of the runs: many runs show it.
TEST(HostLimits, ASixteenKilobyteStackCrashesNoRun) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers keep a stack of their own";
  TemporaryFolder folder;
  folder.Write("A.TXT", "hello\n");
  folder.Write("ok.sh", "#!/bin/sh\nexit 3\n", 0755);
  // Short names for the tools, so that their path takes little of the stack at start.
  const std::string wordhunt = folder.Path() + "/w";
  const std::string tellexit = folder.Path() + "/t";
  ASSERT_EQ(symlink(WORDHUNT_BINARY, wordhunt.c_str()), 0);
  ASSERT_EQ(symlink(TELLEXIT_BINARY, tellexit.c_str()), 0);
  const std::vector<std::pair<std::string, std::vector<std::string>>> commands = {
      {tellexit, {"./ok.sh"}}, {tellexit, {"nosuchprogram"}}, {wordhunt, {"hello"}}};
  for (int attempt = 0; attempt < 40; ++attempt) {
    for (const auto& [tool, arguments] : commands) {
      const ToolRun run = RunUnder("ulimit -s 16", tool, arguments, folder);
      ASSERT_NE(run.exitStatus, -1) << tool << " " << arguments.front() << ", run " << attempt;
    }
  }
}

// Under a limit of its address space WORDHUNT starts no threads of its own, whose stacks and
// memory pools could use the limit up: a folder of many files is searched as on one core.
TEST(HostLimits, AnAddressSpaceLimitLeavesTheSearchToOneThread) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers need more address space than the limits give";
  TemporaryFolder folder;
  constexpr int kFiles = 10000;
  for (int i = 0; i < kFiles; ++i)
    folder.Write("F" + std::to_string(10000 + i) + ".TXT", "a key\n");
  const ToolRun run = RunUnder("ulimit -v 65536", WORDHUNT_BINARY, {"key"}, folder);
  EXPECT_EQ(run.exitStatus, 0) << run.standardError;
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.standardOutput.size(),
            kFiles * std::string("---------- F10000.TXT\na key\n").size());
}

}  // namespace
}  // namespace end_to_end
