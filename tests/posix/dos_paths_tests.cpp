// POSIX only. DOS paths resolved on the host, and program names looked up along the host PATH.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/dos_paths.h"
#include "platform/posix/host_directory.h"
#include "posix/host_folder.h"
#include "support/scoped_state.h"

namespace posix {
namespace {

using posix_tests::HostFolder;
using test_support::ScopedVariable;
using test_support::ScopedWorkingDirectory;

class DosPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("Docs/Report one.txt");
    folder.Write("Docs/a.txt");
    folder.Write("UPPER.TXT");
    folder.Write("mixed.Txt");
    folder.Write(".hidden");
    folder.Link(folder.HostPath("Docs"), "link-to-docs");
    folder.Link(folder.HostPath("nowhere"), "dangling");
    folder.Write("Case/ab");
    folder.Write("Case/Ab");
    folder.Link(folder.HostPath("nowhere"), "Case/AB");
  }

  // The host path, relative to the folder, that a DOS path below the folder leads to.
  std::optional<std::string> Resolve(const std::string& relativeDosPath) {
    const std::optional<ResolvedPath> resolved =
        ResolveDosPath(directories, folder.DosPath() + relativeDosPath);
    if (!resolved) return std::nullopt;
    EXPECT_EQ(resolved->drive, ResolvedPath::Drive::kHost);
    const std::string prefix = folder.Path() + "/";
    if (resolved->hostPath == folder.Path()) return std::string();
    EXPECT_EQ(resolved->hostPath.rfind(prefix, 0), 0U) << resolved->hostPath;
    return resolved->hostPath.substr(prefix.size());
  }

  HostFolder folder;
  DirectoryCache directories;
};

