// Simulated PC. The order in which the launcher tries a program's candidate paths, and what it
// leaves in pathBuffer and pathCursor when one starts.
#include <gtest/gtest.h>

#include "launcher/launcher_bench.h"

namespace {

using launcher_test::LauncherBench;
using test_support::FromText;
using toolkit::Program;

using Requests = std::vector<std::string>;

// With PATH=C:\DOS;C:\UTIL and nothing to find: the name itself, then each directory, then
// the interpreter. A name without extension is tried with ".com", then ".exe"; the extension
// is looked for in the name part only, behind the last backslash, slash or colon.
TEST(TryCandidate, TriesTheNameThenEachPathDirectoryInOrder) {
  struct Case {
    std::string name;
    Requests requests;
  };
  const std::string shell = "C:\\COMMAND.COM -> no";
  const Case cases[] = {
      {"prog",
       {"prog.com -> no", "prog.exe -> no", "C:\\DOS\\prog.com -> no", "C:\\DOS\\prog.exe -> no",
        "C:\\UTIL\\prog.com -> no", "C:\\UTIL\\prog.exe -> no", shell}},
      {"prog.com",
       {"prog.com -> no", "C:\\DOS\\prog.com -> no", "C:\\UTIL\\prog.com -> no", shell}},
      {"PROG.EXE",
       {"PROG.EXE -> no", "C:\\DOS\\PROG.EXE -> no", "C:\\UTIL\\PROG.EXE -> no", shell}},
      {"read.me", {"read.me -> no", "C:\\DOS\\read.me -> no", "C:\\UTIL\\read.me -> no", shell}},
      {"x.ba", {"x.ba -> no", "C:\\DOS\\x.ba -> no", "C:\\UTIL\\x.ba -> no", shell}},
      {"prog.", {"prog. -> no", "C:\\DOS\\prog. -> no", "C:\\UTIL\\prog. -> no", shell}},
      {"..\\BIN\\PROG",
       {"..\\BIN\\PROG.com -> no", "..\\BIN\\PROG.exe -> no", "C:\\DOS\\..\\BIN\\PROG.com -> no",
        "C:\\DOS\\..\\BIN\\PROG.exe -> no", "C:\\UTIL\\..\\BIN\\PROG.com -> no",
        "C:\\UTIL\\..\\BIN\\PROG.exe -> no", shell}},
      {".\\prog",
       {".\\prog.com -> no", ".\\prog.exe -> no", "C:\\DOS\\.\\prog.com -> no",
        "C:\\DOS\\.\\prog.exe -> no", "C:\\UTIL\\.\\prog.com -> no", "C:\\UTIL\\.\\prog.exe -> no",
        shell}},
      {"C:\\V1.0\\PROG",
       {"C:\\V1.0\\PROG.com -> no", "C:\\V1.0\\PROG.exe -> no", "C:\\DOS\\C:\\V1.0\\PROG.com -> no",
        "C:\\DOS\\C:\\V1.0\\PROG.exe -> no", "C:\\UTIL\\C:\\V1.0\\PROG.com -> no",
        "C:\\UTIL\\C:\\V1.0\\PROG.exe -> no", shell}},
      {"d.ir/prog",
       {"d.ir/prog.com -> no", "d.ir/prog.exe -> no", "C:\\DOS\\d.ir/prog.com -> no",
        "C:\\DOS\\d.ir/prog.exe -> no", "C:\\UTIL\\d.ir/prog.com -> no",
        "C:\\UTIL\\d.ir/prog.exe -> no", shell}},
      {"c:x",
       {"c:x.com -> no", "c:x.exe -> no", "C:\\DOS\\c:x.com -> no", "C:\\DOS\\c:x.exe -> no",
        "C:\\UTIL\\c:x.com -> no", "C:\\UTIL\\c:x.exe -> no", shell}},
      {"..\\A.B\\PROG.EXE",
       {"..\\A.B\\PROG.EXE -> no", "C:\\DOS\\..\\A.B\\PROG.EXE -> no",
        "C:\\UTIL\\..\\A.B\\PROG.EXE -> no", shell}},
  };
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.RunFromHost(c.name, " \r");
    EXPECT_EQ(bench.Requests(), c.requests) << c.name;
  }
}

// A batch file runs only through the interpreter: whatever directory it is named in, and
// whatever follows BAT in its extension, no request is made for it.
TEST(TryCandidate, ABatchFileIsNeverRequested) {
  for (const std::string name : {"x.bat", "X.BAT", "x.Bat", "x.batch", "C:\\V1.0\\X.BAT",
                                 "..\\BIN.OLD\\x.bat", "a.b\\x.bat"}) {
    LauncherBench bench;
    bench.AddChild("C:\\X.BAT");
    bench.AddChild("C:\\DOS\\X.BAT");
    bench.RunFromHost(name, " \r");
    EXPECT_EQ(bench.Requests(), Requests{"C:\\COMMAND.COM -> no"}) << name;
    EXPECT_TRUE(bench.handed.empty()) << name;
  }
}

// A full stop in a directory says nothing about the file: a program in C:\V1.0, or named
// through ..\BIN, is found under its ".com" or ".exe" name.
TEST(TryCandidate, AFullStopInTheDirectoryPartStillGetsTheExtensionsTried) {
  {
    LauncherBench bench({"PATH=C:\\V1.0", "COMSPEC=C:\\COMMAND.COM"});
    bench.AddChild("C:\\V1.0\\PROG.COM");
    bench.RunFromHost("prog", " \r");
    EXPECT_EQ(bench.Requests(),
              (Requests{"prog.com -> no", "prog.exe -> no", "C:\\V1.0\\prog.com -> ok"}));
  }
  {
    LauncherBench bench;
    bench.pc.MakeDirectory("C:\\WORK");
    bench.pc.SetCurrentDirectory('C', "\\WORK");
    bench.AddChild("C:\\BIN\\PROG.EXE");
    bench.RunFromHost("..\\BIN\\PROG", " \r");
    EXPECT_EQ(bench.Requests(), (Requests{"..\\BIN\\PROG.com -> no", "..\\BIN\\PROG.exe -> ok"}));
  }
}

