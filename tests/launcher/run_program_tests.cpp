// Simulated PC. RunProgram from the caller's side: the tail it passes, the drive select, the
// return code, and what it leaves in the toolkit state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "launcher/launcher_bench.h"

namespace {

using launcher_test::Fcb;
using launcher_test::Hex;
using launcher_test::LauncherBench;
using test_support::AsText;
using test_support::FromText;
using toolkit::Byte;
using toolkit::Program;

// The tail text that WORDHUNT builds for the word Canada and the file C:\DOCS\A.DOC.
constexpr std::string_view kFindTail = " \"Canada\" C:\\DOCS\\A.DOC \r";

// The tail as every candidate gets it, and both FCBs' first twelve bytes, as the record shows.
constexpr std::string_view kFindRequest =
    " tail=17 20 22 43 61 6E 61 64 61 22 20 43 3A 5C 44 4F 43 53 5C 41 2E 44 4F 43 0D"
    " fcb1=00 22 43 41 4E 41 44 41 22 20 20 20 fcb2=03 5C 44 4F 43 53 5C 41 20 44 4F 43";

// Only the interpreter exists on the bench, so the search runs to its end: the bare name, C:\DOS
// and C:\UTIL, each with ".com" and ".exe", make six failed requests, and the seventh starts
// COMMAND.COM. The buffers are copied out inside the host because its toolkit state belongs to the
// program running there.
TEST(RunProgram, FindForAQuotedWordAndAPathTriesSixCandidatesThenTheInterpreter) {
  LauncherBench bench;
  bench.AddChild("C:\\COMMAND.COM");
  std::string transferArea;
  std::string pathBuffer;
  std::string shellPath;
  bench.RunFromHost("find", kFindTail, [&](Program& program) {
    // 27 bytes are the count byte, the 23 counted characters, two carriage returns and the NUL.
    transferArea = Hex(program.state.transferArea.data(), 27);
    // 35 bytes are the count byte, 31 characters, two carriage returns and the NUL. The 31 are the
    // 8 of "/C find " and the 23 of the caller's trimmed tail.
    pathBuffer = Hex(program.state.pathBuffer.data(), 35);
    shellPath = FromText(program.state.shellPath.data());
  });

  // The count is 23: the trailing blank became a carriage return, the caller's follows it.
  EXPECT_EQ(transferArea,
            "17 20 22 43 61 6E 61 64 61 22 20 43 3A 5C 44 4F 43 53 5C 41 2E 44 4F 43 0D 0D 00");
  const std::vector<std::string> candidates = {"find.com",           "find.exe",
                                               "C:\\DOS\\find.com",  "C:\\DOS\\find.exe",
                                               "C:\\UTIL\\find.com", "C:\\UTIL\\find.exe"};
  // The raw record lines are read here instead of Requests(), because they also show the tail and
  // FCB bytes that went with each request.
  const std::vector<std::string> record = bench.pc.RecordOf("exec ");
  ASSERT_EQ(record.size(), candidates.size() + 1);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Each failed try is held against the same tail and FCB bytes, so a try that spoiled either
    // one for the next candidate would show here.
    EXPECT_EQ(record[i], "exec \"" + candidates[i] + "\"" + std::string(kFindRequest) + " -> no");
  }
  // The interpreter gets /C, find, two blanks (the launcher's and the caller's), the quoted
  // word, a blank and the path, with the FCBs that were parsed from the caller's tail.
  EXPECT_EQ(record.back(),
            "exec \"C:\\COMMAND.COM\" tail=1F 2F 43 20 66 69 6E 64 20 20 22 43 61 6E 61 64 61 22 20"
            " 43 3A 5C 44 4F 43 53 5C 41 2E 44 4F 43 0D fcb1=00 22 43 41 4E 41 44 41 22 20 20 20"
            " fcb2=03 5C 44 4F 43 53 5C 41 20 44 4F 43 -> ok");
  EXPECT_EQ(shellPath, "C:\\COMMAND.COM");
  EXPECT_EQ(pathBuffer,
            "1F 2F 43 20 66 69 6E 64 20 20 22 43 61 6E 61 64 61 22 20 43 3A 5C 44 4F 43 53 5C 41 2E"
            " 44 4F 43 0D 0D 00");
  ASSERT_EQ(bench.handed.size(), 1U);
  // Quotes are ordinary characters to the FCB parser: with them the word is exactly 8 characters
  // and fills the name part, leaving the extension blank. In the second word "C:" becomes drive 3,
  // and the rest up to the full stop, "\DOCS\A", is taken as the name, backslashes included.
  EXPECT_EQ(Hex(bench.handed[0].fcb1), Hex(Fcb(0, "\"CANADA\"   ")));
  EXPECT_EQ(Hex(bench.handed[0].fcb2), Hex(Fcb(3, "\\DOCS\\A DOC")));
}

