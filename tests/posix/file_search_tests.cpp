// POSIX only. Find-first and find-next over host directories and the system drive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/posix/dos_paths.h"
#include "platform/posix/file_search.h"
#include "platform/posix/posix_services.h"
#include "posix/host_folder.h"
#include "support/dos_text.h"

namespace posix {
namespace {

using posix_tests::HostFolder;
using test_support::AsText;
using test_support::FoundName;
using test_support::FoundNames;
using test_support::TransferArea;
using toolkit::Byte;

// Runs DOS find-first and find-next over host folders and the system drive and compares what they
// deliver with fixed lists. FindFirst writes its result and the state of the search to the
// transfer area, FindNext goes on from the state it finds there, and FoundName reads the name out,
// so the transfer address has to be set before the first search. The fixture gives each of its
// tests a fresh folder, services and area; the other tests build what they need. The last two
// tests call the matchers directly: one compares short names with a template, the other whole host
// names with wildcards.
class FileSearchTest : public ::testing::Test {
 protected:
  FileSearchTest() : dos("", std::string(1, '\0'), nullptr) {}

  // Makes one entry of each kind that a search treats differently: plain, long and hidden names, a
  // directory, links to a file, to a directory and to nothing, and a pipe. Several tests rely on
  // the byte order of these names, so a new file here can change their expected lists.
  void SetUp() override {
    folder.Write("A.TXT", "hello");
    folder.Write("b.txt");
    folder.Write("Long name.txt");
    folder.Write(".hidden.txt");
    folder.Write("SUB/inner.txt");
    folder.Link(folder.HostPath("b.txt"), "link.txt");
    folder.Link(folder.HostPath("SUB"), "dirlink");
    folder.Link(folder.HostPath("nowhere"), "dangling.txt");
    folder.Fifo("pipe.txt");
    dos.SetTransferAddress(area.data());
  }

  // With attributes left at 0 the result holds regular files and links to them, but no
  // directories. The names are read from the fixture's area, which must still be the transfer area
  // of dos.
  std::vector<std::string> FindAll(const std::string& specification, Byte attributes = 0) {
    return FoundNames(dos, area, specification, attributes);
  }