TEST_F(DosPaths, EachComponentIsTheExactNameThenTheFoldedNameThenTheAlias) {
  struct Case {
    std::string dosPath;
    std::optional<std::string> hostPath;
  };
  const std::vector<Case> cases = {
      {"Docs\\a.txt", "Docs/a.txt"},
      {"DOCS\\A.TXT", "Docs/a.txt"},
      {"docs/REPORT~1.TXT", "Docs/Report one.txt"},
      {"Docs\\report~1.txt", "Docs/Report one.txt"},
      {"Docs\\\\.\\..\\upper.txt", "UPPER.TXT"},
      {"MIXED.TXT", "mixed.Txt"},
      {"case\\aB", "Case/Ab"},  // the first in byte order that leads somewhere
      {"CASE\\.AB", std::nullopt},
      {".hidden", ".hidden"},
      {"LINK-T~1\\A.TXT", "link-to-docs/a.txt"},
      {"Docs\\", "Docs"},
      {"", ""},
      {"dangling", std::nullopt},
      {"UPPER.TXT\\A.TXT", std::nullopt},
      {"Docs\\missing.txt", std::nullopt},
      {"Nothing\\a.txt", std::nullopt},
      {"Report one.txt", std::nullopt},
      {"UPPER.TXTX", std::nullopt},  // never cut to a name that exists
      {"UPPERCASE.TXT", std::nullopt},
      {"UPPER.TXT.BAK", std::nullopt},
      {"docs\\REPORT~1.TXTS", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(Resolve(c.dosPath), c.hostPath) << c.dosPath;
}

// The host file that a DOS name in the folder leads to, by its name in the folder; empty when it
// leads nowhere.
std::string HostNameOf(DirectoryCache& cache, const HostFolder& folder, const std::string& name) {
  const std::optional<ResolvedPath> resolved = ResolveDosPath(cache, folder.DosPath() + name);
  if (!resolved) return {};
  return resolved->hostPath.substr(folder.Path().size() + 1);
}

TEST(DirectoryCacheInUse, AnEightDotThreeNameKeepsNamingItsFileForTheWholeRun) {
  HostFolder folder;
  folder.Write("Long name b.txt");
  folder.Write("readme.txt");
  DirectoryCache run;
  ASSERT_EQ(HostNameOf(run, folder, "LONGNA~1.TXT"), "Long name b.txt");
  ASSERT_EQ(HostNameOf(run, folder, "README.TXT"), "readme.txt");
  // Names that sort first would take both 8.3 names over in a fresh listing.
  folder.Write("Long name a.txt");
  folder.Write("README.txt");
  EXPECT_EQ(HostNameOf(run, folder, "LONGNA~1.TXT"), "Long name b.txt");
  EXPECT_EQ(HostNameOf(run, folder, "LONGNA~2.TXT"), "Long name a.txt");
  EXPECT_EQ(HostNameOf(run, folder, "README.TXT"), "readme.txt");
  EXPECT_EQ(HostNameOf(run, folder, "README~1.TXT"), "README.txt");
  // A name whose file has gone names no other file.
  std::filesystem::remove(folder.HostPath("Long name b.txt"));
  EXPECT_EQ(HostNameOf(run, folder, "LONGNA~1.TXT"), "");
  EXPECT_EQ(HostNameOf(run, folder, "LONGNA~2.TXT"), "Long name a.txt");

  // A new run numbers the listing afresh.
  DirectoryCache nextRun;
  EXPECT_EQ(HostNameOf(nextRun, folder, "LONGNA~1.TXT"), "Long name a.txt");
  EXPECT_EQ(HostNameOf(nextRun, folder, "README.TXT"), "README.txt");
}

TEST(DirectoryCacheInUse, TheShownNamesGoOverToALaterProgramOfTheRunAndOnlyAWholeRecordIsTaken) {
  HostFolder folder;
  folder.Write("Long name b.txt");
  DirectoryCache parent;
  ASSERT_EQ(HostNameOf(parent, folder, "LONGNA~1.TXT"), "Long name b.txt");
  const std::string record = parent.ShownNamesRecord();
  folder.Write("Long name a.txt");
  DirectoryCache child;
  ASSERT_TRUE(child.TakeShownNames(record));
  EXPECT_EQ(HostNameOf(child, folder, "LONGNA~1.TXT"), "Long name b.txt");
  EXPECT_EQ(HostNameOf(child, folder, "LONGNA~2.TXT"), "Long name a.txt");

  EXPECT_EQ(DirectoryCache().ShownNamesRecord(), "");
  const std::string mark = record.substr(0, record.find('\0') + 1);
  const std::string directory = "D" + std::string(1, '\0') + folder.Path() + '\0';
  for (const std::string& broken : {
           std::string("not a record"),
           mark + "N" + '\0' + "A.TXT" + '\0' + "a.txt" + '\0',              // no directory first
           mark + directory + "N" + '\0' + "long name" + '\0' + "x" + '\0',  // no 8.3 name
           mark + directory + "N" + '\0' + "A.TXT" + '\0' + "sub/a.txt" + '\0',
           mark + directory + "N" + '\0' + "A.TXT" + '\0' + "a.txt" + '\0' + "N" + '\0' + "A.TXT" +
               '\0' + "b.txt" + '\0',            // one 8.3 name for two files
           record.substr(0, record.size() - 1),  // cut short
           record + "N",                         // with a rest
       }) {
    DirectoryCache taker;
    EXPECT_FALSE(taker.TakeShownNames(broken)) << broken;
    EXPECT_EQ(HostNameOf(taker, folder, "LONGNA~1.TXT"), "Long name a.txt") << broken;
  }
}

// A file that comes under the very spelling of a name shown for another file does not take it
// over: a program handed the name would open another file than the one listed.
TEST(DirectoryCacheInUse, AFileThatComesUnderANameShownAlreadyDoesNotTakeItOver) {
  HostFolder folder;
  folder.Write("readme.txt");
  DirectoryCache run;
  // A file search lists the folder and shows readme.txt as README.TXT.
  ASSERT_NE(run.ReadNamed(folder.Path()), nullptr);
  folder.Write("README.TXT");
  EXPECT_EQ(HostNameOf(run, folder, "README.TXT"), "readme.txt");
  EXPECT_EQ(HostNameOf(run, folder, "readme.txt"), "readme.txt");
  // The new file is listed under a name of its own, which leads to it.
  const std::shared_ptr<const Listing> listing = run.ReadNamed(folder.Path());
  ASSERT_NE(listing, nullptr);
  for (const NamedEntry& entry : listing->entries) {
    if (entry.hostName != "README.TXT") continue;
    EXPECT_NE(entry.shown.View(), "README.TXT");
    EXPECT_EQ(HostNameOf(run, folder, std::string(entry.shown.View())), "README.TXT");
  }
}

// A clock an hour ahead makes the directories that a test has just made count as settled, so
// that what the run learnt of them is kept and used again, as for a PATH directory.
timespec AnHourAhead() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += 3600;
  return now;
}

// Dates the directory's last change an hour back, so that any change after it shows in its
// status even within one tick of the file system's clock.
void DateBack(const std::string& hostPath) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const timespec times[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, hostPath.c_str(), times, 0), 0) << hostPath;
}