// Directory order outranks extension order: FIND.EXE in C:\DOS wins over FIND.COM in C:\UTIL,
// because both extensions are tried in one directory before the walk moves on. Nothing is
// requested after the first "ok", so the interpreter is not reached either.
TEST(RunProgram, TheFirstCandidateThatStartsEndsTheSearch) {
  LauncherBench bench;
  bench.AddChild("C:\\DOS\\FIND.EXE");
  bench.AddChild("C:\\UTIL\\FIND.COM");
  bench.RunFromHost("find", kFindTail);

  EXPECT_EQ(bench.Requests(),
            (std::vector<std::string>{"find.com -> no", "find.exe -> no", "C:\\DOS\\find.com -> no",
                                      "C:\\DOS\\find.exe -> ok"}));
  ASSERT_EQ(bench.handed.size(), 1U);
  // The child's copy ends at the first carriage return, 25 bytes in all. The second carriage
  // return that the host has in transferArea is not part of it.
  EXPECT_EQ(Hex(bench.handed[0].commandTail),
            "17 20 22 43 61 6E 61 64 61 22 20 43 3A 5C 44 4F 43 53 5C 41 2E 44 4F 43 0D");
}

// The tail text is a single blank, which trimming turns into a carriage return, so the count is 0
// and both FCBs stay blank. The program lies in the last directory, so the walk has used up PATH
// when it starts.
TEST(RunProgram, ACommandInTheLastPathDirectoryGetsAnEmptyTailAndLeavesItsReturnCode) {
  LauncherBench bench;
  bench.AddChild("C:\\UTIL\\INCHAR.COM", {0x2A, toolkit::TerminationType::kNormal});
  std::string transferArea;
  std::string pathBuffer;
  std::uint16_t returnCode = 0;
  bool cursorAtEndOfPath = false;
  bench.RunFromHost("INCHAR", " \r", [&](Program& program) {
    const toolkit::ToolkitState& state = program.state;
    transferArea = Hex(state.transferArea.data(), 4);
    pathBuffer = FromText(state.pathBuffer.data());
    returnCode = state.returnCode;
    // The last element ends at the NUL, not at a semicolon, and the cursor must rest on that NUL.
    // One step further would leave PATH's value and read into whatever follows it in the
    // environment block.
    cursorAtEndOfPath = *state.pathCursor == 0 &&
                        state.pathCursor == state.pathValue + std::strlen("C:\\DOS;C:\\UTIL");
  });

  EXPECT_EQ(transferArea, "00 0D 0D 00");
  EXPECT_EQ(
      bench.Requests(),
      (std::vector<std::string>{"INCHAR.com -> no", "INCHAR.exe -> no", "C:\\DOS\\INCHAR.com -> no",
                                "C:\\DOS\\INCHAR.exe -> no", "C:\\UTIL\\INCHAR.com -> ok"}));
  ASSERT_EQ(bench.handed.size(), 1U);
  EXPECT_EQ(Hex(bench.handed[0].commandTail), "00 0D");
  EXPECT_EQ(Hex(bench.handed[0].fcb1), Hex(toolkit::BlankFcb()));
  EXPECT_EQ(Hex(bench.handed[0].fcb2), Hex(toolkit::BlankFcb()));
  EXPECT_EQ(bench.handed[0].environment, launcher_test::kExampleEnvironment);
  // The low byte is the exit code 0x2A, the high byte 0 for a normal end.
  EXPECT_EQ(returnCode, 0x002A);
  EXPECT_EQ(pathBuffer, "C:\\UTIL\\INCHAR.com");
  EXPECT_TRUE(cursorAtEndOfPath);
}