  HostFolder folder;
  PosixServices dos;
  // SetUp hands dos the address of this array, so a test that restores a saved state assigns into
  // it and need not set the address again.
  TransferArea area{};
};

// The order is that of the host names' bytes, not of the DOS names shown: "Long name.txt" comes
// before "b.txt" because capitals sort first, so LONGNA~1.TXT precedes B.TXT.
TEST_F(FileSearchTest, ListsRegularFilesByTheirDosNamesInHostOrder) {
  using Names = std::vector<std::string>;
  const std::string here = folder.DosPath();
  struct Case {
    std::string specification;
    Byte attributes;
    Names names;
  };
  // A hidden file is not found even when the pattern spells its name, and neither is a dangling
  // link or a pipe. A missing directory gives an empty list, just as a pattern without a match
  // does.
  const std::vector<Case> cases = {
      {"*.*", 0, {"A.TXT", "LONGNA~1.TXT", "B.TXT", "LINK.TXT"}},
      {"*.*",
       toolkit::kAttributeDirectory,
       {"A.TXT", "LONGNA~1.TXT", "SUB", "B.TXT", "DIRLINK", "LINK.TXT"}},
      {"*", 0, {"A.TXT", "LONGNA~1.TXT", "B.TXT", "LINK.TXT"}},
      {"?.TXT", 0, {"A.TXT", "B.TXT"}},
      {"Long*", 0, {"LONGNA~1.TXT"}},          // the host name matches
      {"long name.TXT", 0, {"LONGNA~1.TXT"}},  // the host name, letters folded
      {"longna~1.txt", 0, {"LONGNA~1.TXT"}},   // the 8.3 name
      {"a.txt", 0, {"A.TXT"}},
      {".hidden.txt", 0, {}},
      {"dangling.txt", 0, {}},
      {"pipe.txt", 0, {}},
      {"SUB", 0, {}},
      {"sub\\*.*", 0, {"INNER.TXT"}},
      {"DIRLINK/*.TXT", 0, {"INNER.TXT"}},
      {"nothing\\*.*", 0, {}},
      {"*.XYZ", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FindAll(here + c.specification, c.attributes), c.names) << c.specification;
  }
}

// Cut to eight letters, LONGNAME1.TXT would find longname.txt, whose short name is LONGNAME.TXT.
// It has to find longname1.txt instead, which is listed as LONGNA~1.TXT.
TEST(FileSearchBeyondShortNames, APatternTooLongForAnyShortNameMatchesOnlyTheHostNamesItSpells) {
  HostFolder folder;
  folder.Write("longname.txt");
  folder.Write("longname1.txt");
  folder.Write("letter.txt");
  folder.Write("letter.txt.bak");
  PosixServices dos("", std::string(1, '\0'), nullptr);
  TransferArea area{};
  dos.SetTransferAddress(area.data());
  const auto findAll = [&](const std::string& pattern) {
    return FoundNames(dos, area, folder.DosPath() + pattern);
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(findAll("*.*"), (Names{"LETTER.TXT", "LETTER~1.BAK", "LONGNAME.TXT", "LONGNA~1.TXT"}));
  EXPECT_EQ(findAll("LONGNAME1.TXT"), Names{"LONGNA~1.TXT"});
  EXPECT_EQ(findAll("LONGNAME.TXT"), Names{"LONGNAME.TXT"});
  EXPECT_EQ(findAll("LETTER.TXT.BAK"), Names{"LETTER~1.BAK"});
  EXPECT_EQ(findAll("*.*.bak"), Names{"LETTER~1.BAK"});
  EXPECT_EQ(findAll("LETTERS.TXT"), Names{});
  // Four letters do not fit the extension; cut to three they would wrongly give letter.txt.
  EXPECT_EQ(findAll("LETTER.TXTX"), Names{});
}

TEST_F(FileSearchTest, TheSystemDriveListsTheBuiltInCommandsAndNoOtherLetterIsADrive) {
  using Names = std::vector<std::string>;
  EXPECT_EQ(FindAll("Z:\\*.*"), (Names{"COMMAND.COM", "FIND.COM", "INCHAR.COM"}));
  EXPECT_EQ(FindAll("z:f*.com"), Names{"FIND.COM"});
  EXPECT_EQ(FindAll("D:\\*.*"), Names{});
}

TEST_F(FileSearchTest, TheFoundEntryCarriesAttributeSizeAndName) {
  ASSERT_TRUE(dos.FindFirst(AsText(folder.DosPath() + "A.TXT"), 0));
  EXPECT_EQ(area[toolkit::kFoundAttributeOffset], toolkit::kAttributeArchive);
  EXPECT_EQ(area[0x1A], 5);
  // The size is stored low byte first in four bytes from 1Ah on: the five bytes of "hello" give 5,
  // 0, 0, 0.
  EXPECT_EQ(area[0x1B] | area[0x1C] | area[0x1D], 0);
  EXPECT_EQ(FoundName(area), "A.TXT");
  // The high byte of the DOS date holds the years since 1980 in its upper seven bits: 2020 is 40,
  // which gives 50h, and 2021 gives 52h or 53h.
  EXPECT_GT(area[0x19], 0x50) << "a date after 2020";
}

TEST_F(FileSearchTest, TheSearchLivesInTheFirst21BytesOfTheTransferArea) {
  ASSERT_TRUE(dos.FindFirst(AsText(folder.DosPath() + "*.TXT"), 0));
  EXPECT_EQ(area[0], 3) << "drive C:";
  // The pattern is kept as eleven characters without the full stop. The star fills the rest of its
  // part with question marks, so "*.TXT" becomes eight of them and then TXT.
  EXPECT_EQ(std::string(area.begin() + 1, area.begin() + 12), "????????TXT");
  const TransferArea saved = area;

  // A command tail built over the area, as a tool does before it runs a child, ends the search.
  const std::string tail = "\x10 \"word\" A.TXT \r";
  // The tail is 16 bytes long, so it destroys most of the 21 bytes of state. FindNext must then
  // report the end and not go on from damaged state.
  std::copy(tail.begin(), tail.end(), area.begin());
  EXPECT_FALSE(dos.FindNext());

  // Restored, the search goes on where it stood.
  area = saved;
  ASSERT_TRUE(dos.FindNext());
  EXPECT_EQ(FoundName(area), "LONGNA~1.TXT");

  // A copy of the state is a search of its own, in any transfer area.
  TransferArea other = area;
  // FindNext works on the current transfer area, so the address has to move to the copy first.
  // Both copies stood at LONGNA~1.TXT, and each delivers B.TXT next: a step in one does not
  // advance the other.
  dos.SetTransferAddress(other.data());
  ASSERT_TRUE(dos.FindNext());
  EXPECT_EQ(FoundName(other), "B.TXT");
  dos.SetTransferAddress(area.data());
  ASSERT_TRUE(dos.FindNext());
  EXPECT_EQ(FoundName(area), "B.TXT");
}

TEST_F(FileSearchTest, AFailedFindFirstEndsTheSearchThatTheAreaHeld) {
  ASSERT_TRUE(dos.FindFirst(AsText(folder.DosPath() + "*.TXT"), 0));
  EXPECT_FALSE(dos.FindFirst(AsText(folder.DosPath() + "*.XYZ"), 0));
  // The first search still had names to deliver, so a state left in the area by the failed call
  // would show here as a success.
  EXPECT_FALSE(dos.FindNext());
}

TEST_F(FileSearchTest, TheDirectoryIsReadAfreshAtEveryFindFirst) {
  EXPECT_EQ(FindAll(folder.DosPath() + "N*.TXT"), std::vector<std::string>{});
  folder.Write("new.txt");
  EXPECT_EQ(FindAll(folder.DosPath() + "N*.TXT"), std::vector<std::string>{"NEW.TXT"});
}

TEST_F(FileSearchTest, ANameShownOnceKeepsItsFileWhileTheDirectoryChanges) {
  const std::string specification = folder.DosPath() + "LONG*.TXT";
  ASSERT_EQ(FindAll(specification), std::vector<std::string>{"LONGNA~1.TXT"});
  // This name sorts first, so a fresh listing would give it LONGNA~1.TXT.
  folder.Write("Long name a.txt");
  // The space after "name" (20h) sorts before the full stop (2Eh), so the new file is listed first
  // but gets the next free number, ~2.
  EXPECT_EQ(FindAll(specification), (std::vector<std::string>{"LONGNA~2.TXT", "LONGNA~1.TXT"}));
  // Resolving through the services' own directory cache shows that a path and a search agree on
  // which file a short name means.
  const std::optional<ResolvedPath> kept =
      ResolveDosPath(dos.Directories(), folder.DosPath() + "LONGNA~1.TXT");
  ASSERT_TRUE(kept.has_value());
  EXPECT_EQ(kept->hostPath, folder.HostPath("Long name.txt"));
}

TEST(HeldFiles, ARegularFileDeliveredIsHeldOpenForTheOneWhoNamesItAsFound) {
  HostFolder folder;
  folder.Write("A.TXT", "first\n");
  folder.Write("b.txt", "second\n");
  folder.Link(folder.HostPath("A.TXT"), "link.txt");
  FileSearch search;
  HeldFile held;
  // Has to come before FindFirst, or the first file delivered would not be held.
  search.HoldDeliveredFiles(held);
  DirectoryCache directories;
  TransferArea area{};
  const std::string directory = folder.DosPath();
  ASSERT_TRUE(search.FindFirst(directories, area.data(), directory + "*.TXT", 0, 'C'));
  EXPECT_EQ(held.dosPath, directory + "A.TXT");
  struct stat status {};
  EXPECT_EQ(TakeHeldFile(held, directory + "a.txt", status), -1) << "only as found";
  ASSERT_TRUE(search.FindNext(area.data()));
  ASSERT_EQ(FoundName(area), "B.TXT");
  // Held from the delivery on: the file that was found is the one read.
  std::filesystem::remove(folder.HostPath("b.txt"));
  // The name is gone from the folder, but an open descriptor still reads the file. Its 7 bytes are
  // "second\n"; A.TXT has only 6, so the size tells the two apart.
  const int taken = TakeHeldFile(held, directory + "B.TXT", status);
  ASSERT_GE(taken, 0);
  EXPECT_EQ(status.st_size, 7);
  char contents[16] = {};
  EXPECT_EQ(read(taken, contents, sizeof contents), 7);
  // A descriptor that was taken belongs to the caller, who has to close it.
  close(taken);
  EXPECT_EQ(TakeHeldFile(held, directory + "B.TXT", status), -1) << "taken once";
  // A link counts as what it leads to.
  ASSERT_TRUE(search.FindNext(area.data()));
  EXPECT_EQ(held.dosPath, directory + "LINK.TXT");
  // The link's file was never taken, so the hold is given up here.
  ReleaseHeldFile(held);
}

// The state in the area is not enough by itself: after a hundred newer searches the oldest copy,
// though unchanged, finds nothing more, while the newest goes on to its second name.
TEST_F(FileSearchTest, AbandonedSearchesGiveWayToNewOnesWhileTheLatestGoOn) {
  const std::string specification = folder.DosPath() + "*.TXT";
  ASSERT_TRUE(dos.FindFirst(AsText(specification), 0));
  const TransferArea oldest = area;
  std::vector<TransferArea> recent;
  for (int i = 0; i < 100; ++i) {
    ASSERT_TRUE(dos.FindFirst(AsText(specification), 0));
    recent.push_back(area);
  }
  area = oldest;
  EXPECT_FALSE(dos.FindNext());
  area = recent.back();
  ASSERT_TRUE(dos.FindNext());
  EXPECT_EQ(FoundName(area), "LONGNA~1.TXT");
}

TEST(LargeHostDirectory, AHundredThousandFilesAreSearchedInOrder) {
  HostFolder folder;
  constexpr int kFiles = 100000;
  for (int i = 0; i < kFiles; ++i) {
    // Starting at 100000 gives each number six digits, so byte order is also number order and
    // "file 100000.dat" comes first.
    const std::string name = folder.HostPath("file " + std::to_string(100000 + i) + ".dat");
    const int descriptor = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(descriptor, 0);
    close(descriptor);
  }
  PosixServices dos("", std::string(1, '\0'), nullptr);
  TransferArea area{};
  dos.SetTransferAddress(area.data());
  ASSERT_TRUE(dos.FindFirst(AsText(folder.DosPath() + "*.DAT"), 0));
  EXPECT_EQ(FoundName(area), "FILE10~1.DAT");
  // FindFirst has already delivered one name, which must be counted before the loop. The set drops
  // duplicates, so its final size shows that no two files share a short name.
  std::set<std::string> names{FoundName(area)};
  while (dos.FindNext()) names.insert(FoundName(area));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kFiles));
}

TEST(SearchTemplate, FollowsTheFcbFormAndDosMatching) {
  struct Case {
    std::string pattern;
    std::string shortName;
    bool matches;
  };
  // A star fills only its own part: "*" leaves the extension blank and so matches NOEXT but not
  // A.TXT. A question mark also matches the blank padding, which is why "A?.TXT" takes A.TXT.
  const std::vector<Case> cases = {
      {"*.*", "ANY.TXT", true},
      {"*.*", "NOEXT", true},
      {"*", "NOEXT", true},
      {"*", "A.TXT", false},
      {"*.TXT", "a.txt", true},
      {"A?.TXT", "A.TXT", true},
      {"A?.TXT", "AB.TXT", true},
      {"A?.TXT", "ABC.TXT", false},
      {"AB*.T*", "ABCDEF.TX", true},
      {"A*B.TXT", "AXYZ.TXT", true},  // DOS ignores what follows "*" in a part
      {"LONGNAME*1.TXT", "LONGNAME.TXT", true},
      {"LONGNAM*.TXTX", "LONGNAME.TXT", false},
      // A part too long for its field is never cut to fit, nor the extension at a second
      // full stop: each would name another file.
      {"LONGNAME1.TXT", "LONGNAME.TXT", false},
      {"LONGNAME?.TXT", "LONGNAME.TXT", false},
      {"LONGNAME1*.TXT", "LONGNAME.TXT", false},
      {"A.TXT.BAK", "A.TXT", false},
      {"A.T.B", "A.T", false},
      {"*.*.GZ", "A.TXT", false},
      {"A.TXT.", "A.TXT", false},
  };
  for (const Case& c : cases) {
    const std::optional<dos::FcbName> searchTemplate = SearchTemplate(c.pattern);
    // A pattern that fits no template gives no value, which counts as no match; the test before
    // the && keeps it from being dereferenced.
    EXPECT_EQ(searchTemplate && MatchesTemplate(*searchTemplate, c.shortName), c.matches)
        << c.pattern << " " << c.shortName;
  }
}

TEST(HostNameWildcards, MatchTheWholeHostName) {
  struct Case {
    std::string pattern;
    std::string hostName;
    bool matches;
  };
  // "*.*" and "file.*" also match names without a full stop. A star may have to stretch past an
  // early match: in "aXbYbZc" the second one takes "YbZ" to reach the final c.
  const std::vector<Case> cases = {
      {"*.*", "Long name", true},
      {"*.*", "archive.tar.gz", true},
      {"*.txt", "Long name.TXT", true},
      {"*.tx", "Long name.txt", false},
      {"long*", "Long name.txt", true},
      {"*name*", "Long name.txt", true},
      {"L?ng name.txt", "Long name.txt", true},
      {"L?ng", "Long name.txt", false},
      {"file.*", "file", true},
      {"*.tar.gz", "archive.tar.gz", true},
      {"a*b*c", "aXbYbZc", true},
      {"a*b*c", "aXbYbZ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesHostName(c.pattern, c.hostName), c.matches) << c.pattern << " " << c.hostName;
  }
}

}  // namespace
}  // namespace posix
