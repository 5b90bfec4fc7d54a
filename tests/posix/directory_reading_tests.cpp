// POSIX only. Reading host directories: the names, the order and the types, on one reader and
// on several.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/posix/directory_reading.h"
#include "posix/host_folder.h"

namespace posix {
namespace {

using posix_tests::HostFolder;

// Names whose order a sort by the first eight bytes alone would get wrong, or a sort of signed
// bytes: equal first eight bytes and then more, bytes from 80h on, capitals before small letters.
const std::vector<std::string> kAwkwardNames = {"ABCDEFGH",
                                                "ABCDEFGH0",
                                                "ABCDEFGH00",
                                                "ABCDEFGHa",
                                                "ABCDEFGH\xC3\xA9",
                                                "ABCDEFG",
                                                "ABCDEFGI",
                                                "abcdefgh",
                                                "\xE9T\xE9.TXT",
                                                "\xC3\xA9t\xC3\xA9",
                                                "Z",
                                                "a",
                                                "A",
                                                "~1",
                                                "README.TXT",
                                                "readme.txt",
                                                "ReadMe.Txt",
                                                "x.y.z",
                                                "A B",
                                                "12345678.123"};

// The host's own listing of the folder, hidden names left out, sorted as strings sort.
std::vector<std::pair<std::string, unsigned char>> HostListing(const std::string& path) {
  std::vector<std::pair<std::string, unsigned char>> names;
  DIR* stream = opendir(path.c_str());
  while (const dirent* found = stream == nullptr ? nullptr : readdir(stream)) {
    if (found->d_name[0] != '.') names.emplace_back(found->d_name, found->d_type);
  }
  if (stream != nullptr) closedir(stream);
  std::sort(names.begin(), names.end());
  return names;
}

// Does the folder lie on ext4 with its names indexed by hash, as the shared reading needs?
bool ListsByHash(const std::string& path) {
  const int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct statfs system {};
  int flags = 0;
  const bool indexed = directory >= 0 && fstatfs(directory, &system) == 0 &&
                       system.f_type == EXT4_SUPER_MAGIC &&
                       ioctl(directory, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_INDEX_FL) != 0;
  if (directory >= 0) close(directory);
  return indexed;
}

std::vector<std::pair<std::string, unsigned char>> Names(const std::vector<NamedEntry>& entries) {
  std::vector<std::pair<std::string, unsigned char>> names;
  for (const NamedEntry& entry : entries) names.emplace_back(entry.hostName, entry.type);
  return names;
}

// A folder of a few hundred names, more than one block of an indexed directory holds, so that
// several readers split it where the file system lists by hash; with as many readers as names,
// many ranges hold none.
TEST(DirectoryReading, EveryReaderCountGivesEachNameOnceInByteOrderWithItsType) {
  HostFolder folder;
  for (const std::string& name : kAwkwardNames) folder.Write(name);
  for (int i = 0; i < 400; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, i % 2 == 0 ? "F%06d.TXT" : "long file name %d.text", i);
    folder.Write(name);
  }
  folder.Write(".hidden");
  folder.MakeDirectory("SUB");
  folder.Link("F000000.TXT", "link");
  folder.Link("nowhere", "dangling");
  const auto expected = HostListing(folder.Path());
  ASSERT_EQ(expected.size(), kAwkwardNames.size() + 403);
  for (unsigned readers : {1U, 2U, 3U, 15U, 255U}) {
    const std::optional<DirectoryEntries> read =
        ReadDirectory(folder.Path(), EntryOrder::kByteOrder, readers);
    ASSERT_TRUE(read.has_value()) << readers;
    EXPECT_TRUE(read->sorted) << readers;
    EXPECT_EQ(Names(read->entries), expected) << readers;
  }
  // In the host's order: the same names, in whatever order the listing says.
  const std::optional<DirectoryEntries> read = ReadDirectory(folder.Path(), EntryOrder::kHost, 1);
  ASSERT_TRUE(read.has_value());
  std::vector<std::pair<std::string, unsigned char>> names = Names(read->entries);
  if (!read->sorted) std::sort(names.begin(), names.end());
  EXPECT_EQ(names, expected);
  // Where the file system lists by hash, several readers do share the reading, whose merge
  // gives byte order even where the host's order was asked for.
  if (ListsByHash(folder.Path())) {
    for (unsigned readers : {2U, 15U}) {
      const std::optional<DirectoryEntries> shared =
          ReadDirectory(folder.Path(), EntryOrder::kHost, readers);
      ASSERT_TRUE(shared.has_value()) << readers;
      EXPECT_TRUE(shared->sorted) << readers;
      EXPECT_EQ(Names(shared->entries), expected) << readers;
    }
  }
}

// A directory keeps its size and its index when its names go: several readers find none.
TEST(DirectoryReading, ADirectoryEmptiedAfterItGrewListsNothing) {
  HostFolder folder;
  const std::string grown = folder.MakeDirectory("grown");
  for (int i = 0; i < 400; ++i) folder.Write("grown/name number " + std::to_string(i));
  folder.Write("grown/.hidden");
  for (int i = 0; i < 400; ++i)
    std::remove(folder.HostPath("grown/name number " + std::to_string(i)).c_str());
  for (unsigned readers : {1U, 4U}) {
    const std::optional<DirectoryEntries> read =
        ReadDirectory(grown, EntryOrder::kByteOrder, readers);
    ASSERT_TRUE(read.has_value()) << readers;
    EXPECT_TRUE(read->entries.empty()) << readers;
  }
}

TEST(DirectoryReading, ADirectoryThatCannotBeOpenedGivesNothing) {
  HostFolder folder;
  const std::string file = folder.Write("file");
  EXPECT_FALSE(ReadDirectory(folder.HostPath("missing"), EntryOrder::kByteOrder, 4).has_value());
  EXPECT_FALSE(ReadDirectory(file, EntryOrder::kByteOrder, 1).has_value());
}

// Few entries are sorted one way, many another: both give the order of a plain string sort.
TEST(SortByHostName, GivesTheOrderOfAStringSortForFewEntriesAndForMany) {
  std::vector<std::string> many = kAwkwardNames;
  for (std::size_t i = 0; i < 300; ++i) {
    many.push_back(kAwkwardNames[i % kAwkwardNames.size()] + static_cast<char>('A' + i % 7));
  }
  std::sort(many.begin(), many.end());
  many.erase(std::unique(many.begin(), many.end()), many.end());
  for (const std::vector<std::string>& names : {kAwkwardNames, many}) {
    std::vector<NamedEntry> entries;
    for (const std::string& name : names) entries.emplace_back().hostName = name;
    std::shuffle(entries.begin(), entries.end(), std::mt19937(16));
    SortByHostName(entries);
    std::vector<std::string> sorted;
    for (const NamedEntry& entry : entries) sorted.push_back(entry.hostName);
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(sorted, expected);
  }
}

}  // namespace
}  // namespace posix
