// POSIX only. The built wordhunt and tellexit programs, run for real in temporary folders.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "end_to_end/run_tool.h"
#include "platform/posix/project_version.h"
#include "support/temporary_folder.h"
#include "tests/tools.h"

namespace end_to_end {
namespace {

using test_support::TemporaryFolder;

const std::string kWordhunt = WORDHUNT_BINARY;
const std::string kTellexit = TELLEXIT_BINARY;

const std::string kWordhuntUsage =
    "The format is WORDHUNT: Word in filename.  \"Word\" is case sensitive. \n\r"
    "Accepts wildcards.  Example:  To find what .DOC files contain the word \n\r"
    "\"Canada\" use WORDHUNT: Canada in *.DOC.  You can also enter simply \n\r"
    "WORDHUNT: Canada to search all files in the current directory. \n\r";

const std::string kTellexitUsage =
    "Use any command that returns an errorlevel as parameter. \n\r"
    "Example: Enter TELLEXIT INCHAR if you have INCHAR.COM on path,\n\r"
    "then tap the key whose code you want.\n\r";

std::string ResultLine(const std::string& name, int code) {
  return "Exit code returned by " + name + " is " + std::to_string(code) + ", by golly.\n\r";
}

// What `work` gives when this process, and so the tools it starts, may run on the first of its
// CPUs only, as on a machine of one core; its CPUs are given back afterwards.
template <typename Work>
auto OnOneCpu(Work work) {
  cpu_set_t all;
  EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  auto result = work();
  EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  return result;
}

// Counts the lines of `text` that begin with `prefix`.
int CountLines(const std::string& text, const std::string& prefix) {
  int count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, prefix.size(), prefix) == 0) ++count;
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return count;
}

// The usage that a tool of the list prints: the lines of its folder's dos_usage.txt, each ended
// by a line feed and a carriage return, as in the BIOS output mode.
std::string UsageOfFolder(const std::string& tool) {
  std::ifstream in(SOURCE_ROOT "/" + tool + "/dos_usage.txt");
  std::string usage;
  for (std::string line; std::getline(in, line);) usage += line + "\n\r";
  return usage;
}

TEST(Usage, EveryToolPrintsItsUsageByteForByteAndEndsWithZero) {
  TemporaryFolder folder;
  // The two tools' texts as DOS users know them.
  const std::map<std::string, std::string> known = {{"wordhunt", kWordhuntUsage},
                                                    {"tellexit", kTellexitUsage}};
  for (const test_support::BuiltTool& tool : test_support::kBuiltTools) {
    const std::string usage = UsageOfFolder(tool.name);
    EXPECT_NE(usage, "") << tool.name;
    if (known.contains(tool.name)) {
      EXPECT_EQ(usage, known.at(tool.name));
    }
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {""}}) {
      const ToolRun run = RunTool(tool.binary, arguments, folder.Path(), PlainEnvironment());
      EXPECT_EQ(run.standardOutput, usage) << tool.name;
      EXPECT_EQ(run.standardError, "") << tool.name;
      EXPECT_EQ(run.exitStatus, 0) << tool.name;
    }
  }
}

