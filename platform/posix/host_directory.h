// POSIX only. One host directory as DOS sees it: the names it lists, in byte order, with their
// 8.3 names, and a small cache of such listings for path resolution.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace posix {

struct ListedName {
  std::string hostName;
  std::string shortName;
};

// The sorted names of the directory, read afresh. Names that begin with a dot are hidden and
// left out; a symbolic link counts as what it points to, so a dangling one is left out too.
// No value when the directory cannot be read.
std::optional<std::vector<std::string>> ReadHostNames(const std::string& hostDirectory);

// The listing with the 8.3 name of every entry.
std::optional<std::vector<ListedName>> ReadDirectoryView(const std::string& hostDirectory);

// `directory` and `name` with one "/" between them.
std::string JoinHostPath(const std::string& directory, const std::string& name);

// A listing prepared for looking names up: by their capitals and by their 8.3 names.
struct DirectoryIndex {
  std::vector<ListedName> view;
  std::unordered_map<std::string, std::size_t> firstByCapitals;  // the first in byte order
  std::unordered_map<std::string, std::size_t> byShortName;
};

std::optional<DirectoryIndex> ReadDirectoryIndex(const std::string& hostDirectory);

// The indexes of the last few directories that path resolution looked into. An index is used
// again only while the directory's identity and change times are those it was read under, and
// only when its last change lay well before that reading, so that a change within the file
// system's timestamp granularity cannot go unseen; otherwise the directory is read afresh.
// Each program owns one and passes it to whatever resolves its DOS paths; a file search reads
// afresh and leaves its listing here, so the names that it reports resolve by the very listing
// it saw.
class DirectoryCache {
 public:
  // The index of the directory, used again when it may be; null when it cannot be read.
  std::shared_ptr<const DirectoryIndex> Index(const std::string& hostDirectory);
  // The index read afresh, and kept for the lookups that follow.
  std::shared_ptr<const DirectoryIndex> Refresh(const std::string& hostDirectory);

 private:
  struct Entry {
    std::string hostDirectory;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
    bool settled = false;
    std::uint64_t lastUse = 0;
    std::shared_ptr<const DirectoryIndex> index;
  };
  static constexpr std::size_t kEntries = 4;

  // Reads the directory and keeps its index under `before`, its status taken before the
  // reading, so that a change during the reading shows as a change later.
  std::shared_ptr<const DirectoryIndex> ReadAndKeep(const std::string& hostDirectory,
                                                    const struct stat& before);

  std::array<Entry, kEntries> entries_{};
  std::uint64_t useClock_ = 0;
};

}  // namespace posix