TEST(RunProgram, ACommandFoundNowhereGoesToTheInterpreterWithATrailingBlank) {
  LauncherBench bench;
  std::string pathBuffer;
  bench.RunFromHost("INCHAR", " \r", [&](Program& program) {
    pathBuffer = Hex(program.state.pathBuffer.data(), 14);
  });
  // The count 0A covers "/C INCHAR ", 3 + 6 + 1 characters. The last blank is the launcher's own
  // separator, added behind the name after the caller's tail was trimmed, so it stays in the
  // count. The caller's blank is the first of the two carriage returns.
  EXPECT_EQ(pathBuffer, "0A 2F 43 20 49 4E 43 48 41 52 20 0D 0D 00");
  EXPECT_EQ(bench.Requests().back(), "C:\\COMMAND.COM -> no");
  // The fetch happens even though no candidate and no interpreter started.
  EXPECT_EQ(bench.ReturnCodeFetches(), 1U);
}

// A name of one character and a colon selects that drive; nothing is formed or started, and
// the return code is not fetched. The character is not tested to be a letter.
TEST(RunProgram, ADriveNameSelectsTheDriveAndTouchesNothingElse) {
  struct Case {
    std::string name;
    std::string selected;
  };
  // The drive number is the character less 'A' in 8 bits, with 0x20 taken off first from 'a'
  // upwards. So 'c' gives 0x63 - 0x20 - 0x41 = 2, and '{' gives 0x7B - 0x20 - 0x41 = 26. Below 'A'
  // the result wraps: '1' is 0x31 - 0x41 = -16, which is 240, and '@' is -1, which is 255.
  const Case cases[] = {{"B:", "select-disk 1"},   {"c:", "select-disk 2"},
                        {"C:", "select-disk 2"},   {"a:", "select-disk 0"},
                        {"z:", "select-disk 25"},  {"1:", "select-disk 240"},
                        {"@:", "select-disk 255"}, {"{:", "select-disk 26"}};
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.pc.CreateDrive('B');
    bool untouched = false;
    bool cursorAtPath = false;
    bench.Host([&](Program& program) {
      toolkit::ToolkitState& state = program.state;
      // This text has a trailing blank on purpose: had the launcher trimmed the tail before it saw
      // the drive name, that blank would have become a carriage return and the comparison of
      // transferArea would fail.
      Byte* text = LauncherBench::PutTail(program, " a b \r");
      // Marks that a fetch of the return code, a newly formed candidate or a cleared FCB would
      // overwrite. Without them a rewrite with the same values could pass for no write.
      state.returnCode = 0xBEEF;
      state.pathBuffer[0] = 'x';
      state.fcb1[1] = 'y';
      const auto transferArea = state.transferArea;
      const auto pathBuffer = state.pathBuffer;
      const auto fcb1 = state.fcb1;
      const auto fcb2 = state.fcb2;
      const Byte* tailStart = state.tailStart;

      toolkit::RunProgram(program, AsText(c.name), text);

      untouched = state.transferArea == transferArea && state.pathBuffer == pathBuffer &&
                  state.fcb1 == fcb1 && state.fcb2 == fcb2 && state.tailStart == tailStart &&
                  state.returnCode == 0xBEEF;
      // PATH is looked up before the name is recognised as a drive, so the cursor is set even on
      // this way out.
      cursorAtPath =
          state.pathCursor == state.pathValue && FromText(state.pathCursor) == "C:\\DOS;C:\\UTIL";
    });
    EXPECT_EQ(bench.pc.RecordOf("select-disk"), std::vector<std::string>{c.selected}) << c.name;
    EXPECT_TRUE(bench.Requests().empty()) << c.name;
    EXPECT_EQ(bench.ReturnCodeFetches(), 0U) << c.name;
    EXPECT_TRUE(untouched) << c.name;
    EXPECT_TRUE(cursorAtPath) << c.name;
  }
}