TEST(HostOptions, HelpAndVersionAloneAnswerOnStandardOutputWithZero) {
  TemporaryFolder folder;
  for (const test_support::BuiltTool& builtTool : test_support::kBuiltTools) {
    const std::string tool = builtTool.name;
    const std::string program = builtTool.binary;
    const ToolRun help = RunTool(program, {"--help"}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(help.standardOutput.rfind("usage: " + tool + " ", 0), 0u) << help.standardOutput;
    EXPECT_NE(help.standardOutput.find("The tool sees Linux as DOS."), std::string::npos);
    std::size_t lineStart = 0;
    while (lineStart < help.standardOutput.size()) {
      const std::size_t lineEnd = help.standardOutput.find('\n', lineStart);
      const std::string line = help.standardOutput.substr(lineStart, lineEnd - lineStart);
      EXPECT_LE(line.size(), 80u) << tool << " --help: " << line;
      lineStart = lineEnd == std::string::npos ? lineEnd : lineEnd + 1;
    }
    EXPECT_EQ(help.standardError, "");
    EXPECT_EQ(help.exitStatus, 0);
    const ToolRun version = RunTool(program, {"--version"}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(version.standardOutput, tool + " " + posix::kProjectVersion + "\n");
    EXPECT_EQ(version.standardError, "");
    EXPECT_EQ(version.exitStatus, 0);
  }
}

TEST(HostOptions, DoubleHyphenPassesAnOptionOnAsTheWordToSearchFor) {
  TemporaryFolder folder;
  folder.Write("OPTIONS.TXT", "try --help first\nor --version\n");
  const ToolRun run = RunTool(kWordhunt, {"--", "--help"}, folder.Path(), PlainEnvironment());
  EXPECT_EQ(run.standardOutput, "---------- OPTIONS.TXT\ntry --help first\n");
  EXPECT_EQ(run.exitStatus, 0);
}

TEST(Tellexit, ReportsTheCodeOfAProgramReachedInEveryWay) {
  TemporaryFolder folder;
  const std::string bin = folder.MakeDirectory("bin");
  folder.Write("bin/myexit", "#!/bin/sh\nexit 7\n", 0755);
  folder.Write("bin/SETCODE.BAT", "exit 3\n", 0644);
  folder.Write("bin/interrupted", "#!/bin/sh\nkill -INT $$\nexit 9\n", 0755);
  folder.Write("bin/killed", "#!/bin/sh\nkill -TERM $$\nexit 9\n", 0755);
  folder.Write("local.sh", "#!/bin/sh\nexit 42\n", 0755);
  struct Case {
    std::string name;
    int code;
  };
  const std::vector<Case> cases = {
      {"myexit", 7},           // found along PATH through the command interpreter
      {"SETCODE.BAT", 3},      // a batch file runs only through the command interpreter
      {"interrupted", 256},    // ended by Ctrl-C: type 1 in the high byte
      {"killed", 512 + 15},    // ended by another signal: type 2 and its number
      {".\\local.sh", 42},     // a name with a directory is started where it lies
      {"A:", 0},               // a drive name runs nothing
      {"nosuchprogram", 127},  // the command interpreter's answer
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(kTellexit, {c.name}, folder.Path(), PlainEnvironment(bin));
    EXPECT_EQ(run.standardOutput, ResultLine(c.name, c.code)) << c.name;
    // After its line, a tellexit whose child Ctrl-C ended ends by the same signal.
    EXPECT_EQ(run.exitStatus, c.name == "interrupted" ? -1 : 0) << c.name;
  }
}

// A name with a blank is one name all the way to the program, never a shorter name with an
// argument.
TEST(Tellexit, RunsTheProgramThatANameWithABlankNames) {
  TemporaryFolder folder;
  const std::string bin = folder.MakeDirectory("bin");
  folder.Write("bin/two words", "#!/bin/sh\nexit 8\n", 0755);
  folder.Write("bin/two", "#!/bin/sh\nexit 6\n", 0755);
  folder.Write("sp ace/prog", "#!/bin/sh\nexit 5\n", 0755);
  const std::vector<std::pair<std::string, int>> cases = {
      {"two words", 8}, {folder.Path() + "/sp ace/prog", 5}, {"sp ace\\prog", 5}};
  for (const auto& [name, code] : cases) {
    const ToolRun run = RunTool(kTellexit, {name}, folder.Path(), PlainEnvironment(bin));
    EXPECT_EQ(run.standardOutput, ResultLine(name, code)) << name;
    EXPECT_EQ(run.standardError, "") << name;
  }
}

// A name longer than DOS can pass runs under its 8.3 form when the program exists; otherwise
// it is refused aloud, with COMMAND's 127 and status 2, never shown as "is 0".
TEST(Tellexit, ALongNameRunsUnderItsShortFormOrIsRefusedAloud) {
  TemporaryFolder folder;
  // Named from the current directory, so that the result line, which TELLEXIT cuts beyond
  // 85 characters, does not depend on where the temporary folder lies.
  const std::string program = std::string(30, 'p') + "/" + std::string(30, 'q') + "/nine";
  folder.Write(program, "#!/bin/sh\nexit 9\n", 0755);
  const ToolRun found = RunTool(kTellexit, {program}, folder.Path(), PlainEnvironment());
  EXPECT_EQ(found.standardOutput, ResultLine(program, 9));
  EXPECT_EQ(found.standardError, "");
  EXPECT_EQ(found.exitStatus, 0);

  // A bare name is never taken for its alias in the current directory, which along PATH
  // would name another program.
  folder.Write(std::string(70, 'y'), "#!/bin/sh\nexit 3\n", 0755);
  for (const std::string& name : {std::string(70, 'y'), program + "x", std::string("a\"b")}) {
    const ToolRun run = RunTool(kTellexit, {name}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(run.standardOutput, ResultLine(name, 127)) << name;
    EXPECT_EQ(CountLines(run.standardError, ""), 1) << run.standardError;
    EXPECT_EQ(run.exitStatus, 2) << name;
  }
}

// A PATH directory too long for the launcher's 64 bytes is seen in its 8.3 form, so the
// program in it starts along PATH, even when no command interpreter could look for it.
TEST(Tellexit, FindsAProgramInAPathDirectoryTooLongForDosThroughItsShortForm) {
  TemporaryFolder folder;
  const std::string directory =
      folder.MakeDirectory(std::string(30, 'p') + "/" + std::string(30, 'q'));
  folder.Write(std::string(30, 'p') + "/" + std::string(30, 'q') + "/nine.com",
               "#!/bin/sh\nexit 9\n", 0755);
  auto environment = PlainEnvironment(directory);
  environment["COMSPEC"] = "";
  const ToolRun run = RunTool(kTellexit, {"nine"}, folder.Path(), environment);
  EXPECT_EQ(run.standardOutput, ResultLine("nine", 9));
  EXPECT_EQ(run.standardError, "");
}

TEST(Tellexit, RunsTheBuiltInKeyReaderWithStandardInput) {
  TemporaryFolder folder;
  const ToolRun run = RunTool(kTellexit, {"INCHAR"}, folder.Path(), PlainEnvironment(), "A");
  EXPECT_EQ(run.standardOutput, ResultLine("INCHAR", 65));
}

TEST(Tellexit, NeverRunsAProgramOfTheCurrentDirectoryByItsBareName) {
  TemporaryFolder folder;
  folder.Write("INCHAR.COM", "#!/bin/sh\ntouch ran-from-here\nexit 99\n", 0755);
  const ToolRun run = RunTool(kTellexit, {"INCHAR"}, folder.Path(), PlainEnvironment(), "B");
  EXPECT_EQ(run.standardOutput, ResultLine("INCHAR", 66));
  EXPECT_EQ(folder.Read("ran-from-here"), "");
}

TEST(Tellexit, TraceShowsTheCandidateOrderAndTheTail) {
  TemporaryFolder folder;
  const std::string bin = folder.MakeDirectory("bin");
  folder.Write("bin/myexit", "#!/bin/sh\nexit 7\n", 0755);
  auto environment = PlainEnvironment(bin);
  environment["DOSTRACE"] = folder.Path() + "/trace.txt";
  const ToolRun run = RunTool(kTellexit, {"myexit", "ignored"}, folder.Path(), environment);
  EXPECT_EQ(run.standardOutput, ResultLine("myexit", 7));

  const std::string blankFcb = "00 20 20 20 20 20 20 20 20 20 20 20";
  const std::string emptyTail = " tail=00 0D fcb1=" + blankFcb + " fcb2=" + blankFcb;
  std::string dosBin = "C:" + bin;
  for (char& c : dosBin) c = c == '/' ? '\\' : c;
  std::string expected;
  for (const std::string& directory : {std::string(), std::string("Z:\\"), dosBin + "\\",
                                       std::string("C:\\usr\\bin\\"), std::string("C:\\bin\\")}) {
    for (const char* extension : {".com", ".exe"}) {
      expected += "exec \"" + directory + "myexit" + extension + "\"" + emptyTail + " -> no\n";
    }
  }
  // "/C myexit " and the caller's carriage return: 0A 2F 43 20 6D 79 65 78 69 74 20 0D.
  expected += "exec \"Z:\\COMMAND.COM\" tail=0A 2F 43 20 6D 79 65 78 69 74 20 0D fcb1=" + blankFcb +
              " fcb2=" + blankFcb + " -> ok\n";
  const std::string trace = folder.Read("trace.txt");
  std::string execLines;
  std::size_t at = 0;
  while (at < trace.size()) {
    const std::size_t end = trace.find('\n', at);
    const std::string line = trace.substr(at, end - at);
    if (line.rfind("exec ", 0) == 0) execLines += line + "\n";
    at = end == std::string::npos ? trace.size() : end + 1;
  }
  EXPECT_EQ(execLines, expected);
  EXPECT_NE(trace.find("return-code -> 0007\n"), std::string::npos);
  EXPECT_NE(trace.find("terminate 0\n"), std::string::npos);
}

// A child's calls come between its parent's exec line and the parent's next call.
TEST(Tellexit, TraceOfNestedToolsReadsInTheOrderThingsHappened) {
  TemporaryFolder folder;
  const std::string bin = folder.MakeDirectory("bin");
  folder.Write("bin/nested.com", "#!/bin/sh\nexec " + kWordhunt + "\n", 0755);
  auto environment = PlainEnvironment(bin);
  environment["DOSTRACE"] = folder.Path() + "/trace.txt";
  const ToolRun run = RunTool(kTellexit, {"nested"}, folder.Path(), environment);
  EXPECT_EQ(run.standardOutput, kWordhuntUsage + ResultLine("nested", 0));

  const std::string trace = folder.Read("trace.txt");
  const std::size_t start = trace.find("\\bin\\nested.com\" tail=00 0D");
  ASSERT_NE(start, std::string::npos) << trace;
  const std::size_t startEnd = trace.find('\n', start);
  ASSERT_EQ(trace.compare(startEnd - 6, 6, " -> ok"), 0) << trace;
  EXPECT_EQ(trace.substr(startEnd + 1),
            "resize 160\nset-dta\nterminate 0\n"
            "return-code -> 0000\nterminate 0\n");
}

// A trace named by a relative path is the file first named, for every nested tool: the one
// that a script runs in another directory never appends to a file of that name there, here the
// very file it searches.
TEST(NestedTools, ARelativeTraceNameMeansTheFileFirstNamedInEveryNestedTool) {
  TemporaryFolder folder;
  folder.Write("sub/notes.txt", "precious data\n");
  folder.Write("s.sh", "#!/bin/sh\ncd sub && exec " + kWordhunt + " precious in notes.txt\n", 0755);
  auto environment = PlainEnvironment();
  environment["DOSTRACE"] = "notes.txt";
  const ToolRun run = RunTool(kTellexit, {"./s.sh"}, folder.Path(), environment);
  EXPECT_EQ(run.standardOutput, "---------- NOTES.TXT\nprecious data\n" + ResultLine("./s.sh", 0));
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(folder.Read("sub/notes.txt"), "precious data\n");
  const std::string trace = folder.Read("notes.txt");
  EXPECT_NE(trace.find("exec \"./s.sh\""), std::string::npos) << trace;
  EXPECT_NE(trace.find("find-first \"notes.txt\" -> \"NOTES.TXT\"\n"), std::string::npos) << trace;
}

// TELLEXIT shows nothing, but resolving the alias fixes it for the run: the nested WORDHUNT,
// started through a script that adds a name sorting first, still shows it for the same file.
TEST(NestedTools, AnAliasHandedOutKeepsNamingItsFileInANestedProgram) {
  TemporaryFolder folder;
  const std::string search = "exec " + kWordhunt + " '#!' in '*.COM'\n";
  folder.Write("Long name b.com", "#!/bin/sh\n: > 'Long name a.com'\n" + search, 0755);
  const std::string found = "#!/bin/sh\n" + search;
  const ToolRun run = RunTool(kTellexit, {".\\LONGNA~1.COM"}, folder.Path(), PlainEnvironment());
  EXPECT_EQ(run.standardOutput, "---------- LONGNA~2.COM\n---------- LONGNA~1.COM\n" + found +
                                    ResultLine(".\\LONGNA~1.COM", 0));
  // A run of its own numbers the folder afresh.
  const ToolRun fresh =
      RunTool(kWordhunt, {"#!", "in", "*.COM"}, folder.Path(), PlainEnvironment());
  EXPECT_EQ(fresh.standardOutput, "---------- LONGNA~1.COM\n---------- LONGNA~2.COM\n" + found);
}

// A trace that cannot be written costs the trace only: one line on standard error, and the
// work goes on.
void ExpectTraceGivenUpAndWorkDone(const ToolRun& run, const std::string& resultLine) {
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, resultLine);
  EXPECT_EQ(CountLines(run.standardError, "DOSTRACE: "), 1) << run.standardError;
  EXPECT_EQ(CountLines(run.standardError, ""), 1) << run.standardError;
}

TEST(TraceFault, APipeWithoutAReaderIsGivenUpAtOnce) {
  TemporaryFolder folder;
  folder.Fifo("trace.fifo");
  auto environment = PlainEnvironment();
  environment["DOSTRACE"] = folder.HostPath("trace.fifo");
  // A tool that waited for a reader would be ended by the timeout, with 124.
  const ToolRun run =
      RunTool("/usr/bin/timeout", {"10", kTellexit, "A:"}, folder.Path(), environment);
  ExpectTraceGivenUpAndWorkDone(run, ResultLine("A:", 0));
}

TEST(TraceFault, AReaderThatGoesAwayEndsTheTraceNotTheTool) {
  TemporaryFolder folder;
  folder.Fifo("trace.fifo");
  const std::string bin = folder.MakeDirectory("bin");
  // The command outlasts the reader, so the tool writes its last lines to a pipe nobody reads.
  folder.Write("bin/outlast", "#!/bin/sh\nwhile [ ! -e gone ]; do sleep 0.01; done\n", 0755);
  auto environment = PlainEnvironment(bin);
  environment["DOSTRACE"] = folder.HostPath("trace.fifo");
  const std::string script =
      "( { : >ready; read line; } <>trace.fifo; : >gone ) &\n"
      "while [ ! -e ready ]; do sleep 0.01; done\n"
      "exec " +
      kTellexit + " outlast\n";
  const ToolRun run = RunTool("/bin/sh", {"-c", script}, folder.Path(), environment);
  ExpectTraceGivenUpAndWorkDone(run, ResultLine("outlast", 0));
}

constexpr int kTracedFiles = 400;  // far more trace than a pipe holds

struct TracedSearch {
  ToolRun run;
  std::string pipe;
};

// WORDHUNT over a folder of kTracedFiles files, its trace sent to a pipe that `reader`, a shell
// command run beside it with the pipe open on descriptor 3, reads.
TracedSearch SearchTracedThroughAPipe(const std::string& reader) {
  TemporaryFolder folder;
  folder.Fifo("trace.fifo");
  for (int i = 0; i < kTracedFiles; ++i) {
    folder.Write("F" + std::to_string(i) + ".TXT", "hello\n");
  }
  auto environment = PlainEnvironment();
  environment["DOSTRACE"] = folder.HostPath("trace.fifo");
  const std::string script = "( exec 3<>trace.fifo; : >ready; " + reader +
                             " ) >/dev/null 2>&1 &\n"
                             "reader=$!\n"
                             "while [ ! -e ready ]; do sleep 0.01; done\n"
                             "timeout 60 \"$0\" hello in '*.TXT'; status=$?\n"
                             "kill $reader\nexit $status\n";
  return {RunTool("/bin/sh", {"-c", script, kWordhunt}, folder.Path(), environment),
          folder.HostPath("trace.fifo")};
}

// A reader that holds the pipe open but stops reading, as a pager does after one screen: once
// the pipe is full the trace is given up, and WORDHUNT goes on and prints everything.
TEST(TraceFault, AReaderThatStopsReadingEndsTheTraceAndTheOutputIsKept) {
  const auto [run, pipe] = SearchTracedThroughAPipe("exec sleep 30");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(CountLines(run.standardOutput, "---------- "), kTracedFiles);
  EXPECT_EQ(CountLines(run.standardOutput, "hello"), kTracedFiles);
  EXPECT_EQ(run.standardError,
            "DOSTRACE: no trace is written to " + pipe + ": its reader takes no more lines\n");
}

// A reader that reads slowly but never stops keeps the trace: each wait for room in the pipe
// is short, however long they come to in all (2 KiB every 20 ms).
TEST(TraceFault, AReaderThatReadsSlowlyKeepsTheTrace) {
  const auto [run, pipe] = SearchTracedThroughAPipe(
      "while :; do dd bs=2048 count=1 status=none <&3 >/dev/null; sleep 0.02; done");
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(CountLines(run.standardOutput, "---------- "), kTracedFiles);
  EXPECT_EQ(run.standardError, "");
}

// A trace file beyond the size limit fails its writes with SIGXFSZ, which must not end the
// tools; another process that keeps the file locked must not hold them up for ever.
TEST(TraceFault, ATraceAtTheSizeLimitOrLockedByAnotherProcessIsGivenUp) {
  TemporaryFolder folder;
  folder.Write("big.txt", std::string(4096, 'x'));
  folder.Write("A.TXT", "hello\n");
  folder.Write("locked.txt", "");
  const int lockedFile = open(folder.HostPath("locked.txt").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(lockedFile, LOCK_EX), 0);
  struct Case {
    std::string script;
    std::string output;
    std::string reason;
  };
  const std::string wordhunt = kWordhunt + " hello in A.TXT";
  const std::string tellexit = kTellexit + " A:";
  // A tool started after the trace was given up traces nothing and says nothing of it.
  folder.Write("nested.sh", "#!/bin/sh\nexec " + tellexit + "\n", 0755);
  const std::vector<Case> cases = {
      {"ulimit -f 1; DOSTRACE=big.txt exec " + tellexit, ResultLine("A:", 0),
       "big.txt: File too large"},
      {"ulimit -f 1; DOSTRACE=big.txt exec " + wordhunt, "---------- A.TXT\nhello\n",
       "big.txt: File too large"},
      {"DOSTRACE=locked.txt exec " + tellexit, ResultLine("A:", 0),
       "locked.txt: another process keeps it locked"},
      {"DOSTRACE=locked.txt exec " + kTellexit + " ./nested.sh",
       ResultLine("A:", 0) + ResultLine("./nested.sh", 0),
       "locked.txt: another process keeps it locked"},
  };
  for (const Case& c : cases) {
    // The lock is waited for a second, not much longer.
    const auto start = std::chrono::steady_clock::now();
    const ToolRun run = RunTool("/bin/sh", {"-c", c.script}, folder.Path(), PlainEnvironment());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.script;
    EXPECT_EQ(run.exitStatus, 0) << c.script;
    EXPECT_EQ(run.standardOutput, c.output) << c.script;
    EXPECT_EQ(run.standardError, "DOSTRACE: no trace is written to " + c.reason + "\n");
  }
  close(lockedFile);
  EXPECT_EQ(folder.Read("big.txt"), std::string(4096, 'x'));
}

// A tool holds the trace's lock only while it writes a line: another tool tracing to the same
// file while the first waits for a reader of its output traces at once, with no warning.
TEST(TraceFault, TheLockIsHeldOnlyWhileALineIsWritten) {
  TemporaryFolder folder;
  // Far more output than a pipe holds, so that the search waits for its reader.
  for (int i = 0; i < 200; ++i) {
    std::string lines;
    for (int line = 0; line < 100; ++line) lines += "hello\n";
    folder.Write("F" + std::to_string(i) + ".TXT", lines);
  }
  folder.Fifo("out.fifo");
  auto environment = PlainEnvironment();
  environment["DOSTRACE"] = folder.HostPath("trace.txt");
  const std::string script =
      "exec 3<>out.fifo\n"
      "\"$0\" hello in '*.TXT' >out.fifo & search=$!\n"
      "while [ ! -s trace.txt ]; do sleep 0.01; done; sleep 0.2\n"
      "\"$1\" A: >result.txt 2>&1\n"
      "cat <&3 >/dev/null & drain=$!\n"
      "wait $search; exec 3<&-; kill $drain\n";
  const ToolRun run =
      RunTool("/bin/sh", {"-c", script, kWordhunt, kTellexit}, folder.Path(), environment);
  EXPECT_EQ(folder.Read("result.txt"), ResultLine("A:", 0));
  EXPECT_EQ(run.standardError, "");
  EXPECT_NE(folder.Read("trace.txt").find("return-code"), std::string::npos);
}

// The README's /tmp/trace.txt, planted by another user as a link to one of this user's files.
TEST(TraceFault, ALinkThatAnotherUserPlantedInASharedDirectoryIsNotFollowed) {
  TemporaryFolder folder;
  const std::string shared = folder.MakeDirectory("shared");
  chmod(shared.c_str(), 01777);
  const std::string victim = folder.Write("victim.txt", "mine\n");
  folder.Link(victim, "shared/trace.txt");
  if (lchown(folder.HostPath("shared/trace.txt").c_str(), 12345, 12345) != 0) {
    GTEST_SKIP() << "cannot give a link to another user";
  }
  auto environment = PlainEnvironment();
  environment["DOSTRACE"] = folder.HostPath("shared/trace.txt");
  const ToolRun run = RunTool(kTellexit, {"A:"}, folder.Path(), environment);
  ExpectTraceGivenUpAndWorkDone(run, ResultLine("A:", 0));
  EXPECT_EQ(folder.Read("victim.txt"), "mine\n");
}

TEST(Tellexit, ACommandThatNeitherItselfNorTheInterpreterCanStartShows127AndSaysSo) {
  TemporaryFolder folder;
  folder.Write("plain.txt", "not a program\n", 0644);
  std::string dosFolder = "C:" + folder.Path();
  for (char& c : dosFolder) c = c == '/' ? '\\' : c;
  for (const std::string& shell : {dosFolder + "\\missing.com", std::string(), dosFolder,
                                   dosFolder + "\\plain.txt", std::string("/bin/sh")}) {
    auto environment = PlainEnvironment();
    environment["COMSPEC"] = shell;
    const ToolRun run = RunTool(kTellexit, {"nosuchprogram"}, folder.Path(), environment);
    EXPECT_EQ(run.standardOutput, ResultLine("nosuchprogram", 127)) << shell;
    EXPECT_EQ(run.standardError,
              "tellexit: neither the program nor the command interpreter (COMSPEC=" + shell +
                  ") could be started\n");
    EXPECT_EQ(run.exitStatus, 2) << shell;

    const ToolRun drive = RunTool(kTellexit, {"A:"}, folder.Path(), environment);
    EXPECT_EQ(drive.standardOutput, ResultLine("A:", 0)) << shell;
    EXPECT_EQ(drive.standardError, "") << shell;
    EXPECT_EQ(drive.exitStatus, 0) << shell;
  }
}

// COMSPEC naming tellexit hands "/C" on from each level to the next; the chain must end.
TEST(Tellexit, AChainOfToolsEndsAtTheNestingLimitWithAnError) {
  TemporaryFolder folder;
  folder.Link(kTellexit, "te");
  std::string shell = "C:" + folder.Path() + "\\te";
  for (char& c : shell) c = c == '/' ? '\\' : c;
  auto environment = PlainEnvironment();
  environment["COMSPEC"] = shell;
  const ToolRun run = RunTool(kTellexit, {"nosuchprogram"}, folder.Path(), environment);
  EXPECT_EQ(CountLines(run.standardError, ""), 1) << run.standardError;
  EXPECT_NE(run.standardError.find("16 of these tools"), std::string::npos) << run.standardError;
  int results = 0;
  for (std::size_t at = 0; (at = run.standardOutput.find("Exit code", at)) != std::string::npos;
       ++at) {
    ++results;
  }
  EXPECT_EQ(results, 16);
  EXPECT_NE(run.standardOutput.find(ResultLine("/C", 2)), std::string::npos);
}

class WordhuntFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("A.TXT", "Canada is large.\nNothing here.\nOttawa, Canada\n");
    folder.Write("B.TXT", "no match in this one\n");
    folder.Write("C.DOC", "Canada\r\nNew York\r\n");
    folder.Write("Long name.txt", "Canada geese\n");
    folder.Write(".secret.txt", "Canada, hidden\n");
    folder.Write("SUB/D.TXT", "Canada below\n");
  }

  ToolRun Wordhunt(const std::vector<std::string>& arguments) const {
    return RunTool(kWordhunt, arguments, folder.Path(), PlainEnvironment());
  }

  TemporaryFolder folder;
};