timespec SecondsAhead(std::time_t seconds) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += seconds;
  return now;
}
timespec TwoSecondsAhead() {
  return SecondsAhead(2);
}
timespec ThreeSecondsAhead() {
  return SecondsAhead(3);
}

// Does the run know, without asking the host, that `name` is missing from the directory?
bool KnownMissing(DirectoryCache& directories, const std::string& directory,
                  std::string_view name) {
  return directories.ResolveComponent(directory, name, {.knownOnly = true}).found ==
         ComponentName::Found::kMissing;
}

// What a lookup found missing is kept only once the directory has settled: its last change,
// the status change as well as the modification time (which can be set back), lies more than
// two seconds before the lookup. Kept, it is trusted only while both stay as they were.
TEST(DirectoryCacheInUse, WhatALookupFoundMissingIsKeptOnlyOnceItsDirectoryHasSettled) {
  // The clocks count from the second of the directory's change: a run in which the second
  // turned between the change and the lookups is tried again.
  for (int attempt = 0; attempt < 5; ++attempt) {
    HostFolder folder;
    const std::string directory = folder.MakeDirectory("d");
    DateBack(directory);
    struct stat status {};
    ASSERT_EQ(stat(directory.c_str(), &status), 0);
    DirectoryCache atTheBoundary(TwoSecondsAhead);
    DirectoryCache beyond(ThreeSecondsAhead);
    EXPECT_EQ(HostNameOf(atTheBoundary, folder, "d\\missing"), "");
    EXPECT_EQ(HostNameOf(beyond, folder, "d\\missing"), "");
    const bool keptAtTheBoundary = KnownMissing(atTheBoundary, directory, "missing");
    const bool keptBeyond = KnownMissing(beyond, directory, "missing");
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != status.st_ctim.tv_sec) continue;
    EXPECT_FALSE(keptAtTheBoundary);
    EXPECT_TRUE(keptBeyond);
    // A modification time set back is a change.
    const timespec earlier[2] = {{status.st_mtim.tv_sec - 60, 0}, {status.st_mtim.tv_sec - 60, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, directory.c_str(), earlier, 0), 0);
    EXPECT_FALSE(KnownMissing(beyond, directory, "missing"));
    return;
  }
  FAIL() << "the clock's second turned in every attempt";
}