TEST(RunProgram, SelectingDriveBMakesItCurrentAndKeepsTheLoadTimeReturnCode) {
  LauncherBench bench;
  bench.pc.CreateDrive('B');
  // Starts at a value other than the expected 0, so the check cannot pass unless the host's state
  // was really read.
  std::uint16_t returnCode = 0xFFFF;
  bench.RunFromHost("B:", " \r", [&](Program& program) { returnCode = program.state.returnCode; });
  EXPECT_EQ(bench.pc.CurrentDrive(), 'B');
  EXPECT_EQ(returnCode, 0);
}

// A colon in second place is not enough for a drive select; the name must end right behind it.
// "c:x" is tried whole, with its drive prefix kept.
TEST(RunProgram, ANameLongerThanADriveGoesThroughTheCandidates) {
  LauncherBench bench;
  bench.RunFromHost("c:x", " \r");
  EXPECT_EQ(bench.pc.RecordOf("select-disk").size(), 0U);
  EXPECT_EQ(bench.Requests().front(), "c:x.com -> no");
}

// The low byte is the child's exit code, the high byte how it ended.
TEST(RunProgram, TheReturnCodeHoldsTheExitCodeAndTheTerminationType) {
  struct Case {
    simulated::ExitStatus status;
    std::uint16_t word;
  };
  // The exit code 0xFF shows that the low byte is not sign-extended into the high one: the word is
  // 0x02FF, not 0xFFFF.
  const Case cases[] = {
      {{3, toolkit::TerminationType::kNormal}, 0x0003},
      {{0x41, toolkit::TerminationType::kControlC}, 0x0141},
      {{0xFF, toolkit::TerminationType::kCriticalError}, 0x02FF},
      {{0, toolkit::TerminationType::kResident}, 0x0300},
  };
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.AddChild("C:\\DOS\\CHILD.EXE", c.status);
    std::uint16_t returnCode = 0;
    bench.RunFromHost("child", " \r",
                      [&](Program& program) { returnCode = program.state.returnCode; });
    EXPECT_EQ(returnCode, c.word) << std::hex << c.word;
  }
}

// The batch file itself is not requested, so the child whose code is fetched here is COMMAND.COM.
TEST(RunProgram, TheInterpretersReturnCodeIsFetchedLikeAnyChilds) {
  LauncherBench bench;
  bench.AddChild("C:\\COMMAND.COM", {5, toolkit::TerminationType::kNormal});
  std::uint16_t returnCode = 0;
  bench.RunFromHost("x.bat", " \r",
                    [&](Program& program) { returnCode = program.state.returnCode; });
  EXPECT_EQ(returnCode, 0x0005);
}