TEST_F(WordhuntFolder, SearchesEveryMatchingFileInItsOwnRun) {
  struct Case {
    std::vector<std::string> arguments;
    std::string output;
  };
  const std::vector<Case> cases = {
      {{"Canada", "in", "*.TXT"},
       "---------- A.TXT\nCanada is large.\nOttawa, Canada\n"
       "---------- B.TXT\n"
       "---------- LONGNA~1.TXT\nCanada geese\n"},
      {{"Canada"},
       "---------- A.TXT\nCanada is large.\nOttawa, Canada\n"
       "---------- B.TXT\n"
       "---------- C.DOC\nCanada\n"
       "---------- LONGNA~1.TXT\nCanada geese\n"},
      {{"New York", "in", "*.DOC"}, "---------- C.DOC\nNew York\n"},
      {{"Canada", "in", "SUB"}, "---------- SUB\\D.TXT\nCanada below\n"},
      {{"Canada", "in", "sub/"}, "---------- sub/D.TXT\nCanada below\n"},
      {{"geese", "in", "Long name.txt"}, "---------- LONGNA~1.TXT\nCanada geese\n"},
      // A colon ends the directory part: each match lands right behind "C:".
      {{"Canada", "in", "C:*.TXT"},
       "---------- C:A.TXT\nCanada is large.\nOttawa, Canada\n"
       "---------- C:B.TXT\n"
       "---------- C:LONGNA~1.TXT\nCanada geese\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Wordhunt(c.arguments);
    EXPECT_EQ(run.standardOutput, c.output) << c.arguments[0];
    EXPECT_EQ(run.standardError, "") << c.arguments[0];
    EXPECT_EQ(run.exitStatus, 0);
  }
}

// A path with a blank or a quote is one file for FIND: never the files that its pieces name,
// and never no file at all, which would make FIND read its input instead.
TEST_F(WordhuntFolder, APathWithABlankOrAQuoteIsSearchedAsOneFile) {
  folder.Write("my dir/a.txt", "Canada in my dir\n");
  folder.Write("my", "Canada WRONG my\n");
  folder.Write("dir/a.txt", "Canada WRONG dir\n");
  folder.Write("x\"y/a.txt", "Canada in x quote y\n");
  struct Case {
    std::string files;
    std::string output;
  };
  const std::vector<Case> cases = {
      {"my dir", "---------- my dir\\A.TXT\nCanada in my dir\n"},
      {"x\"y", "---------- x\"y\\A.TXT\nCanada in x quote y\n"},
      {"my dir\\a.txt", "---------- my dir\\A.TXT\nCanada in my dir\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Wordhunt({"Canada", "in", c.files});
    EXPECT_EQ(run.standardOutput, c.output) << c.files;
    EXPECT_EQ(run.standardError, "") << c.files;
  }
  const ToolRun quote =
      RunTool(kWordhunt, {"Canada", "in", "\""}, folder.Path(), PlainEnvironment(), "Canada\n");
  EXPECT_EQ(quote.standardOutput, "");
  EXPECT_EQ(quote.standardError, "FIND: \": No such file or directory\n");
}

// A host path too long for DOS's 63 characters is searched under its 8.3 form when that fits;
// when not even that fits, or the word leaves no room for the path in the tail, the file is
// named on standard error and the run ends with 2, never passed over in silence.
TEST(WordhuntLimits, ALongPathIsSearchedInItsShortFormOrReportedWithStatus2) {
  TemporaryFolder folder;
  const std::string deep = "dddddddddd/eeeeeeeeee/ffffffffff/gggggggggg/hhhhhhhhhh";
  folder.Write(deep + "/longername.txt", "Canada deep\n");
  const std::string deeper = deep + "/iiiiiiiiii";
  folder.Write(deeper + "/longername.txt", "Canada deeper\n");
  const std::string reason = ": longer than the 63 characters of a DOS path; not searched";
  struct Case {
    std::string specification;
    std::string output;
    std::vector<std::string> reported;  // each named on a line of its own, with the limit
  };
  const std::string tooDeep = "DDDDDD~1/EEEEEE~1/FFFFFF~1/GGGGGG~1/HHHHHH~1/IIIIII~1\\LONGER~1.TXT";
  const std::vector<Case> cases = {
      {deep,
       "---------- DDDDDD~1/EEEEEE~1/FFFFFF~1/GGGGGG~1/HHHHHH~1\\LONGER~1.TXT\nCanada deep\n",
       {}},
      // Even in its short form the specification needs 64 characters, with the temporary
      // folder's 8.3 name in front.
      {folder.Path() + "/" + deep + "/*.txt", "", {deep + "/*.txt"}},
      {deeper, "", {tooDeep, deeper}},
  };
  for (const Case& c : cases) {
    const ToolRun run =
        RunTool(kWordhunt, {"Canada", "in", c.specification}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(run.standardOutput, c.output) << c.specification;
    EXPECT_EQ(CountLines(run.standardError, "wordhunt: "), static_cast<int>(c.reported.size()))
        << run.standardError;
    for (const std::string& name : c.reported) {
      EXPECT_NE(run.standardError.find(name + reason + "\n"), std::string::npos)
          << run.standardError;
    }
    EXPECT_EQ(run.exitStatus, c.reported.empty() ? 0 : 2) << c.specification;
  }
}

TEST(WordhuntLimits, AFileThatTheTailCannotCarryWithTheWordIsReported) {
  TemporaryFolder folder;
  folder.Write("A.TXT", "x\n");
  folder.Write("a rather long name.txt", "x\n");
  const ToolRun run =
      RunTool(kWordhunt, {std::string(110, 'x'), "in", "*.TXT"}, folder.Path(), PlainEnvironment());
  EXPECT_EQ(run.standardOutput, "---------- A.TXT\n");
  EXPECT_EQ(run.standardError,
            "wordhunt: ARATHE~1.TXT: with the word, longer than the 120 characters that FIND's "
            "command tail holds for both; not searched\n");
  EXPECT_EQ(run.exitStatus, 2);
}

// A name longer than 8.3 is never cut to the name of another file (A.TXT here). FIND says
// that no such file is there, and so the run has searched nothing it was asked to.
TEST_F(WordhuntFolder, AWildcardOrANameThatMatchesNothingIsHandedToFindAsTyped) {
  for (const char* files : {"*.XYZ", "A.TXTX", "A.TXT.OLD"}) {
    const ToolRun run = Wordhunt({"Canada", "in", files});
    EXPECT_EQ(run.standardOutput, "") << files;
    EXPECT_EQ(run.standardError, "FIND: " + std::string(files) + ": No such file or directory\n");
    EXPECT_EQ(run.exitStatus, 2) << files;
  }
}

// Each file that FIND could not search is named on standard error with the reason, and the run
// ends with 2, however the others went.
TEST(WordhuntNotSearched, EveryFileThatFindCouldNotSearchEndsTheRunWith2) {
  TemporaryFolder folder;
  folder.Write("A.TXT", "hello\n");
  folder.Link("/proc/self/mem", "MEM.TXT");
  folder.Fifo("PIPE.TXT");
  constexpr int kFiles = 30;
  std::vector<std::string> everyFile;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "F" + std::to_string(i) + ".DAT";
    folder.Write(name, "hello\n");
    everyFile.push_back(name + ": Too many open files");
  }
  const std::string wordhunt = "exec " + kWordhunt + " hello in ";
  struct Case {
    std::string command;
    std::vector<std::string> named;
  };
  std::vector<Case> cases = {
      {wordhunt + "'*.TXT'", {"MEM.TXT: Input/output error"}},
      {wordhunt + "PIPE.TXT", {"PIPE.TXT: is a pipe, socket or device; not searched"}},
      {wordhunt + "'*.TXT' >>A.TXT",
       {"A.TXT: is the file the output goes to; not searched", "MEM.TXT: Input/output error"}},
  };
  // Standard input, output and error and the directory searched take the four descriptors.
  // The sanitizers' runtime takes descriptors of its own to check memory, so a tool built with
  // them cannot run on as few as four.
  if (!kSanitized) cases.push_back({"ulimit -n 4; " + wordhunt + "'*.DAT'", everyFile});
  for (const Case& c : cases) {
    const ToolRun run = RunTool("/bin/sh", {"-c", c.command}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(CountLines(run.standardError, "FIND: "), static_cast<int>(c.named.size()))
        << c.command << "\n"
        << run.standardError;
    for (const std::string& line : c.named) {
      EXPECT_NE(run.standardError.find("FIND: " + line + "\n"), std::string::npos)
          << c.command << "\n"
          << run.standardError;
    }
    EXPECT_EQ(run.exitStatus, 2) << c.command;
  }
}

// File modes stop a user without privileges; root, whom they do not stop, runs the tool as
// nobody. The files of a folder that may be read but not searched are each named, not passed
// over because their status cannot be taken.
TEST(WordhuntNotSearched, AFileThatTheUserMayNotReadEndsTheRunWith2) {
  TemporaryFolder folder;
  chmod(folder.Path().c_str(), 0755);
  folder.Write("A.TXT", "hello\n");
  folder.Write("SECRET.TXT", "hello\n", 0);
  folder.Write("nox/a.txt", "hello\n");
  folder.Write("nox/B.TXT", "hello\n");
  folder.Link("a.txt", "nox/link.txt");
  folder.MakeDirectory("nox/sub");
  chmod(folder.HostPath("nox").c_str(), 0644);
  struct Case {
    std::string specification;
    std::string output;
    std::vector<std::string> named;
  };
  const std::vector<Case> cases = {
      {"*.TXT", "---------- A.TXT\nhello\n", {"SECRET.TXT"}},
      {"nox", "", {"nox\\A.TXT", "nox\\B.TXT", "nox\\LINK.TXT"}},
  };
  for (const Case& c : cases) {
    const std::optional<ToolRun> run = RunToolUnprivileged(
        kWordhunt, {"hello", "in", c.specification}, folder.Path(), PlainEnvironment());
    if (!run) GTEST_SKIP() << "cannot run the tool as a user without privileges";
    EXPECT_EQ(run->standardOutput, c.output) << c.specification;
    EXPECT_EQ(CountLines(run->standardError, ""), static_cast<int>(c.named.size()))
        << run->standardError;
    for (const std::string& name : c.named) {
      EXPECT_NE(run->standardError.find("FIND: " + name + ": Permission denied\n"),
                std::string::npos)
          << run->standardError;
    }
    EXPECT_EQ(run->exitStatus, 2) << c.specification;
  }
}

// A name without wildcards searches the one file that FIND itself would open under it, never
// the others that equal it without case, in their 8.3 form or with the blanks taken out.
TEST(WordhuntExactName, ANameWithoutWildcardsSearchesTheOneFileItResolvesTo) {
  TemporaryFolder folder;
  for (const char* name : {"A.TXT", "a.txt", "A.txt", "a.TXT", "a .txt"}) {
    folder.Write(name, "hello " + std::string(name) + "\n");
  }
  struct Case {
    std::string specification;
    std::string line;  // the one line found, or FIND's message
  };
  const std::vector<Case> found = {
      {"a.txt", "hello a.txt"}, {"A.TXT", "hello A.TXT"},   {"A.txt", "hello A.txt"},
      {"a.TXT", "hello a.TXT"}, {"a .txt", "hello a .txt"}, {"A~1.TXT", "hello A.txt"},
  };
  for (const Case& c : found) {
    const ToolRun run =
        RunTool(kWordhunt, {"hello", "in", c.specification}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(CountLines(run.standardOutput, "---------- "), 1) << run.standardOutput;
    EXPECT_NE(run.standardOutput.find("\n" + c.line + "\n"), std::string::npos)
        << c.specification << ": " << run.standardOutput;
    EXPECT_EQ(run.standardError, "") << c.specification;
    EXPECT_EQ(run.exitStatus, 0) << c.specification;
  }
  // No file has these names: a file named as a directory is none.
  const std::vector<Case> missing = {
      {"a  .txt", "No such file or directory"},
      {"a.txt/", "Not a directory"},
      {"a.txt\\", "Not a directory"},
  };
  for (const Case& c : missing) {
    const ToolRun run =
        RunTool(kWordhunt, {"hello", "in", c.specification}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(run.standardOutput, "") << c.specification;
    EXPECT_EQ(run.standardError, "FIND: " + c.specification + ": " + c.line + "\n");
    EXPECT_EQ(run.exitStatus, 2) << c.specification;
  }
}

// A current directory that has gone, or whose path the host cannot take, is said to be so, and
// the run ends with 2: never "not found" for a program that is there, with 0.
TEST(UnusableWorkingDirectory, IsNamedAsTheCauseAndEndsTheRunWith2) {
  TemporaryFolder folder;
  const std::string level(100, 'd');
  const std::string deep =
      "i=0; while [ $i -lt 45 ]; do mkdir " + level + " && cd -P " + level +
      " || exit 99; i=$((i+1)); done\n"
      "printf '#!/bin/sh\\nexit 5\\n' >prog; chmod 755 prog; echo hello >x.txt\n";
  const std::string climb = "rm prog x.txt; i=0; while [ $i -lt 45 ]; do cd -P .. && rmdir " +
                            level + "; i=$((i+1)); done\n";
  const std::string removed = "mkdir gone && cd gone && rmdir ../gone && ";
  struct Case {
    std::string script;
    std::string output;
    std::string error;
  };
  const std::string tooLong = "the current directory cannot be used: File name too long\n";
  const std::vector<Case> cases = {
      {deep + kTellexit + " ./prog; status=$?\n" + climb + "exit $status",
       ResultLine("./prog", 127), "COMMAND: ./prog: " + tooLong},
      {deep + kWordhunt + " hello; status=$?\n" + climb + "exit $status", "",
       "FIND: *.*: " + tooLong},
      {removed + "exec " + kTellexit + " ./prog", ResultLine("./prog", 127),
       "COMMAND: ./prog: the current directory has been removed\n"},
      {removed + "exec " + kWordhunt + " hello", "",
       "FIND: *.*: the current directory has been removed\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool("/bin/sh", {"-c", c.script}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(run.standardOutput, c.output) << c.script;
    EXPECT_EQ(run.standardError, c.error) << c.script;
    EXPECT_EQ(run.exitStatus, 2) << c.script;
  }
}

// A current directory that may be searched but not read still serves every exact name; a
// search of its files says that they cannot be listed.
TEST(UnusableWorkingDirectory, OneThatCannotBeReadIsNamedAsTheCauseOfASearchThatFails) {
  TemporaryFolder folder;
  chmod(folder.Path().c_str(), 0755);
  folder.Write("unread/prog", "#!/bin/sh\nexit 5\n", 0755);
  folder.Write("unread/x.txt", "hello\n");
  chmod(folder.HostPath("unread").c_str(), 0311);
  struct Case {
    std::string tool;
    std::vector<std::string> arguments;
    std::string output;
    std::string error;
    int status;
  };
  const std::vector<Case> cases = {
      {kTellexit, {".\\PROG"}, ResultLine(".\\PROG", 5), "", 0},
      {kWordhunt, {"hello", "in", "X.TXT"}, "---------- X.TXT\nhello\n", "", 0},
      {kWordhunt,
       {"hello"},
       "",
       "FIND: *.*: the current directory cannot be read: Permission denied\n",
       2},
  };
  for (const Case& c : cases) {
    const std::optional<ToolRun> run =
        RunToolUnprivileged(c.tool, c.arguments, folder.HostPath("unread"), PlainEnvironment());
    if (!run) GTEST_SKIP() << "cannot run the tool as a user without privileges";
    EXPECT_EQ(run->standardOutput, c.output) << c.arguments[0];
    EXPECT_EQ(run->standardError, c.error) << c.arguments[0];
    EXPECT_EQ(run->exitStatus, c.status) << c.arguments[0];
  }
}

TEST_F(WordhuntFolder, NeverRunsAFindOfTheCurrentDirectory) {
  folder.Write("FIND.COM", "#!/bin/sh\ntouch ran-from-here\n", 0755);
  const ToolRun run = Wordhunt({"Canada", "in", "A.TXT"});
  EXPECT_EQ(run.standardOutput, "---------- A.TXT\nCanada is large.\nOttawa, Canada\n");
  EXPECT_EQ(folder.Read("ran-from-here"), "");
}

// DOS reads variable names without case, so another spelling of PATH or COMSPEC must not
// lead the search into the current directory.
TEST_F(WordhuntFolder, AnotherSpellingOfPathOrComspecLeadsNowhereElse) {
  folder.Write("find.com", "#!/bin/sh\ntouch ran-from-here\nexit 3\n", 0755);
  for (const char* name : {"Path", "path"}) {
    auto environment = PlainEnvironment();
    environment[name] = ".";
    const ToolRun run = RunTool(kWordhunt, {"Canada", "in", "A.TXT"}, folder.Path(), environment);
    EXPECT_EQ(run.standardOutput, "---------- A.TXT\nCanada is large.\nOttawa, Canada\n") << name;
  }
  auto environment = PlainEnvironment();
  environment["comspec"] = "C:" + folder.Path() + "/find.com";
  const ToolRun run = RunTool(kTellexit, {"nosuchprogram"}, folder.Path(), environment);
  EXPECT_EQ(run.standardOutput, ResultLine("nosuchprogram", 127));
  EXPECT_EQ(folder.Read("ran-from-here"), "");
}

// A closed standard output ends the tool at its first write; no file that it opens, the trace
// here, takes the output's place.
TEST(ClosedOutput, EndsTheToolWithOneLineAndNothingLandsInTheTrace) {
  TemporaryFolder folder;
  folder.Write("A.TXT", "Canada\n");
  auto environment = PlainEnvironment();
  environment["DOSTRACE"] = folder.Path() + "/trace.txt";
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"exec " + kTellexit + " A: >&-", "tellexit"},
      {"exec " + kWordhunt + " Canada in A.TXT >&-", "wordhunt"},
      {"exec " + kTellexit + " A: >/dev/full", "tellexit"},
      {"exec " + kWordhunt + " --help >/dev/full", "wordhunt"}};
  for (const auto& [command, tool] : commands) {
    const ToolRun run = RunTool("/bin/sh", {"-c", command}, folder.Path(), environment);
    EXPECT_EQ(run.exitStatus, 1) << command;
    EXPECT_EQ(run.standardError.rfind(tool + ": write error on standard output: ", 0), 0U)
        << command << ": " << run.standardError;
  }
  const std::string trace = folder.Read("trace.txt");
  EXPECT_EQ(trace.find("Exit code"), std::string::npos) << trace;
  EXPECT_EQ(trace.find("Canada"), std::string::npos) << trace;
}

// Standard output and standard error sent to one file hold their lines in the order in which
// they happened: what the tool and the commands it ran printed is written before the next
// line on the other stream.
TEST(SharedOutput, OutputAndErrorLinesKeepTheirOrderInOneFile) {
  TemporaryFolder folder;
  const std::string word(110, 'w');
  folder.Write("A.TXT", word + " in A\n");
  folder.Write("B rather long name.txt", word + "\n");
  folder.Write("Z.TXT", word + " in Z\n");
  auto environment = PlainEnvironment();
  environment["COMSPEC"] = "";
  struct Case {
    std::vector<std::string> command;
    std::string both;
  };
  const std::vector<Case> cases = {
      {{kWordhunt, word, "in", "*.TXT"},
       "---------- A.TXT\n" + word + " in A\n" +
           "wordhunt: BRATHE~1.TXT: with the word, longer than the 120 characters that FIND's "
           "command tail holds for both; not searched\n"
           "---------- Z.TXT\n" +
           word + " in Z\n"},
      {{kTellexit, "nosuchprogram"},
       "tellexit: neither the program nor the command interpreter (COMSPEC=) could be started\n" +
           ResultLine("nosuchprogram", 127)},
  };
  // FIND's own error lines come between the lines of the files around them.
  TemporaryFolder found;
  found.Write("A.TXT", "hello from A\n");
  found.Link("/proc/self/mem", "M.TXT");
  found.Write("Z.TXT", "hello from Z\n");
  const ToolRun shared = RunTool("/bin/sh", {"-c", "exec \"$0\" hello > B.OUT 2>&1", kWordhunt},
                                 found.Path(), environment);
  EXPECT_EQ(found.Read("B.OUT"),
            "---------- A.TXT\nhello from A\n"
            "FIND: B.OUT: is the file the output goes to; not searched\n"
            "FIND: M.TXT: Input/output error\n"
            "---------- Z.TXT\nhello from Z\n");
  EXPECT_EQ(shared.exitStatus, 2);
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"-c", "\"$0\" \"$@\" > both.out 2>&1"};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    const ToolRun run = RunTool("/bin/sh", arguments, folder.Path(), environment);
    EXPECT_EQ(folder.Read("both.out"), c.both) << c.command[0];
    EXPECT_EQ(run.exitStatus, 2) << c.command[0];
  }
}

TEST(CommandLine, ALineLongerThanADosTailCarriesIsRefused) {
  TemporaryFolder folder;
  folder.Write("A.TXT", "x\n");
  for (const std::string& tool : {kWordhunt, kTellexit}) {
    const ToolRun run = RunTool(tool, {std::string(130, 'x')}, folder.Path(), PlainEnvironment());
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.standardOutput, "");
    EXPECT_NE(run.standardError.find("126"), std::string::npos);
    EXPECT_EQ(CountLines(run.standardError, ""), 1);
  }
}

TEST(LargeDirectory, EveryFileIsSearchedOnce) {
  TemporaryFolder folder;
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    folder.Write("F" + std::to_string(i) + ".TXT", i % 1000 == 0 ? "needle\n" : "hay\n");
  }
  const ToolRun run =
      RunTool(kWordhunt, {"needle", "in", "*.TXT"}, folder.Path(), PlainEnvironment());
  EXPECT_EQ(CountLines(run.standardOutput, "---------- "), kFiles);
  EXPECT_EQ(CountLines(run.standardOutput, "needle"), kFiles / 1000);
  EXPECT_EQ(run.exitStatus, 0);
}

