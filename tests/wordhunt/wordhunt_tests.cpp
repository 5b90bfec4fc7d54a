// Simulated PC. WORDHUNT started from the prompt: the runs of `find` it makes, seen from the
// `find` program itself, and what it leaves on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/simulated/simulated_pc.h"
#include "support/dos_text.h"
#include "support/simulated_record.h"
#include "toolkit/enumeration.h"
#include "toolkit/frame.h"
#include "wordhunt/wordhunt.h"

namespace {

using simulated::ExitStatus;
using simulated::RunningProgram;
using simulated::SimulatedPc;
using test_support::AsText;
using test_support::FromText;
using toolkit::Byte;
using toolkit::TerminationType;

const std::string kUsage =
    "The format is WORDHUNT: Word in filename.  \"Word\" is case sensitive. \n\r"
    "Accepts wildcards.  Example:  To find what .DOC files contain the word \n\r"
    "\"Canada\" use WORDHUNT: Canada in *.DOC.  You can also enter simply \n\r"
    "WORDHUNT: Canada to search all files in the current directory. \n\r";

// What one run of `find` received.
struct FindRun {
  std::vector<Byte> commandTail;  // length byte through carriage return
  toolkit::FileControlBlock fcb1{};
  toolkit::FileControlBlock fcb2{};
};

// The tail text WORDHUNT hands `find` for a word and a file.
std::string Searched(const std::string& word, const std::string& file) {
  return " \"" + word + "\" " + file;
}

// Drive C. WORDHUNT lies in C:\BIN, `find` in C:\UTIL and the command interpreter in C:\DOS,
// with PATH=C:\DOS;C:\UTIL. The current directory C:\WORK holds, in this order, LONGNAME.DOC,
// B.DOC, a hidden and a system file, NOTES.TXT, the directories OLD.DOC and SUB, and ZETA.DOC;
// C:\DOCS holds A.DOC and B.DOC, and the root ROOT.DOC.
class Wordhunt : public testing::Test {
 protected:
  Wordhunt() {
    pc.CreateDrive('C');
    pc.AddFile("C:\\ROOT.DOC");
    pc.AddProgram("C:\\BIN\\WORDHUNT.COM", simulated::ToolBehaviour(wordhunt::MainRoutine));
    pc.AddProgram("C:\\UTIL\\FIND.COM", [this](RunningProgram& running) {
      runs.push_back({running.commandTail, running.fcb1, running.fcb2});
      if (findBehaviour) findBehaviour(running);
      return runs.size() == 2 ? secondFindEnd : ExitStatus{1, TerminationType::kNormal};
    });
    pc.AddProgram("C:\\DOS\\COMMAND.COM", [](RunningProgram&) { return ExitStatus{}; });
    pc.AddFile("C:\\DOCS\\A.DOC");
    pc.AddFile("C:\\DOCS\\B.DOC");
    pc.AddFile("C:\\WORK\\LONGNAME.DOC");
    pc.AddFile("C:\\WORK\\B.DOC");
    pc.AddFile("C:\\WORK\\HIDDEN.DOC", {}, toolkit::kAttributeHidden);
    pc.AddFile("C:\\WORK\\SYSTEM.DOC", {}, toolkit::kAttributeSystem);
    pc.AddFile("C:\\WORK\\NOTES.TXT");
    pc.MakeDirectory("C:\\WORK\\OLD.DOC");
    pc.AddFile("C:\\WORK\\SUB\\INNER.DOC");
    pc.AddFile("C:\\WORK\\ZETA.DOC");
    pc.SetCurrentDirectory('C', "\\WORK");
    pc.AddEnvironmentEntry("PATH=C:\\DOS;C:\\UTIL");
    pc.AddEnvironmentEntry("COMSPEC=C:\\DOS\\COMMAND.COM");
  }

  // Runs WORDHUNT with a command line, checks that it ended with return code 0, and gives the
  // tail texts that `find` received, one a run.
  std::vector<std::string> Hunt(const std::string& commandLine) {
    pc.ClearRecord();
    runs.clear();
    const ExitStatus status = pc.Run("C:\\BIN\\WORDHUNT.COM", commandLine);
    EXPECT_EQ(status.code, 0) << commandLine;
    EXPECT_EQ(status.type, TerminationType::kNormal) << commandLine;
    // Every program that terminated, WORDHUNT last, did so with return code 0.
    const std::vector<std::string> ends = pc.RecordOf("terminate");
    EXPECT_EQ(ends, std::vector<std::string>(std::max<std::size_t>(ends.size(), 1), "terminate 0"))
        << commandLine;
    std::vector<std::string> tails;
    for (const FindRun& run : runs) tails.push_back(test_support::TailText(run.commandTail));
    return tails;
  }