// Only trailing blanks leave the count, each becoming a carriage return; a tab stays.
TEST(RunProgram, TrailingBlanksOfTheTailBecomeCarriageReturns) {
  struct Case {
    std::string text;
    std::string passed;        // as the child gets it, length byte through carriage return
    std::string transferArea;  // from byte 0 through the caller's NUL
  };
  // Trimming works backwards from the first carriage return and stops at the first character that
  // is not a blank. In " a \t \r" only the blank behind the tab goes, and the count is 4. In
  // "ab\rcd \r" the count ends at 2, and the blank in front of the second carriage return is left
  // alone.
  const Case cases[] = {
      {" \r", "00 0D", "00 0D 0D 00"},
      {"\r", "00 0D", "00 0D 00"},
      {"   \r", "00 0D", "00 0D 0D 0D 0D 00"},
      {" a  \r", "02 20 61 0D", "02 20 61 0D 0D 0D 00"},
      {" a\t\r", "03 20 61 09 0D", "03 20 61 09 0D 00"},
      {" a \t \r", "04 20 61 20 09 0D", "04 20 61 20 09 0D 0D 00"},
      {"ab\rcd \r", "02 61 62 0D", "02 61 62 0D 63 64 20 0D 00"},
  };
  for (const Case& c : cases) {
    LauncherBench bench;
    bench.AddChild("C:\\DOS\\P.COM");
    std::string transferArea;
    bench.RunFromHost("p", c.text, [&](Program& program) {
      // Two bytes more than the text: the count byte in front of it and the NUL behind it.
      transferArea = Hex(program.state.transferArea.data(), c.text.size() + 2);
      EXPECT_EQ(program.state.tailStart, program.state.transferArea.data());
    });
    ASSERT_EQ(bench.handed.size(), 1U) << c.text;
    EXPECT_EQ(Hex(bench.handed[0].commandTail), c.passed) << c.text;
    EXPECT_EQ(transferArea, c.transferArea) << c.text;
  }
}

// What each way through RunProgram leaves in the fields that outlast it: programName and
// pathValue are set on every call; shellPath only by the interpreter; the exec block and the
// saved stack only by a request.
TEST(RunProgram, LeavesEachFieldAsItsWayThroughDecides) {
  struct Case {
    std::vector<std::string> environment;
    std::string child;
    std::string name;
    std::string pathValue;
    std::string shellPath;
    // Says which buffer the exec block's commandTail points to afterwards: still the guard, the
    // caller's tail, or the shell tail built in pathBuffer.
    enum class Tail { kUntouched, kTransferArea, kPathBuffer } tail;
  };
  using Tail = Case::Tail;
  const std::vector<std::string> noPath = {"COMSPEC=C:\\COMMAND.COM"};
  // In the row without PATH, "p" is first requested with the tail in transferArea, then handed to
  // the interpreter; the last request decides, so pathBuffer is expected.
  const Case cases[] = {
      {launcher_test::kExampleEnvironment, "", "B:", "C:\\DOS;C:\\UTIL", "guard", Tail::kUntouched},
      {launcher_test::kExampleEnvironment, "C:\\DOS\\P.COM", "p", "C:\\DOS;C:\\UTIL", "guard",
       Tail::kTransferArea},
      {launcher_test::kExampleEnvironment, "C:\\COMMAND.COM", "x.bat", "C:\\DOS;C:\\UTIL",
       "C:\\COMMAND.COM", Tail::kPathBuffer},
      {noPath, "C:\\COMMAND.COM", "p", "", "C:\\COMMAND.COM", Tail::kPathBuffer},
      {noPath, "", "B:", "", "guard", Tail::kUntouched},
  };
  for (const Case& c : cases) {
    LauncherBench bench(c.environment);
    bench.pc.CreateDrive('B');
    if (!c.child.empty()) bench.AddChild(c.child);
    bench.Host([&](Program& program) {
      toolkit::ToolkitState& state = program.state;
      Byte* text = LauncherBench::PutTail(program, " a \r");
      const std::string guard = "guard";
      std::copy(guard.begin(), guard.end() + 1, state.shellPath.begin());
      // An address in neither tail buffer, so a pointer left alone can be told from one that was
      // set.
      Byte* const tailGuard = state.scratch.data();
      state.execBlock.commandTail = tailGuard;
      state.savedStack = {0x1234, 0x5678};
      const Byte* name = AsText(c.name);

      toolkit::RunProgram(program, name, text);

      // The pointers are compared, not the characters: the state keeps the caller's own pointer,
      // so the name must live as long as programName is read.
      EXPECT_EQ(state.programName, name) << c.name;
      EXPECT_EQ(FromText(state.pathValue), c.pathValue) << c.name;
      EXPECT_EQ(FromText(state.shellPath.data()), c.shellPath) << c.name;
      const bool requested = c.tail != Tail::kUntouched;
      const bool stackKept =
          state.savedStack.offset == 0x1234 && state.savedStack.segment == 0x5678;
      EXPECT_EQ(stackKept, !requested) << c.name;
      const Byte* expectedTail = c.tail == Tail::kUntouched      ? tailGuard
                                 : c.tail == Tail::kTransferArea ? state.transferArea.data()
                                                                 : state.pathBuffer.data();
      EXPECT_EQ(state.execBlock.commandTail, expectedTail) << c.name;
      // The host is freshly started and has made no request, so the FCB pointers are still null.
      if (!requested) {
        EXPECT_EQ(state.execBlock.firstFcb, nullptr) << c.name;
        EXPECT_EQ(state.execBlock.secondFcb, nullptr) << c.name;
      }
    });
  }
}

