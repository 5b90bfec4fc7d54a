// Simulated PC. Find-first and find-next: which entries a search yields, what the transfer
// area holds, and that the search goes on only from the state in its first 21 bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "simulated/pc_fixture.h"

namespace {

using simulated::DosError;
using namespace simulated_test;

// Every name that one search yields, find-first and then find-next until no.
std::vector<std::string> Names(toolkit::Services& dos, const std::string& specification,
                               Byte attributes) {
  TransferArea area{};
  dos.SetTransferAddress(area.data());
  return test_support::FoundNames(dos, area, specification, attributes);
}

class Find : public testing::Test {
 protected:
  Find() {
    pc.CreateDrive('C');
    pc.CreateDrive('D');
  }

  std::vector<std::string> Search(const std::string& specification, Byte attributes = 0) {
    std::vector<std::string> names;
    RunBody(pc, "D:\\PROBE.COM", [&](RunningProgram& running) {
      names = Names(running.dos, specification, attributes);
    });
    return names;
  }

  SimulatedPc pc;
};

struct Case {
  std::string specification;
  std::vector<std::string> names;
};

TEST_F(Find, MatchesWildcardsOnTheEightThreeName) {
  for (const char* name : {"A", "AB", "ABC.D", "ABCDEFGH.TXT", "NOEXT", "X.Y", "X.YZ"}) {
    pc.AddFile(std::string("C:\\W\\") + name);
  }
  const std::vector<std::string> all = {"A", "AB", "ABC.D", "ABCDEFGH.TXT", "NOEXT", "X.Y", "X.YZ"};
  const std::vector<Case> cases = {
      {"C:\\W\\*.*", all},
      {"C:\\W\\*", {"A", "AB", "NOEXT"}},  // the extension field stays blank
      {"C:\\W\\*.", {"A", "AB", "NOEXT"}},
      {"C:\\W\\?", {"A"}},
      {"C:\\W\\??", {"A", "AB"}},  // ? matches none at the end of the field
      {"C:\\W\\A?", {"A", "AB"}},
      {"C:\\W\\?B", {"AB"}},  // but not in the middle: "?B" needs a second character B
      {"C:\\W\\A*", {"A", "AB"}},
      {"C:\\W\\A*.*", {"A", "AB", "ABC.D", "ABCDEFGH.TXT"}},
      {"C:\\W\\A*Q.*", {"A", "AB", "ABC.D", "ABCDEFGH.TXT"}},  // * fills the field; Q is not read
      {"C:\\W\\?B*.*", {"AB", "ABC.D", "ABCDEFGH.TXT"}},
      {"C:\\W\\*.?", {"A", "AB", "ABC.D", "NOEXT", "X.Y"}},
      {"C:\\W\\X.Y*", {"X.Y", "X.YZ"}},
      {"C:\\W\\*.TX", {}},
      {"C:\\W\\*.TX?", {"ABCDEFGH.TXT"}},
      {"c:\\w\\abc.d", {"ABC.D"}},  // names compare without case and are reported in capitals
      {"C:\\W\\ABCDEFGH.TXT", {"ABCDEFGH.TXT"}},
      // A name longer than 8.3 is not cut to one that exists: it matches nothing.
      {"C:\\W\\ABCDEFGHI.TXT", {}},
      {"C:\\W\\ABCDEFGH.TXTX", {}},
      {"C:\\W\\X.*.Z", {}},  // no 8.3 name holds a second full stop
      {"C:\\W\\", {}},       // no name at all
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.specification), c.names) << c.specification;
}

