// Simulated PC. File enumeration: which paths a specification yields, and which find requests
// it makes on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/simulated/simulated_pc.h"
#include "support/dos_text.h"
#include "toolkit/enumeration.h"
#include "toolkit/run_in_program.h"

namespace {

using test_support::AsText;
using test_support::FromText;
using toolkit::Byte;
using toolkit::Program;

std::string PathIn(const Program& program) {
  return FromText(program.state.pathBuffer.data());
}

// The disk: C:\WORK is the current directory; hidden, system and directory entries sit beside
// its ordinary files, and the root holds the volume label.
class Enumeration : public testing::Test {
 protected:
  Enumeration() {
    pc.CreateDrive('C');
    pc.AddFile("C:\\ROOT.DOC");
    pc.AddFile("C:\\DISK1", {}, toolkit::kAttributeVolumeLabel);
    pc.MakeDirectory("C:\\BIN");
    pc.MakeDirectory("C:\\DOCS");
    pc.AddFile("C:\\DOCS\\A.DOC");
    pc.AddFile("C:\\DOCS\\B.DOC");
    pc.MakeDirectory("C:\\EMPTY");
    pc.MakeDirectory("C:\\EMPTY\\INNER");
    pc.MakeDirectory("C:\\WORK");
    pc.AddFile("C:\\WORK\\LONGNAME.DOC");
    pc.AddFile("C:\\WORK\\B.DOC");
    pc.AddFile("C:\\WORK\\HIDDEN.DOC", {}, toolkit::kAttributeHidden);
    pc.AddFile("C:\\WORK\\SYSTEM.DOC", {}, toolkit::kAttributeSystem);
    pc.AddFile("C:\\WORK\\NOTES.TXT");
    pc.MakeDirectory("C:\\WORK\\SUB.DOC");
    pc.AddFile("C:\\WORK\\SUB.DOC\\INNER.DOC");
    pc.SetCurrentDirectory('C', "\\WORK");
  }

  // Runs `body` inside a program on the PC, as a tool's logic runs.
  void Within(const std::function<void(Program&)>& body) {
    toolkit_test::RunInProgram(pc, "C:\\BIN\\PROBE.COM", body);
  }

  // Every path that one search yields, FirstMatch and then NextMatch until no.
  std::vector<std::string> Matches(const std::string& specification) {
    std::vector<std::string> paths;
    Within([&](Program& program) {
      if (!toolkit::FirstMatch(program, AsText(specification))) return;
      paths.push_back(PathIn(program));
      while (toolkit::NextMatch(program)) paths.push_back(PathIn(program));
    });
    return paths;
  }

  // The specifications of the find-first requests in the record, in order.
  std::vector<std::string> FindFirstRequests() const {
    std::vector<std::string> requests;
    const std::string head = "find-first \"";
    for (const std::string& line : pc.RecordOf(head)) {
      requests.push_back(line.substr(head.size(), line.find("\" -> ") - head.size()));
    }
    return requests;
  }

  // The record's lines of the transfer address and the find services.
  std::vector<std::string> SearchCalls() const {
    std::vector<std::string> calls;
    for (const std::string& line : pc.Record()) {
      if (line.starts_with("set-dta") || line.starts_with("find-")) calls.push_back(line);
    }
    return calls;
  }