  std::string Teletyped() const { return test_support::Teletyped(pc); }

  SimulatedPc pc;
  std::vector<FindRun> runs;
  std::function<void(RunningProgram&)> findBehaviour;  // what `find` does besides noting
  ExitStatus secondFindEnd{1, TerminationType::kNormal};  // how the second run of `find` ends
};

TEST_F(Wordhunt, WithoutAWordPrintsTheUsageAndRunsNothing) {
  for (const std::string commandLine : {"", " ,; ", "\"\"", "'' in *.DOC"}) {
    EXPECT_TRUE(Hunt(commandLine).empty()) << '[' << commandLine << ']';
    EXPECT_EQ(Teletyped(), kUsage) << '[' << commandLine << ']';
    EXPECT_TRUE(pc.RecordOf("exec").empty()) << '[' << commandLine << ']';
    EXPECT_TRUE(pc.RecordOf("find-").empty()) << '[' << commandLine << ']';
  }
  EXPECT_EQ(pc.StandardOutput(), "");
}

struct HuntCase {
  std::string commandLine;
  std::vector<std::string> tails;
};

void ExpectHunts(const std::vector<HuntCase>& cases,
                 const std::function<std::vector<std::string>(const std::string&)>& hunt) {
  for (const HuntCase& c : cases) EXPECT_EQ(hunt(c.commandLine), c.tails) << c.commandLine;
}

TEST_F(Wordhunt, RunsFindOnceForEveryMatchingOrdinaryFileInSearchOrder) {
  const std::vector<std::string> everyFile = {
      Searched("Canada", "LONGNAME.DOC"), Searched("Canada", "B.DOC"),
      Searched("Canada", "NOTES.TXT"), Searched("Canada", "ZETA.DOC")};
  const std::vector<std::string> docFiles = {Searched("Canada", "LONGNAME.DOC"),
                                             Searched("Canada", "B.DOC"),
                                             Searched("Canada", "ZETA.DOC")};
  ExpectHunts(
      {
          // No specification: every ordinary file of the current directory, no hidden or
          // system file, no directory, nothing inside SUB.
          {"Canada", everyFile},
          {"Canada in \"\"", everyFile},
          // LONGNAME.DOC and then B.DOC: nothing of the longer name is left behind.
          {"Canada in *.DOC", docFiles},
          // The filler is never read: any word serves, and without one the specification
          // stands in its place and is not read either.
          {"Canada for *.DOC", docFiles},
          {"Canada *.DOC", everyFile},
          {"Canada in *.DOC NOTES.TXT more", docFiles},
          // The word keeps its case.
          {"cAnAdA in B.DOC", {Searched("cAnAdA", "B.DOC")}},
      },
      [this](const std::string& line) { return Hunt(line); });
}

TEST_F(Wordhunt, AQuotedWordIsOneArgumentPlacedBetweenDoubleQuotesUnchanged) {
  ExpectHunts(
      {
          {"\"New York\" in B.DOC", {Searched("New York", "B.DOC")}},
          {"'New York' in B.DOC", {Searched("New York", "B.DOC")}},
          {"'say \"hi\"' in B.DOC", {Searched("say \"hi\"", "B.DOC")}},
          {"'a,b;c' in B.DOC", {Searched("a,b;c", "B.DOC")}},
          // An unclosed quote makes the rest of the line the word; no specification is left.
          {"\"New York in *.DOC",
           {Searched("New York in *.DOC", "LONGNAME.DOC"), Searched("New York in *.DOC", "B.DOC"),
            Searched("New York in *.DOC", "NOTES.TXT"), Searched("New York in *.DOC", "ZETA.DOC")}},
      },
      [this](const std::string& line) { return Hunt(line); });
}

TEST_F(Wordhunt, ADirectoryStandsForEveryOrdinaryFileInIt) {
  const std::vector<std::string> docs = {Searched("x", "C:\\DOCS\\A.DOC"),
                                         Searched("x", "C:\\DOCS\\B.DOC")};
  ExpectHunts(
      {
          {"x in C:\\DOCS", docs},
          {"x in C:\\DOCS\\", docs},
          {"x in C:\\DOCS\\*.DOC", docs},
          {"x in c:\\docs", {Searched("x", "c:\\docs\\A.DOC"), Searched("x", "c:\\docs\\B.DOC")}},
          // A "/" ends the directory part just as a backslash does.
          {"x in C:/DOCS/", {Searched("x", "C:/DOCS/A.DOC"), Searched("x", "C:/DOCS/B.DOC")}},
          {"x in C:/DOCS/*.DOC", {Searched("x", "C:/DOCS/A.DOC"), Searched("x", "C:/DOCS/B.DOC")}},
          {"x in C:/DOCS", {Searched("x", "C:/DOCS\\A.DOC"), Searched("x", "C:/DOCS\\B.DOC")}},
          {"x in SUB", {Searched("x", "SUB\\INNER.DOC")}},
          {"x in .",
           {Searched("x", ".\\LONGNAME.DOC"), Searched("x", ".\\B.DOC"),
            Searched("x", ".\\NOTES.TXT"), Searched("x", ".\\ZETA.DOC")}},
          {"x in ..", {Searched("x", "..\\ROOT.DOC")}},
          // C: alone is the root of drive C, not its current directory.
          {"x in C:", {Searched("x", "C:\\ROOT.DOC")}},
          {"x in \\", {Searched("x", "\\ROOT.DOC")}},
      },
      [this](const std::string& line) { return Hunt(line); });
}

TEST_F(Wordhunt, ASpecificationWithoutMatchIsHandedToFindOnceAsTyped) {
  ExpectHunts(
      {
          {"Canada in *.XYZ", {Searched("Canada", "*.XYZ")}},
          {"Canada in nosuch.doc", {Searched("Canada", "nosuch.doc")}},
          {"Canada in C:\\NODIR\\*.*", {Searched("Canada", "C:\\NODIR\\*.*")}},
          {"Canada in HIDDEN.DOC", {Searched("Canada", "HIDDEN.DOC")}},
          {"Canada in C:/NODIR/", {Searched("Canada", "C:/NODIR/")}},
          // A single blank is refused by the search and becomes the file. It goes between
          // quotes, as every path with a blank does, so `find` is given that file rather than
          // none, which would make it read its input.
          {"Canada in \" \"", {" \"Canada\" \" \""}},
      },
      [this](const std::string& line) { return Hunt(line); });
}

TEST_F(Wordhunt, TheTailAndTheFcbsForFindAreExactlyAsDosPassesThem) {
  ASSERT_EQ(Hunt("Canada in C:\\DOCS\\A.DOC").size(), 1u);
  const std::vector<Byte> tail = {0x17, 0x20, 0x22, 0x43, 0x61, 0x6E, 0x61, 0x64, 0x61,
                                  0x22, 0x20, 0x43, 0x3A, 0x5C, 0x44, 0x4F, 0x43, 0x53,
                                  0x5C, 0x41, 0x2E, 0x44, 0x4F, 0x43, 0x0D};
  EXPECT_EQ(runs[0].commandTail, tail);
  // The FCBs as the launcher filled them from the first two words of the tail.
  EXPECT_EQ(pc.RecordOf("exec \"C:\\UTIL\\find.com\""),
            std::vector<std::string>{
                "exec \"C:\\UTIL\\find.com\" tail=17 20 22 43 61 6E 61 64 61 22 20 43 3A 5C 44 4F "
                "43 53 5C 41 2E 44 4F 43 0D fcb1=00 22 43 41 4E 41 44 41 22 20 20 20 fcb2=03 5C "
                "44 4F 43 53 5C 41 20 44 4F 43 -> ok"});
  // `find` is looked for in the current directory, then along PATH.
  std::vector<std::string> requests;
  for (const std::string& line : pc.RecordOf("exec ")) {
    requests.push_back(line.substr(0, line.find(" tail=")));
  }
  EXPECT_EQ(requests, (std::vector<std::string>{
                          "exec \"find.com\"", "exec \"find.exe\"", "exec \"C:\\DOS\\find.com\"",
                          "exec \"C:\\DOS\\find.exe\"", "exec \"C:\\UTIL\\find.com\""}));
}

// SearchFile on its own, inside a program whose search of C:\\DOCS is under way: the tail it
// builds in transferArea, as `find` sees it there while it runs, and the search state it puts
// back afterwards.
TEST_F(Wordhunt, SearchFileBuildsTheTailOverTheSearchAndPutsTheSearchBack) {
  std::vector<Byte> duringFind;
  std::string afterwards;
  pc.AddProgram("C:\\BIN\\HOST.COM", [&](RunningProgram& running) {
    toolkit::Program program(running.dos);
    wordhunt::WordhuntData data;
    toolkit::ParseCommandTail(program);
    toolkit::StartUp(program);
    toolkit::ToolkitState& state = program.state;
    const std::string specification = "C:\\DOCS\\*.DOC";
    EXPECT_TRUE(toolkit::FirstMatch(program, AsText(specification)));
    std::copy(state.pathBuffer.begin(), state.pathBuffer.end(), data.currentFile.begin());
    const auto transferArea = state.transferArea;
    const auto pathBuffer = state.pathBuffer;
    const std::uint16_t nameStart = state.nameStart;
    findBehaviour = [&](RunningProgram&) {
      duringFind.assign(state.transferArea.begin(), state.transferArea.begin() + 27);
    };

    wordhunt::SearchFile(program, data);

    EXPECT_EQ(state.transferArea, transferArea);
    EXPECT_EQ(state.pathBuffer, pathBuffer);
    EXPECT_EQ(state.nameStart, nameStart);
    EXPECT_EQ(pc.TransferAddress(), state.transferArea.data());
    EXPECT_TRUE(toolkit::NextMatch(program));
    afterwards = FromText(state.pathBuffer.data());
    return ExitStatus{};
  });
  pc.Run("C:\\BIN\\HOST.COM", "Canada");

  // From byte 1 the blank, the quoted word, a blank, the path, a blank, a carriage return and
  // the NUL; the launcher has written the count 23 in front and turned the last blank into a
  // carriage return.
  const std::vector<Byte> tail = {0x17, 0x20, 0x22, 0x43, 0x61, 0x6E, 0x61, 0x64, 0x61,
                                  0x22, 0x20, 0x43, 0x3A, 0x5C, 0x44, 0x4F, 0x43, 0x53,
                                  0x5C, 0x41, 0x2E, 0x44, 0x4F, 0x43, 0x0D, 0x0D, 0x00};
  EXPECT_EQ(duringFind, tail);
  EXPECT_EQ(afterwards, "C:\\DOCS\\B.DOC");
}

// A PC with no `find` anywhere along PATH: the command interpreter is given "/C find" and the
// whole tail, as the launcher builds it for a name it did not find.
TEST(WordhuntWithoutFind, ReachesFindThroughTheCommandInterpreterWithTheWholeLine) {
  SimulatedPc pc;
  pc.CreateDrive('C');
  pc.AddProgram("C:\\BIN\\WORDHUNT.COM", simulated::ToolBehaviour(wordhunt::MainRoutine));
  std::vector<std::vector<Byte>> tails;
  pc.AddProgram("C:\\DOS\\COMMAND.COM", [&tails](RunningProgram& running) {
    tails.push_back(running.commandTail);
    return ExitStatus{};
  });
  pc.AddFile("C:\\DOCS\\A.DOC");
  pc.AddEnvironmentEntry("PATH=C:\\DOS;C:\\UTIL");
  pc.AddEnvironmentEntry("COMSPEC=C:\\DOS\\COMMAND.COM");
  pc.Run("C:\\BIN\\WORDHUNT.COM", "Canada in C:\\DOCS\\*.DOC");
  const std::string tail = "\x1F/C find  \"Canada\" C:\\DOCS\\A.DOC\r";
  EXPECT_EQ(tails, std::vector<std::vector<Byte>>{std::vector<Byte>(tail.begin(), tail.end())});
}

// A run of `find` that ends with 2 (a file it could not search, output it could not write):
// the files behind it are still searched, and WORDHUNT ends with 2. Another code, or a 2 that
// Ctrl-C left, leaves WORDHUNT's 0.
TEST_F(Wordhunt, EndsWithTwoAfterARunOfFindThatEndedWithTwo) {
  const std::vector<std::pair<ExitStatus, int>> cases = {
      {{2, TerminationType::kNormal}, 2},
      {{0, TerminationType::kNormal}, 0},
      {{3, TerminationType::kNormal}, 0},
      {{2, TerminationType::kControlC}, 0},
  };
  for (const auto& [findEnd, expected] : cases) {
    secondFindEnd = findEnd;
    runs.clear();
    const ExitStatus status = pc.Run("C:\\BIN\\WORDHUNT.COM", "Canada in *.DOC");
    EXPECT_EQ(runs.size(), 3U);
    EXPECT_EQ(status.code, expected) << int{findEnd.code};
  }
}

TEST_F(Wordhunt, TheSearchGoesOnAfterFindRunsSearchesOfItsOwn) {
  // This `find` searches C:\DOCS through to its end in its own transfer area, the one DOS
  // gives it at its start; WORDHUNT's next match must still come from WORDHUNT's search.
  int seenByFind = 0;
  findBehaviour = [&seenByFind](RunningProgram& running) {
    const std::string specification = "C:\\DOCS\\*.*";
    if (!running.dos.FindFirst(AsText(specification), 0)) return;
    do {
      ++seenByFind;
    } while (running.dos.FindNext());
  };
  EXPECT_EQ(Hunt("Canada in *.DOC"), (std::vector<std::string>{Searched("Canada", "LONGNAME.DOC"),
                                                               Searched("Canada", "B.DOC"),
                                                               Searched("Canada", "ZETA.DOC")}));
  EXPECT_EQ(seenByFind, 6);  // two matches in each of three runs
}

TEST_F(Wordhunt, AFindThatIsItselfWordhuntLeavesTheOuterSearchGoing) {
  // The inner WORDHUNT reads the outer tail: the word Canada and the path as its filler, so it
  // searches every file of the current directory before the outer search goes on.
  bool inner = false;
  findBehaviour = [&inner](RunningProgram& running) {
    if (inner) return;
    inner = true;
    wordhunt::MainRoutine(running.dos);
    inner = false;
  };
  std::vector<std::string> expected;
  for (const std::string outer : {"C:\\DOCS\\A.DOC", "C:\\DOCS\\B.DOC"}) {
    expected.push_back(Searched("Canada", outer));
    for (const std::string file : {"LONGNAME.DOC", "B.DOC", "NOTES.TXT", "ZETA.DOC"}) {
      expected.push_back(Searched("Canada", file));
    }
  }
  EXPECT_EQ(Hunt("Canada in C:\\DOCS"), expected);
}

// The tail for `find` lies in the 127 bytes of transferArea behind its length byte: the word
// and the path may have 120 characters together. currentFile holds 63 characters.
TEST_F(Wordhunt, AFileThatTheTailCannotCarryWithTheWordIsNotSearched) {
  const std::string word(115, 'w');  // with B.DOC exactly 120 characters
  EXPECT_EQ(Hunt(word + " in *.*"), std::vector<std::string>{Searched(word, "B.DOC")});
  // LONGNAME.DOC, NOTES.TXT and ZETA.DOC were passed over whole: no find ran on a cut path.
  // Each is reported.
  EXPECT_EQ(pc.RecordOf("exec").size(), 5u);
  const std::string reason =
      "\": with the word, longer than the 120 characters that FIND's command tail holds for "
      "both; not searched";
  EXPECT_EQ(pc.RecordOf("limit"),
            (std::vector<std::string>{"limit \"LONGNAME.DOC" + reason, "limit \"NOTES.TXT" + reason,
                                      "limit \"ZETA.DOC" + reason}));
  EXPECT_TRUE(Hunt(word + "w in B.DOC").empty());
  EXPECT_TRUE(pc.RecordOf("exec").empty());
}

TEST_F(Wordhunt, ASpecificationTooLongForCurrentFileIsNotHandedToFind) {
  const std::string longest(63, 'N');  // no match; fits currentFile with its NUL
  EXPECT_EQ(Hunt("Canada in " + longest), std::vector<std::string>{Searched("Canada", longest)});
  EXPECT_TRUE(Hunt("Canada in " + longest + "N").empty());
  EXPECT_TRUE(pc.RecordOf("exec").empty());
  EXPECT_EQ(
      pc.RecordOf("limit"),
      std::vector<std::string>{"limit \"" + longest +
                               "N\": longer than the 63 characters of a DOS path; not searched"});
}

}  // namespace