// An empty name names no program: trying it would request ".com", ".exe" and a bare "/C".
TEST(RunProgram, AnEmptyNameStartsNothing) {
  LauncherBench bench;
  // The interpreter is present so that a bare "/C" request, if one were made, would start it.
  bench.AddChild("C:\\COMMAND.COM");
  bool untouched = false;
  bench.Host([&](Program& program) {
    Byte* text = LauncherBench::PutTail(program, " a \r");
    const auto transferArea = program.state.transferArea;
    toolkit::RunProgram(program, AsText(""), text);
    untouched = program.state.transferArea == transferArea && program.state.returnCode == 0;
  });
  EXPECT_TRUE(bench.Requests().empty());
  EXPECT_EQ(bench.ReturnCodeFetches(), 0U);
  EXPECT_TRUE(untouched);
}

// Each program owns its toolkit state: a started program that runs the launcher itself keeps
// its child's return code in its own state, and its parent gets only its own exit code.
TEST(RunProgram, AStartedProgramCanRunTheLauncherWithItsOwnState) {
  LauncherBench bench;
  bench.AddChild("C:\\DOS\\INNER.COM", {7, toolkit::TerminationType::kNormal});
  std::uint16_t outerSaw = 0;
  // OUTER is added directly, not through AddChild, because it must run toolkit code; it therefore
  // leaves no entry in `handed`, and the one entry expected below is INNER's.
  bench.pc.AddProgram("C:\\UTIL\\OUTER.COM", [&](simulated::RunningProgram& running) {
    Program outer(running.dos);
    toolkit::ParseCommandTail(outer);
    toolkit::StartUp(outer);
    Byte* text = LauncherBench::PutTail(outer, " \r");
    toolkit::RunProgram(outer, AsText("inner"), text);
    outerSaw = outer.state.returnCode;
    // One is added so that the host's 8 can only be OUTER's exit code; INNER's 7 showing up there
    // would mean that the two states were mixed.
    return simulated::ExitStatus{static_cast<Byte>(outer.state.returnCode + 1)};
  });
  std::uint16_t hostSaw = 0;
  bench.RunFromHost("outer", " \r", [&](Program& program) { hostSaw = program.state.returnCode; });
  EXPECT_EQ(outerSaw, 0x0007);
  EXPECT_EQ(hostSaw, 0x0008);
  ASSERT_EQ(bench.handed.size(), 1U);
  // OUTER reaches INNER through a PATH directory, and the path is noted as requested, with the
  // launcher's lower-case ".com".
  EXPECT_EQ(bench.handed[0].path, "C:\\DOS\\inner.com");
}

}  // namespace