TEST(DirectoryCacheInUse, WhatALookupFoundMissingIsTrustedOnlyWhileItsDirectoryIsUnchanged) {
  HostFolder folder;
  folder.MakeDirectory("d1");
  folder.MakeDirectory("d2");
  folder.MakeDirectory("d3");
  folder.MakeDirectory("d4");
  folder.Write("spare/bin/tool.com");
  folder.Write("d5/.tool");
  folder.Write("d6/longer tool.com");
  for (const char* directory : {"d1", "d2", "d3", "d4", "spare", "spare/bin", "d5", "d6"}) {
    DateBack(folder.HostPath(directory));
  }
  struct Case {
    std::string missing;  // looked up first, as an earlier program candidate
    std::function<void()> between;
    std::string then;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      // Another candidate in the same directory, nothing changed.
      {"d1\\bin\\tool.com", [] {}, "d1\\bin\\tool.exe", std::nullopt},
      // A directory made between two candidates, in capitals, is found by the later one.
      {"d1\\bin\\tool.com", [&] { folder.Write("d1/BIN/tool.exe"); }, "d1\\bin\\tool.exe",
       "d1/BIN/tool.exe"},
      // The same candidate again, as for a directory that PATH names twice.
      {"d2\\bin\\tool.com", [&] { folder.Write("d2/bin/tool.com"); }, "d2\\bin\\tool.com",
       "d2/bin/tool.com"},
      // A name too long for its spellings to be tried is looked for in a listing, kept.
      {"d3\\longertool.com", [&] { folder.Write("d3/LongerTool.com"); }, "d3\\LONGERTOOL.COM",
       "d3/LongerTool.com"},
      // A directory put in the place of the one looked into is another directory.
      {"d4\\bin\\tool.com",
       [&] {
         std::filesystem::rename(folder.HostPath("d4"), folder.HostPath("d4-old"));
         std::filesystem::rename(folder.HostPath("spare"), folder.HostPath("d4"));
       },
       "d4\\bin\\tool.com", "d4/bin/tool.com"},
      // A kept listing knows neither hidden names nor 8.3 names.
      {"d5\\longertool.com", [] {}, "d5\\.tool", "d5/.tool"},
      {"d6\\longertool.exe", [] {}, "d6\\LONGER~1.COM", "d6/longer tool.com"},
  };
  for (const Case& c : cases) {
    DirectoryCache run(AnHourAhead);
    EXPECT_EQ(HostNameOf(run, folder, c.missing), "") << c.missing;
    c.between();
    EXPECT_EQ(HostNameOf(run, folder, c.then), c.found.value_or("")) << c.then;
  }
}

TEST(DirectoryCacheInUse, APathThroughALinkSharesWhatTheLookupsFoundWhileTheDirectoryIsUnchanged) {
  struct Case {
    std::string made;  // below the directory, before the first lookup
    std::string first;
    std::string firstFound;
    std::string madeBetween;
    std::string then;
    std::string thenFound;
  };
  const std::vector<Case> cases = {
      {"", "real\\bin\\x", "", "", "link\\bin\\x", ""},
      {"", "real\\bin\\x", "", "BIN/x", "link\\bin\\x", "link/BIN/x"},
      {"Bin/x", "real\\bin\\x", "real/Bin/x", "", "link\\BIN\\X", "link/Bin/x"},
      // A name too long for its spellings to be tried is looked for in a listing.
      {"", "real\\longertool.com", "", "", "link\\longertool.com", ""},
      {"", "real\\longertool.com", "", "LongerTool.com", "link\\longertool.com",
       "link/LongerTool.com"},
      {"LongerTool.com", "real\\LONGERTOOL.COM", "real/LongerTool.com", "", "link\\longertool.com",
       "link/LongerTool.com"},
      {"longer tool.com", "real\\LONGER~1.COM", "real/longer tool.com", "", "link\\LONGER~1.COM",
       "link/longer tool.com"},
  };
  for (const Case& c : cases) {
    HostFolder folder;
    folder.MakeDirectory("real");
    if (!c.made.empty()) folder.Write("real/" + c.made);
    folder.Link(folder.HostPath("real"), "link");
    DateBack(folder.HostPath("real"));
    DirectoryCache run(AnHourAhead);
    EXPECT_EQ(HostNameOf(run, folder, c.first), c.firstFound) << c.first;
    if (!c.madeBetween.empty()) folder.Write("real/" + c.madeBetween);
    EXPECT_EQ(HostNameOf(run, folder, c.then), c.thenFound) << c.then;
  }
}

TEST(HostPathLookup, AProgramMadeInAPathDirectoryDuringTheRunIsFound) {
  HostFolder folder;
  folder.MakeDirectory("bin");
  DateBack(folder.HostPath("bin"));
  const ScopedVariable path("PATH", folder.HostPath("bin"));
  DirectoryCache run(AnHourAhead);
  EXPECT_EQ(FindOnHostPath(run, "tool"), std::nullopt);
  EXPECT_EQ(FindOnHostPath(run, "tool"), std::nullopt);
  folder.Write("bin/TOOL", "#!/bin/sh\n", 0755);
  EXPECT_EQ(FindOnHostPath(run, "tool"), folder.HostPath("bin/TOOL"));
}