  simulated::SimulatedPc pc;
};

struct SearchCase {
  std::string specification;
  std::vector<std::string> paths;
  std::vector<std::string> requests;
};

const std::vector<SearchCase>& SpecificationCases() {
  static const std::vector<SearchCase> cases = {
      {"*.DOC", {"LONGNAME.DOC", "B.DOC"}, {"*.DOC"}},
      {"*.*", {"LONGNAME.DOC", "B.DOC", "NOTES.TXT"}, {"*.*"}},
      {"C:\\DOCS\\*.DOC", {"C:\\DOCS\\A.DOC", "C:\\DOCS\\B.DOC"}, {"C:\\DOCS\\*.DOC"}},
      {"C:\\DOCS\\", {"C:\\DOCS\\A.DOC", "C:\\DOCS\\B.DOC"}, {"C:\\DOCS\\*.*"}},
      {"C:\\DOCS", {"C:\\DOCS\\A.DOC", "C:\\DOCS\\B.DOC"}, {"C:\\DOCS", "C:\\DOCS\\*.*"}},
      {".", {".\\LONGNAME.DOC", ".\\B.DOC", ".\\NOTES.TXT"}, {".", ".\\*.*"}},
      {"..", {"..\\ROOT.DOC"}, {"..", "..\\*.*"}},
      {"SUB.DOC", {"SUB.DOC\\INNER.DOC"}, {"SUB.DOC", "SUB.DOC\\*.*"}},
      {"C:", {"C:\\ROOT.DOC"}, {"C:", "C:\\*.*"}},
      // A colon ends the directory part, so each name lands right behind it.
      {"C:*.DOC", {"C:LONGNAME.DOC", "C:B.DOC"}, {"C:*.DOC"}},
      {"\\", {"\\ROOT.DOC"}, {"\\*.*"}},
      {"c:\\docs\\a.doc", {"c:\\docs\\A.DOC"}, {"c:\\docs\\a.doc"}},
      {"C:\\EMPTY\\", {}, {"C:\\EMPTY\\*.*"}},
      {"NOSUCH.DOC", {}, {"NOSUCH.DOC", "NOSUCH.DOC\\*.*"}},
      {"*.XYZ", {}, {"*.XYZ"}},
      {"C:\\DOCS\\Z?.DOC", {}, {"C:\\DOCS\\Z?.DOC"}},
      {"C:\\D?CS\\A.DOC", {}, {"C:\\D?CS\\A.DOC", "C:\\D?CS\\A.DOC\\*.*"}},
      {"  ", {}, {"  ", "  \\*.*"}},
      // A "/" ends the directory part as a backslash does, so each name lands behind it.
      {"C:/DOCS/*.DOC", {"C:/DOCS/A.DOC", "C:/DOCS/B.DOC"}, {"C:/DOCS/*.DOC"}},
      {"C:/DOCS/", {"C:/DOCS/A.DOC", "C:/DOCS/B.DOC"}, {"C:/DOCS/*.*"}},
      {"C:/DOCS", {"C:/DOCS\\A.DOC", "C:/DOCS\\B.DOC"}, {"C:/DOCS", "C:/DOCS\\*.*"}},
      {"C:/DOCS/Z?.DOC", {}, {"C:/DOCS/Z?.DOC"}},
  };
  return cases;
}

TEST_F(Enumeration, YieldsTheOrdinaryFilesASpecificationMatches) {
  for (const SearchCase& c : SpecificationCases()) {
    EXPECT_EQ(Matches(c.specification), c.paths) << c.specification;
    EXPECT_EQ(FindFirstRequests(), c.requests) << c.specification;
  }
}

// A kernel whose find services report hidden and system files, directories and the label
// whatever the mask says: the same paths come out, from the same requests.
TEST_F(Enumeration, PassesOverWhatTheMaskExcludesWhenTheKernelIgnoresIt) {
  pc.IgnoreSearchAttributes();
  for (const SearchCase& c : SpecificationCases()) {
    EXPECT_EQ(Matches(c.specification), c.paths) << c.specification;
    EXPECT_EQ(FindFirstRequests(), c.requests) << c.specification;
  }
}

TEST_F(Enumeration, NameStartStandsBehindTheDirectoryPart) {
  const std::vector<std::pair<std::string, int>> cases = {{"*.DOC", 0},    {"C:\\DOCS\\*.DOC", 8},
                                                          {"C:\\DOCS", 8}, {"C:", 3},
                                                          {"C:/DOCS/", 8}, {"C:*.DOC", 2}};
  for (const auto& [specification, nameStart] : cases) {
    // Named captures: clang 14 refuses to capture a structured binding implicitly.
    Within([&, &specification = specification, &nameStart = nameStart](Program& program) {
      ASSERT_TRUE(toolkit::FirstMatch(program, AsText(specification))) << specification;
      EXPECT_EQ(program.state.nameStart, nameStart) << specification;
    });
  }
}

TEST_F(Enumeration, EmptyAndSingleBlankSpecificationsAreRefusedUntouched) {
  for (const std::string specification : {"", " "}) {
    Within([&](Program& program) {
      program.state.pathBuffer.fill('x');
      program.state.nameStart = 7;
      EXPECT_FALSE(toolkit::FirstMatch(program, AsText(specification)));
      EXPECT_EQ(program.state.pathBuffer[63], 'x');
      EXPECT_EQ(program.state.nameStart, 7);
    });
    EXPECT_EQ(SearchCalls(), std::vector<std::string>{"set-dta"}) << '"' << specification << '"';
  }
}

TEST_F(Enumeration, ARefusedSpecificationLeavesTheSearchUnderWayGoingOn) {
  Within([](Program& program) {
    ASSERT_TRUE(toolkit::FirstMatch(program, AsText("*.DOC")));
    EXPECT_FALSE(toolkit::FirstMatch(program, AsText(" ")));
    EXPECT_EQ(PathIn(program), "LONGNAME.DOC");
    ASSERT_TRUE(toolkit::NextMatch(program));
    EXPECT_EQ(PathIn(program), "B.DOC");
  });
}

TEST_F(Enumeration, NextMatchReportsNoWhenNoSearchCanGoOn) {
  Within([](Program& program) { EXPECT_FALSE(toolkit::NextMatch(program)); });
  // A failed search abandons the one under way, whether it failed with no such file, no such
  // path or an invalid drive.
  for (const std::string failing : {"NOSUCH.DOC", "*.XYZ", "C:\\NODIR\\*.*", "Q:*.*"}) {
    Within([&](Program& program) {
      ASSERT_TRUE(toolkit::FirstMatch(program, AsText("*.DOC")));
      EXPECT_FALSE(toolkit::FirstMatch(program, AsText(failing)));
      EXPECT_FALSE(toolkit::NextMatch(program)) << failing;
    });
  }
}

TEST_F(Enumeration, NextMatchAfterTheLastKeepsTheLastPath) {
  Within([](Program& program) {
    ASSERT_TRUE(toolkit::FirstMatch(program, AsText("C:\\DOCS\\*.DOC")));
    ASSERT_TRUE(toolkit::NextMatch(program));
    EXPECT_FALSE(toolkit::NextMatch(program));
    EXPECT_EQ(PathIn(program), "C:\\DOCS\\B.DOC");
    EXPECT_EQ(program.state.nameStart, 8);
  });
}

TEST_F(Enumeration, AShorterMatchLeavesNothingOfTheLongerName) {
  Within([](Program& program) {
    ASSERT_TRUE(toolkit::FirstMatch(program, AsText("*.DOC")));
    ASSERT_EQ(PathIn(program), "LONGNAME.DOC");
    ASSERT_TRUE(toolkit::NextMatch(program));
    EXPECT_EQ(PathIn(program), "B.DOC");
  });
}

TEST_F(Enumeration, EachCallPointsDosAtTheTransferAreaFirst) {
  Within([](Program& program) {
    std::array<Byte, toolkit::kTransferAreaSize> elsewhere{};
    program.dos.SetTransferAddress(elsewhere.data());
    ASSERT_TRUE(toolkit::FirstMatch(program, AsText("*.DOC")));
    program.dos.SetTransferAddress(elsewhere.data());
    ASSERT_TRUE(toolkit::NextMatch(program));
    EXPECT_EQ(PathIn(program), "B.DOC");
  });
  EXPECT_EQ(SearchCalls(), (std::vector<std::string>{
                               "set-dta", "set-dta", "find-first \"*.DOC\" -> \"LONGNAME.DOC\"",
                               "set-dta", "set-dta", "find-next -> \"B.DOC\""}));
}

// Directories whose path, backslash included, is exactly `length` characters: C:\ and then
// components of up to eight letters.
class EnumerationLimits : public Enumeration {
 protected:
  std::string DeepDirectory(std::size_t length, char letter = 'A') {
    std::string path = "C:\\";
    while (path.size() + 1 < length) {
      path += std::string(std::min<std::size_t>(8, length - path.size() - 1), letter++);
      pc.MakeDirectory(path);
      path += '\\';
    }
    EXPECT_EQ(path.size(), length);
    return path;
  }
};

TEST_F(EnumerationLimits, AMatchTooLongForPathBufferIsSkipped) {
  const std::string directory = DeepDirectory(55);
  pc.AddFile(directory + "ABCDEFGH.DOC");  // 55 + 12 and the NUL: 68 bytes
  pc.AddFile(directory + "ABCDEFG.DOC");   // 55 + 11 and the NUL: 65 bytes
  pc.AddFile(directory + "ABCDEFG");       // 55 + 7 and the NUL: 63 bytes
  pc.AddFile(directory + "ABCDEFGH");      // 55 + 8 and the NUL: exactly 64 bytes
  // The first two would not fit behind the directory part; they are passed over, never cut
  // short to the name of another file.
  EXPECT_EQ(Matches(directory + "*.*"),
            (std::vector<std::string>{directory + "ABCDEFG", directory + "ABCDEFGH"}));
  EXPECT_EQ(FindFirstRequests(), std::vector<std::string>{directory + "*.*"});
  // The directory part leaves no room for every 8.3 name, so its shorter form is asked for;
  // DOS has none. Each match passed over is reported by name.
  EXPECT_EQ(pc.RecordOf("shorten-path"),
            std::vector<std::string>{"shorten-path \"" + directory + "\" -> no"});
  const std::string reason = "\": longer than the 63 characters of a DOS path; not searched";
  EXPECT_EQ(pc.RecordOf("limit"),
            (std::vector<std::string>{"limit \"" + directory + "ABCDEFGH.DOC" + reason,
                                      "limit \"" + directory + "ABCDEFG.DOC" + reason}));
}

// A 12-character name behind a directory part of 51 characters fills the 64 bytes with its
// NUL; one character more of directory leaves no room for it, and asks for the 8.3 form first.
TEST_F(EnumerationLimits, ATwelveCharacterNameFitsBehindFiftyOneCharactersExactly) {
  struct Case {
    std::size_t directoryLength;
    bool placed;
  };
  for (const Case c : {Case{51, true}, Case{52, false}}) {
    const std::string directory = DeepDirectory(c.directoryLength, c.placed ? 'A' : 'P');
    pc.AddFile(directory + "ABCDEFGH.DOC");
    const std::string path = directory + "ABCDEFGH.DOC";
    Within([&](Program& program) {
      EXPECT_EQ(toolkit::FirstMatch(program, AsText(directory + "*.DOC")), c.placed) << path;
      if (c.placed) {
        EXPECT_EQ(PathIn(program), path);
        EXPECT_EQ(program.state.pathBuffer[63], 0);
      }
    });
    EXPECT_EQ(pc.RecordOf("shorten-path").size(), c.placed ? 0U : 1U) << path;
    EXPECT_EQ(pc.RecordOf("limit").size(), c.placed ? 0U : 1U) << path;
  }
}

TEST_F(EnumerationLimits, AMatchTooLongAfterTheLastKeepsTheLastPath) {
  const std::string directory = DeepDirectory(55);
  pc.AddFile(directory + "A.DOC");
  pc.AddFile(directory + "ABCDEFGH.DOC");
  Within([&](Program& program) {
    ASSERT_TRUE(toolkit::FirstMatch(program, AsText(directory + "*.DOC")));
    EXPECT_FALSE(toolkit::NextMatch(program));
    EXPECT_EQ(PathIn(program), directory + "A.DOC");
  });
}

TEST_F(EnumerationLimits, ASpecificationTooLongForPathBufferIsNoMatch) {
  const std::string directory = DeepDirectory(55);
  pc.AddFile(directory + "ABCDEFGH");
  pc.MakeDirectory(directory + "ABCD");
  pc.AddFile(directory + "ABCD\\X");
  pc.MakeDirectory(directory + "ABCDE");
  pc.AddFile(directory + "ABCDE\\X");
  const std::string exact = directory + "ABCDEFGH";  // 63 characters and the NUL
  const std::vector<SearchCase> cases = {
      {exact, {exact}, {exact}},
      // 64 characters: not even the NUL fits, so no request is made, though it would match.
      {exact + "*", {}, {}},
      // A final backslash: "*.*" behind 60 characters fits, behind 61 it would need 65 bytes.
      {directory + "ABCD\\", {directory + "ABCD\\X"}, {directory + "ABCD\\*.*"}},
      {directory + "ABCDE\\", {}, {}},
      // A directory named without its backslash: the retry fits behind 59 characters; behind
      // 60 it would not, and only the request for the name as written is made.
      {directory + "ABCD", {directory + "ABCD\\X"}, {directory + "ABCD", directory + "ABCD\\*.*"}},
      {directory + "ABCDE", {}, {directory + "ABCDE"}},
  };
  for (const SearchCase& c : cases) {
    EXPECT_EQ(Matches(c.specification), c.paths) << c.specification;
    EXPECT_EQ(FindFirstRequests(), c.requests) << c.specification;
  }
}

}  // namespace
