// POSIX only. COMMAND /C: batch files through /bin/sh, bare names along the host PATH and never
// in the current directory, the codes for a missing or unrunnable program, and its usage.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>
#include <string>
#include <vector>

#include "builtin_run.h"
#include "platform/posix/builtins/builtins.h"
#include "platform/posix/host_directory.h"
#include "support/scoped_state.h"
#include "support/temporary_folder.h"

namespace {

using builtins_test::CapturedRun;
using builtins_test::ProgramShare;
using builtins_test::RunCaptured;
using posix::CommandInterpreter;
using posix::ProcessEnd;
using test_support::ScopedVariable;
using test_support::ScopedWorkingDirectory;
using test_support::TemporaryFolder;

// Runs COMMAND on a command tail and compares its two output streams and the way it ended with
// what is expected. Most tests write small scripts into a temporary folder, and some point PATH or
// the working directory there for the rest of the test. The scripts print a text of their own or
// their arguments, so the captured output shows which file ran and what it was given.
CapturedRun Command(const std::string& tail) {
  return RunCaptured([&] {
    // Made inside the captured call, so its console is flushed while standard output still points
    // at the capture file.
    ProgramShare program;
    return CommandInterpreter(program.context, tail);
  });
}

bool Exists(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0;
}

// The brackets show where one argument ends and the next begins: the arguments `a b` and `c` print
// [a b][c]. The exit code 3 shows that the script's own code comes through.
constexpr const char* kShowArguments = "printf '[%s]' \"$@\"; echo; exit 3\n";

TEST(CommandInterpreterTest, RunsABatchFileThroughTheShellWithoutInterpretingItsArguments) {
  TemporaryFolder folder;
  // Not executable: a batch file is read by the shell, not started.
  const std::string script = folder.Write("show.bat", kShowArguments, 0644);
  // The file would appear only if a shell carried out the $(touch ...) in the argument.
  const std::string marker = folder.Path() + "/marker";
  const CapturedRun run =
      Command("/C " + script + " \"a b\" $HOME \"$(touch " + marker + ")\" ';' \r");
  // Double quotes group words and are dropped, while single quotes, $HOME and $(...) arrive as
  // plain text. The blank and the carriage return at the end add no argument.
  EXPECT_EQ(run.standardOutput, "[a b][$HOME][$(touch " + marker + ")][';']\n");
  EXPECT_EQ(run.end.kind, ProcessEnd::Kind::kExited);
  EXPECT_EQ(run.end.value, 3);
  EXPECT_FALSE(Exists(marker));
}

TEST(CommandInterpreterTest, TheBatchExtensionCountsInAnyCaseAndOnlyOnTheName) {
  TemporaryFolder folder;
  const std::string upper = folder.Write("SHOW.BAT", kShowArguments, 0644);
  EXPECT_EQ(Command("/c " + upper + " x").standardOutput, "[x]\n");
  // A directory called x.bat does not make the program in it a batch file.
  const std::string directory = folder.MakeDirectory("x.bat");
  const std::string program = directory + "/prog";
  folder.Write("x.bat/prog", "#!/bin/sh\necho program \"$1\"\n", 0755);
  EXPECT_EQ(Command("/C " + program + " y").standardOutput, "program y\n");
}

// A name without an extension is tried as it is, then as DOS's interpreter tries it: with .COM,
// .EXE and .BAT, in that order; a name that has an extension, or a bare name in the current
// directory, gets none.
TEST(CommandInterpreterTest, ANameWithoutExtensionIsTriedWithComExeAndBat) {
  TemporaryFolder folder;
  const std::string bin = folder.MakeDirectory("bin");
  // Each file prints its own name, so the output tells which candidate was taken. BOTH has no .COM
  // file, which lets .EXE win over .BAT; ALL has all three and gives .COM.
  folder.Write("JOB.BAT", "echo job.bat\n", 0644);
  folder.Write("BOTH.BAT", "echo both.bat\n", 0644);
  folder.Write("BOTH.EXE", "#!/bin/sh\necho both.exe\n", 0755);
  folder.Write("ALL.BAT", "echo all.bat\n", 0644);
  folder.Write("ALL.COM", "#!/bin/sh\necho all.com\n", 0755);
  folder.Write("ALL.EXE", "#!/bin/sh\necho all.exe\n", 0755);
  folder.Write("PLAIN", "#!/bin/sh\necho plain\n", 0755);
  folder.Write("PLAIN.BAT", "echo plain.bat\n", 0644);
  folder.Write("bin/TOOL.BAT", "echo tool.bat\n", 0644);
  folder.Write("HERE.BAT", "echo here.bat\n", 0644);
  const ScopedWorkingDirectory inFolder(folder.Path());
  // PATH holds bin alone: TOOL is found there, while HERE.BAT lies only in the working directory.
  const ScopedVariable path("PATH", bin);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {".\\JOB", "job.bat\n"},
      {".\\job", "job.bat\n"},
      {"C:" + folder.Path() + "/JOB", "job.bat\n"},
      {".\\BOTH", "both.exe\n"},
      {".\\ALL", "all.com\n"},
      {".\\PLAIN", "plain\n"},
      {"TOOL", "tool.bat\n"},
  };
  for (const auto& [name, output] : cases) {
    const CapturedRun run = Command("/C " + name);
    EXPECT_EQ(run.standardOutput, output) << name;
    // Candidates that were tried and not found must leave no message behind.
    EXPECT_EQ(run.standardError, "") << name;
  }
  // JOB.BAT exists but is not tried for JOB.TXT, which brings its own extension. HERE.BAT exists
  // too, but a bare name does not reach the current directory.
  for (const std::string name : {".\\JOB.TXT", "HERE"}) {
    const CapturedRun run = Command("/C " + name);
    EXPECT_EQ(run.standardError, "COMMAND: " + name + ": not found\n");
    EXPECT_EQ(run.end.value, 127) << name;
  }
}