// A directory whose reading fails part way is searched for the names read before the failure;
// standard error says that the listing broke off, and the run ends with 2, not with 0 as if
// every file had been searched.
TEST(LargeDirectory, AListingThatBreaksOffIsNamedAndEndsTheRunWith2) {
  TemporaryFolder folder;
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) folder.Write("cut/F" + std::to_string(i) + ".TXT", "needle\n");
  auto environment = PlainEnvironment();
  environment["LD_PRELOAD"] = CUT_LISTING_LIBRARY;
  // The sanitizers' runtime would refuse to run behind a library loaded ahead of it.
  environment["ASAN_OPTIONS"] = "verify_asan_link_order=0";
  const ToolRun run = RunTool(kWordhunt, {"needle", "in", "cut"}, folder.Path(), environment);
  EXPECT_LT(CountLines(run.standardOutput, "---------- "), kFiles);
  EXPECT_EQ(run.standardError,
            "wordhunt: cut\\*.*: the directory's listing broke off: Input/output error; the "
            "names after the break not searched\n");
  EXPECT_EQ(run.exitStatus, 2);
}

// Reading ahead on many cores shows nothing that one core would not: the same output, in the
// same order, the same refusal of the file the output goes to, and the same trace.
TEST(ReadingAhead, ManyCoresPrintWhatOneCorePrints) {
  TemporaryFolder folder;
  TemporaryFolder traces;
  const std::vector<std::string> contents = {"Canada first\nnone\n",
                                             "none\n",
                                             "",
                                             "ends in Canada",
                                             "Canada\r\nCRLF\r\n",
                                             "a carriage return last Canada\r",
                                             "two\nlines Canada\nthree Canada\n"};
  // Enough files that the search reads ahead where the machine has the cores for it.
  for (std::size_t i = 0; i < 600; ++i) {
    folder.Write("F" + std::to_string(1000 + i) + ".TXT", contents[i % contents.size()]);
  }
  std::string large;
  while (large.size() <= 256 * 1024) large += "a line of a large file\nCanada in it\n";
  folder.Write("LARGE.TXT", large);
  ASSERT_EQ(symlink("F1000.TXT", folder.HostPath("LINK.TXT").c_str()), 0);
  const auto run = [&](const std::string& trace) {
    std::map<std::string, std::string> environment = PlainEnvironment();
    environment["DOSTRACE"] = traces.HostPath(trace);
    const ToolRun shell =
        RunTool("/bin/sh", {"-c", kWordhunt + " Canada > OUT.TXT"}, folder.Path(), environment);
    return std::make_pair(shell, folder.Read("OUT.TXT"));
  };
  const auto [many, manyOutput] = run("many");
  const auto [single, singleOutput] = OnOneCpu([&] { return run("one"); });
  EXPECT_EQ(manyOutput, singleOutput);
  EXPECT_EQ(CountLines(singleOutput, "---------- "), 602);
  EXPECT_NE(singleOutput.find("---------- F1005.TXT\na carriage return last Canada\r\n"),
            std::string::npos);
  EXPECT_EQ(many.standardError, "FIND: OUT.TXT: is the file the output goes to; not searched\n");
  EXPECT_EQ(many.standardError, single.standardError);
  EXPECT_EQ(many.exitStatus, single.exitStatus);
  EXPECT_EQ(traces.Read("many"), traces.Read("one"));
}