// What a start leaves: pathBuffer holds the candidate that started, ".com" kept, ".exe" cut
// off again, an extension of the caller's own unchanged; pathCursor is behind the element
// that started, or at the start of PATH's value when the name itself started.
TEST(TryCandidate, AStartLeavesTheCandidateInPathBufferAndTheCursorBehindItsElement) {
  struct Case {
    std::vector<std::string> programs;
    std::string name;
    std::string started;
    std::string pathBuffer;
    std::string fromCursor;
  };
  const Case cases[] = {
      {{"C:\\PROG.EXE"}, "prog", "prog.exe", "prog", "C:\\DOS;C:\\UTIL"},
      {{"C:\\PROG.COM"}, "prog", "prog.com", "prog.com", "C:\\DOS;C:\\UTIL"},
      {{"C:\\DOS\\PROG.COM"}, "prog", "C:\\DOS\\prog.com", "C:\\DOS\\prog.com", "C:\\UTIL"},
      {{"C:\\UTIL\\PROG.COM", "C:\\DOS\\PROG.EXE"},
       "prog",
       "C:\\DOS\\prog.exe",
       "C:\\DOS\\prog",
       "C:\\UTIL"},
      {{"C:\\UTIL\\PROG.EXE"}, "prog", "C:\\UTIL\\prog.exe", "C:\\UTIL\\prog", ""},
      {{"C:\\UTIL\\READ.ME"}, "read.me", "C:\\UTIL\\read.me", "C:\\UTIL\\read.me", ""},
      {{"C:\\PROG.COM"}, "C:PROG", "C:PROG.com", "C:PROG.com", "C:\\DOS;C:\\UTIL"},
  };
  for (const Case& c : cases) {
    LauncherBench bench;
    for (const std::string& path : c.programs) bench.AddChild(path);
    std::string pathBuffer;
    std::string fromCursor;
    bool blockSet = false;
    bench.RunFromHost(c.name, " a \r", [&](Program& program) {
      const toolkit::ToolkitState& state = program.state;
      pathBuffer = FromText(state.pathBuffer.data());
      fromCursor = FromText(state.pathCursor);
      blockSet = state.execBlock.commandTail == state.tailStart &&
                 state.tailStart == state.transferArea.data() &&
                 state.execBlock.firstFcb == state.fcb1.data() &&
                 state.execBlock.secondFcb == state.fcb2.data() &&
                 (state.savedStack.offset != 0 || state.savedStack.segment != 0);
    });
    ASSERT_EQ(bench.handed.size(), 1U) << c.name;
    EXPECT_EQ(bench.handed[0].path, c.started) << c.name;
    EXPECT_EQ(bench.Requests().back(), c.started + " -> ok") << c.name;
    EXPECT_EQ(pathBuffer, c.pathBuffer) << c.name;
    EXPECT_EQ(fromCursor, c.fromCursor) << c.name;
    EXPECT_TRUE(blockSet) << c.name;
  }
}

// The elements of PATH are taken as they stand, each ended by a semicolon or the end of the
// value; a backslash is added unless the element ends in one.
TEST(RunProgram, EachElementOfPathGivesOneDirectory) {
  struct Case {
    std::string path;
    Requests requests;
  };
  const Requests name = {"prog.com -> no", "prog.exe -> no"};
  auto then = [&name](const Requests& more) {
    Requests all = name;
    all.insert(all.end(), more.begin(), more.end());
    all.push_back("C:\\COMMAND.COM -> no");
    return all;
  };
  const Case cases[] = {
      {"PATH=C:\\TOOLS\\", then({"C:\\TOOLS\\prog.com -> no", "C:\\TOOLS\\prog.exe -> no"})},
      {"PATH=;C:\\DOS", then({"\\prog.com -> no", "\\prog.exe -> no", "C:\\DOS\\prog.com -> no",
                              "C:\\DOS\\prog.exe -> no"})},
      {"PATH=C:\\DOS;;C:\\UTIL",
       then({"C:\\DOS\\prog.com -> no", "C:\\DOS\\prog.exe -> no", "\\prog.com -> no",
             "\\prog.exe -> no", "C:\\UTIL\\prog.com -> no", "C:\\UTIL\\prog.exe -> no"})},
      {"PATH=C:\\V1.0", then({"C:\\V1.0\\prog.com -> no", "C:\\V1.0\\prog.exe -> no"})},
      {"PATH=C:\\DOS", then({"C:\\DOS\\prog.com -> no", "C:\\DOS\\prog.exe -> no"})},
      {"PATH=C:\\DOS;", then({"C:\\DOS\\prog.com -> no", "C:\\DOS\\prog.exe -> no"})},
      {"PATH=;", then({"\\prog.com -> no", "\\prog.exe -> no"})},
      {"PATH=C:\\MY DIR;X:", then({"C:\\MY DIR\\prog.com -> no", "C:\\MY DIR\\prog.exe -> no",
                                   "X:\\prog.com -> no", "X:\\prog.exe -> no"})},
      {"PATH=", then({})},
      {"NOPATH=C:\\DOS", then({})},
  };
  for (const Case& c : cases) {
    LauncherBench bench({c.path, "COMSPEC=C:\\COMMAND.COM"});
    bench.RunFromHost("prog", " \r");
    EXPECT_EQ(bench.Requests(), c.requests) << c.path;
  }
}

}  // namespace