TEST(DosPathDrives, CIsTheHostRootZTheSystemDriveAndNoOtherLetterNamesADrive) {
  const std::string workingDirectory = std::filesystem::current_path().string();
  struct Case {
    std::string dosPath;
    bool resolves;
    ResolvedPath::Drive drive;
    std::string result;  // the host path or the built-in's name
  };
  const std::vector<Case> cases = {
      {"C:\\", true, ResolvedPath::Drive::kHost, "/"},
      {"c:/..\\..", true, ResolvedPath::Drive::kHost, "/"},
      {"C:\\usr", true, ResolvedPath::Drive::kHost, "/usr"},
      {"C:", true, ResolvedPath::Drive::kHost, workingDirectory},
      {".", true, ResolvedPath::Drive::kHost, workingDirectory},
      {"Z:\\", true, ResolvedPath::Drive::kSystem, ""},
      {"z:find.com", true, ResolvedPath::Drive::kSystem, "FIND.COM"},
      {"Z:\\Command.Com", true, ResolvedPath::Drive::kSystem, "COMMAND.COM"},
      {"Z:\\..\\INCHAR.COM", true, ResolvedPath::Drive::kSystem, "INCHAR.COM"},
      {"Z:\\FIND", false, {}, ""},
      {"Z:\\X\\FIND.COM", false, {}, ""},
      {"A:\\", false, {}, ""},
      {"D:\\usr", false, {}, ""},
  };
  DirectoryCache directories;
  for (const Case& c : cases) {
    const std::optional<ResolvedPath> resolved = ResolveDosPath(directories, c.dosPath);
    ASSERT_EQ(resolved.has_value(), c.resolves) << c.dosPath;
    if (!resolved) continue;
    EXPECT_EQ(resolved->drive, c.drive) << c.dosPath;
    const std::string& result =
        c.drive == ResolvedPath::Drive::kHost ? resolved->hostPath : resolved->builtinName;
    EXPECT_EQ(result, c.result) << c.dosPath;
  }
  // With Z: current, a path without a drive is on Z:.
  const std::optional<ResolvedPath> onZ = ResolveDosPath(directories, "find.com", 'Z');
  ASSERT_TRUE(onZ.has_value());
  EXPECT_EQ(onZ->builtinName, "FIND.COM");
}

TEST(HostPathLookup, TakesTheExactNameThenTheFoldedNameOfRunnableFilesAndNeverTheCurrentDirectory) {
  HostFolder folder;
  folder.Write("bin1/tool", "#!/bin/sh\n", 0644);  // not executable: passed over
  folder.Write("bin1/Other", "#!/bin/sh\n", 0755);
  folder.Write("bin2/TOOL", "#!/bin/sh\n", 0755);
  folder.Write("bin2/tool2", "#!/bin/sh\n", 0755);
  folder.Write("bin2/TOOL2", "#!/bin/sh\n", 0755);
  folder.Write("bin2/run.bat", "exit 3\n", 0644);
  folder.Write("work/here", "#!/bin/sh\n", 0755);
  folder.Write("work/sub/below", "#!/bin/sh\n", 0755);
  const ScopedVariable path(
      "PATH", ":.:sub:" + folder.HostPath("bin1") + ":" + folder.HostPath("bin2") + "::");
  const ScopedWorkingDirectory here(folder.HostPath("work"));

  struct Case {
    std::string name;
    std::optional<std::string> found;
  };
  const std::vector<Case> cases = {
      {"tool", folder.HostPath("bin2/TOOL")},
      {"other", folder.HostPath("bin1/Other")},
      {"Tool2", folder.HostPath("bin2/TOOL2")},  // the first folded name in byte order
      {"tool2", folder.HostPath("bin2/tool2")},
      {"RUN.BAT", folder.HostPath("bin2/run.bat")},
      {"here", std::nullopt},
      {"below", std::nullopt},
      {"bin1/Other", std::nullopt},
      {"", std::nullopt},
  };
  DirectoryCache directories;
  for (const Case& c : cases) EXPECT_EQ(FindOnHostPath(directories, c.name), c.found) << c.name;
}

}  // namespace
}  // namespace posix