// The files that the run itself writes, standard output, standard error and the trace, are
// searched as they stand at their turn, as on one core, wherever they lie: never read ahead
// while they are still being written. The links to /proc/self/mem give error lines, and the
// word is in them, in the trace's lines and in the other files.
TEST(ReadingAhead, TheFilesTheRunWritesAreSearchedAsTheyStandAtTheirTurn) {
  TemporaryFolder folder;
  // Enough files that the search reads ahead where the machine has the cores for it.
  for (int i = 1000; i < 1600; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    if (i % 3 == 0) {
      folder.Link("/proc/self/mem", name);
    } else {
      folder.Write(name, "TXT in " + std::to_string(i) + "\n");
    }
  }
  std::map<std::string, std::string> environment = PlainEnvironment();
  environment["DOSTRACE"] = "MTRACE.TXT";
  const auto run = [&] {
    RunTool("/bin/sh",
            {"-c", "rm -f OUT ZERR.TXT MTRACE.TXT; exec " + kWordhunt + " TXT > OUT 2> ZERR.TXT"},
            folder.Path(), environment);
    return folder.Read("OUT");
  };
  const auto section = [](const std::string& output, const std::string& name) {
    const std::string header = "---------- " + name + "\n";
    const std::size_t start = output.find(header);
    if (start == std::string::npos) return std::string();
    const std::size_t end = output.find("---------- ", start + header.size());
    return output.substr(start + header.size(), end - start - header.size());
  };
  const std::string single = OnOneCpu(run);
  EXPECT_GT(CountLines(section(single, "ZERR.TXT"), "FIND: "), 0) << single;
  EXPECT_GT(CountLines(section(single, "MTRACE.TXT"), "find-next"), 0) << single;
  EXPECT_NE(folder.Read("ZERR.TXT").find("FIND: OUT: is the file the output goes to"),
            std::string::npos);
  for (int repeat = 0; repeat < 3; ++repeat) {
    const std::string many = run();
    EXPECT_EQ(section(many, "ZERR.TXT"), section(single, "ZERR.TXT"));
    EXPECT_EQ(section(many, "MTRACE.TXT"), section(single, "MTRACE.TXT"));
    EXPECT_EQ(many, single);
  }
}

}  // namespace
}  // namespace end_to_end