TEST_F(Find, AttributeZeroGivesOrdinaryFilesOnlyAndOthersAddTheirKind) {
  pc.AddFile("C:\\FILE");
  pc.AddFile("C:\\RO", {}, toolkit::kAttributeReadOnly);
  pc.AddFile("C:\\HID", {}, toolkit::kAttributeHidden);
  pc.AddFile("C:\\SYS", {}, toolkit::kAttributeSystem);
  pc.AddFile("C:\\HIDSYS", {}, toolkit::kAttributeHidden | toolkit::kAttributeSystem);
  pc.MakeDirectory("C:\\DIR");
  pc.AddFile("C:\\LABEL", {}, toolkit::kAttributeVolumeLabel);
  pc.AddFile("C:\\DIR\\INNER");
  using namespace toolkit;
  const std::vector<std::pair<Byte, std::vector<std::string>>> cases = {
      {0, {"FILE", "RO"}},
      {kAttributeReadOnly | kAttributeArchive, {"FILE", "RO"}},
      {kAttributeHidden, {"FILE", "RO", "HID"}},
      {kAttributeSystem, {"FILE", "RO", "SYS"}},
      {kAttributeHidden | kAttributeSystem, {"FILE", "RO", "HID", "SYS", "HIDSYS"}},
      {kAttributeDirectory, {"FILE", "RO", "DIR"}},
      {kAttributeVolumeLabel, {"LABEL"}},
      {0x3F, {"FILE", "RO", "HID", "SYS", "HIDSYS", "DIR", "LABEL"}},
  };
  for (const auto& [attributes, names] : cases) {
    EXPECT_EQ(Search("C:\\*.*", attributes), names) << int{attributes};
  }
  // A subdirectory begins with its "." and ".." entries, which are directories.
  EXPECT_EQ(Search("C:\\DIR\\*.*"), std::vector<std::string>{"INNER"});
  EXPECT_EQ(Search("C:\\DIR\\*.*", kAttributeDirectory),
            (std::vector<std::string>{".", "..", "INNER"}));
}

TEST_F(Find, PathsLeadFromTheCurrentDirectoryOfTheirDrive) {
  pc.AddFile("C:\\ROOT.TXT");
  pc.AddFile("C:\\DOCS\\A.DOC");
  pc.AddFile("C:\\DOCS\\SUB\\B.DOC");
  pc.AddFile("D:\\TOOLS\\D.DOC");
  pc.SetCurrentDirectory('C', "\\DOCS");
  pc.SetCurrentDirectory('D', "\\TOOLS");
  const std::vector<Case> cases = {
      {"*.*", {"A.DOC"}},
      {"SUB\\*.*", {"B.DOC"}},
      {"SUB/*.*", {"B.DOC"}},
      {".\\*.*", {"A.DOC"}},
      {"..\\*.*", {"ROOT.TXT"}},
      {"SUB\\..\\..\\*.*", {"ROOT.TXT"}},
      {"\\*.*", {"ROOT.TXT"}},
      {"\\.\\*.*", {"ROOT.TXT"}},
      {"C:*.*", {"A.DOC"}},
      {"D:*.*", {"D.DOC"}},
      {"d:\\tools\\*.*", {"D.DOC"}},
      {"..", {}},  // ".." is a directory entry, no ordinary file
  };
  for (const Case& c : cases) EXPECT_EQ(Search(c.specification), c.names) << c.specification;
}

TEST_F(Find, FailuresGiveDosErrors) {
  pc.AddFile("C:\\DOCS\\A.DOC");
  pc.AddFile("C:\\FILE.TXT");
  const std::vector<std::pair<std::string, DosError>> cases = {
      {"C:\\DOCS\\*.XYZ", DosError::kNoMoreFiles},
      {"C:\\NODIR\\*.*", DosError::kPathNotFound},
      {"C:\\FILE.TXT\\*.*", DosError::kPathNotFound},  // a file is no directory
      {"C:\\D?CS\\*.*", DosError::kPathNotFound},      // wildcards only in the last name
      {"C:\\\\DOCS\\*.*", DosError::kPathNotFound},
      {"Q:*.*", DosError::kInvalidDrive},
      {"1:*.*", DosError::kInvalidDrive},
  };
  for (const auto& [specification, error] : cases) {
    EXPECT_EQ(Search(specification), std::vector<std::string>{}) << specification;
    EXPECT_EQ(pc.LastError(), error) << specification;
  }
  RunBody(pc, "D:\\PROBE.COM", [this](RunningProgram& running) {
    TransferArea area{};
    running.dos.SetTransferAddress(area.data());
    ASSERT_TRUE(running.dos.FindFirst(AsText("C:\\DOCS\\*.*"), 0));
    EXPECT_FALSE(running.dos.FindNext());
    EXPECT_EQ(pc.LastError(), DosError::kNoMoreFiles);
    EXPECT_FALSE(running.dos.FindNext());  // and stays at the end
  });
}