TEST(CommandInterpreterTest, ABareNameIsLookedForAlongThePathAndNeverInTheCurrentDirectory) {
  TemporaryFolder folder;
  const std::string bin = folder.MakeDirectory("bin");
  const std::string work = folder.MakeDirectory("work");
  folder.Write("bin/tool", "#!/bin/sh\necho from bin \"$@\"\n", 0755);
  folder.Write("work/tool", "#!/bin/sh\necho from work\n", 0755);
  folder.Write("work/only", "#!/bin/sh\necho from work\n", 0755);
  const ScopedWorkingDirectory inWork(work);
  const ScopedVariable path("PATH", bin);

  EXPECT_EQ(Command("/C tool 1 2").standardOutput, "from bin 1 2\n");
  // The upper-case name finds the lower-case file, and without arguments "$@" adds nothing to the
  // line.
  EXPECT_EQ(Command("/C TOOL").standardOutput, "from bin\n");
  // The file exists here and is executable, so only the rule for bare names can make this fail.
  const CapturedRun missing = Command("/C only");
  EXPECT_EQ(missing.standardOutput, "");
  EXPECT_EQ(missing.standardError, "COMMAND: only: not found\n");
  EXPECT_EQ(missing.end.value, 127);
  // With a directory the same file runs.
  EXPECT_EQ(Command("/C .\\only").standardOutput, "from work\n");
}

TEST(CommandInterpreterTest, MissingAndUnrunnableProgramsGiveTheirCodes) {
  TemporaryFolder folder;
  // Mode 0644 has no execute permission, which is what leads to the 126 case below.
  const std::string plain = folder.Write("plain", "not a program\n", 0644);
  const std::string directory = folder.MakeDirectory("dir");
  const ScopedVariable path("PATH", folder.Path());
  struct CodeCase {
    std::string tail;
    int code;
    std::string message;
  };
  // 127 stands for a program that was not found, 126 for one that was found but cannot be run. The
  // messages repeat the name as it was typed, DOS path included.
  const std::vector<CodeCase> cases = {
      {"/C " + folder.Path() + "/nothing", 127,
       "COMMAND: " + folder.Path() + "/nothing: not found\n"},
      {"/C nothing", 127, "COMMAND: nothing: not found\n"},
      {"/C Q:\\PROG.EXE", 127, "COMMAND: Q:\\PROG.EXE: not found\n"},
      {"/C " + plain, 126, "COMMAND: " + plain + ": cannot be run: Permission denied\n"},
      {"/C " + directory, 126, "COMMAND: " + directory + ": cannot be run: Is a directory\n"},
  };
  for (const CodeCase& testCase : cases) {
    const CapturedRun run = Command(testCase.tail);
    EXPECT_EQ(run.end.kind, ProcessEnd::Kind::kExited) << testCase.tail;
    EXPECT_EQ(run.end.value, testCase.code) << testCase.tail;
    EXPECT_EQ(run.standardError, testCase.message) << testCase.tail;
  }
}

TEST(CommandInterpreterTest, AnyOtherTailGetsTheUsageLine) {
  // The tails cover no text at all, /C without a name, another switch, /C in second place, /C run
  // together with more letters, and a quoted name that is empty.
  for (const char* tail :
       {"", "   ", "/C", "/C   \r", "/X prog", "prog /C", "/CALL prog", "/C \"\""}) {
    const CapturedRun run = Command(tail);
    EXPECT_EQ(run.standardError, "COMMAND: usage: COMMAND /C name [arguments]\n") << tail;
    EXPECT_EQ(run.end.value, 1) << tail;
  }
}

TEST(CommandInterpreterTest, TheProgramsEndIsItsOwn) {
  TemporaryFolder folder;
  // $$ is the shell's own process number, so the script ends its shell by a signal. The result
  // must carry the signal itself, not an exit code such as 128 + 15 = 143.
  const std::string script = folder.Write("die.bat", "kill -TERM $$\n");
  const CapturedRun run = Command("/C " + script);
  EXPECT_EQ(run.end.kind, ProcessEnd::Kind::kSignalled);
  EXPECT_EQ(run.end.value, SIGTERM);
}

TEST(CommandInterpreterTest, RunsTheSystemDrivesCommandsInProcess) {
  TemporaryFolder folder;
  const std::string file = folder.Write("a.txt", "one\ntwo\n");
  // FIND prints a heading with the file's name and then the matching line; "one" does not match
  // and stays out.
  const CapturedRun run = Command("/C Z:\\FIND.COM \"two\" " + file);
  EXPECT_EQ(run.standardOutput, "---------- " + file + "\ntwo\n");
  EXPECT_EQ(run.end.value, 0);
  // The outer interpreter runs a second one, whose 127 for the missing program must come through
  // as the outer result. The drive letter and the name are in lower case here.
  const CapturedRun nested = Command("/C z:\\command.com /C Z:\\NONE.COM");
  EXPECT_EQ(nested.end.value, 127);
  // The root of the drive is a directory and no program, so it gives 126 like the directory on the
  // host above.
  EXPECT_EQ(Command("/C Z:\\").end.value, 126);
}

}  // namespace