TEST_F(Find, TheTransferAreaHoldsDosLayout) {
  pc.AddFile("C:\\DOCS\\SUB\\x");
  pc.AddFile("C:\\DOCS\\SUB\\report.txt", std::string(70000, 'r'), toolkit::kAttributeReadOnly);
  RunBody(pc, "D:\\PROBE.COM", [](RunningProgram& running) {
    TransferArea area;
    area.fill(0xEE);
    running.dos.SetTransferAddress(area.data());
    ASSERT_TRUE(running.dos.FindFirst(AsText("c:\\docs\\sub\\R*.*"), 0));
    EXPECT_EQ(area[0x00], 3);  // drive C, counted from A = 1
    EXPECT_EQ(std::string(area.begin() + 1, area.begin() + 12), "R??????????");
    EXPECT_EQ(area[0x0C], 0);  // the search attribute
    EXPECT_EQ(area[0x0D], 3);  // ".", "..", X, then REPORT.TXT at index 3
    EXPECT_EQ(area[0x0E], 0);
    EXPECT_NE(area[0x0F] | area[0x10], 0);  // a subdirectory's cluster; the root's is 0
    EXPECT_EQ(area[toolkit::kFoundAttributeOffset], toolkit::kAttributeReadOnly);
    EXPECT_EQ(area[0x1A] | area[0x1B] << 8 | area[0x1C] << 16 | area[0x1D] << 24, 70000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(area.data() + 0x1E), 13),
              std::string("REPORT.TXT\0\0\0", 13));
    EXPECT_EQ(area[0x2B], 0xEE);  // nothing written behind the name
  });
}

// The search goes on from the 21 state bytes alone: overwritten, it does not go on; put back,
// even in another area, it goes on where it stood.
TEST_F(Find, FindNextGoesOnFromTheStateBytesAlone) {
  for (const char* name : {"A.DOC", "B.DOC", "C.DOC", "D.DOC"}) {
    pc.AddFile(std::string("C:\\DOCS\\") + name);
  }
  pc.AddFile("C:\\OTHER\\X.DOC");
  pc.AddFile("C:\\OTHER\\Y.DOC");
  RunBody(pc, "D:\\PROBE.COM", [](RunningProgram& running) {
    toolkit::Services& dos = running.dos;
    TransferArea area{};
    dos.SetTransferAddress(area.data());
    ASSERT_TRUE(dos.FindFirst(AsText("C:\\DOCS\\*.DOC"), 0));
    ASSERT_TRUE(dos.FindNext());
    EXPECT_EQ(FoundName(area), "B.DOC");
    std::array<Byte, toolkit::kSearchStateSize> saved;
    std::copy_n(area.begin(), saved.size(), saved.begin());

    // A command tail written over the state: the search is lost.
    const std::string tail = "\x12 \"word\" C:\\X.DOC \r";
    std::copy(tail.begin(), tail.end(), area.begin());
    EXPECT_FALSE(dos.FindNext());

    // Another search in the same area: find-next goes on with that one instead.
    ASSERT_TRUE(dos.FindFirst(AsText("C:\\OTHER\\*.DOC"), 0));
    ASSERT_TRUE(dos.FindNext());
    EXPECT_EQ(FoundName(area), "Y.DOC");

    // The saved state put back in a different area: the first search goes on after B.DOC.
    TransferArea elsewhere{};
    std::copy(saved.begin(), saved.end(), elsewhere.begin());
    dos.SetTransferAddress(elsewhere.data());
    ASSERT_TRUE(dos.FindNext());
    EXPECT_EQ(FoundName(elsewhere), "C.DOC");
    ASSERT_TRUE(dos.FindNext());
    EXPECT_EQ(FoundName(elsewhere), "D.DOC");
    EXPECT_FALSE(dos.FindNext());

    // State bytes that are all zero, as the toolkit leaves them when it ends a search.
    elsewhere.fill(0);
    EXPECT_FALSE(dos.FindNext());
  });
}

TEST_F(Find, AFileReplacedKeepsItsPlaceInTheDirectory) {
  pc.AddFile("C:\\A.TXT", "old");
  pc.AddFile("C:\\B.TXT");
  pc.AddFile("c:\\a.txt", "new", toolkit::kAttributeHidden);
  EXPECT_EQ(Search("C:\\*.*"), std::vector<std::string>{"B.TXT"});
  EXPECT_EQ(Search("C:\\*.*", toolkit::kAttributeHidden),
            (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

}  // namespace
