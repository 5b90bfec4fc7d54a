// POSIX only. Reading one host directory as DOS sees it.
#include "platform/posix/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/posix/short_names.h"

namespace posix {

namespace {

// Closes the directory stream on every way out.
class DirectoryStream {
 public:
  explicit DirectoryStream(const std::string& path) : stream_(opendir(path.c_str())) {}
  ~DirectoryStream() {
    if (stream_ != nullptr) closedir(stream_);
  }
  DirectoryStream(const DirectoryStream&) = delete;
  DirectoryStream& operator=(const DirectoryStream&) = delete;

  DIR* get() const { return stream_; }

 private:
  DIR* stream_;
};

// Does the entry lead anywhere? Only a link, or an entry of unknown type, needs a look.
bool LeadsSomewhere(const std::string& directory, const dirent& entry) {
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return true;
  struct stat target {};
  return stat(JoinHostPath(directory, entry.d_name).c_str(), &target) == 0;
}

// A listing read this long after the directory's last change cannot miss a change that comes
// later, whatever the file system's timestamp granularity.
constexpr std::time_t kSettledSeconds = 2;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SettledBefore(const timespec& time, const timespec& now) {
  return time.tv_sec + kSettledSeconds < now.tv_sec;
}

}  // namespace

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::optional<std::vector<std::string>> ReadHostNames(const std::string& hostDirectory) {
  DirectoryStream stream(hostDirectory);
  if (stream.get() == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(stream.get())) {
    if (entry->d_name[0] == '.') continue;
    if (!LeadsSomewhere(hostDirectory, *entry)) continue;
    names.emplace_back(entry->d_name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::vector<ListedName>> ReadDirectoryView(const std::string& hostDirectory) {
  std::optional<std::vector<std::string>> names = ReadHostNames(hostDirectory);
  if (!names) return std::nullopt;
  std::vector<std::string> shortNames = ShortNames(*names);
  std::vector<ListedName> view;
  view.reserve(names->size());
  for (std::size_t i = 0; i < names->size(); ++i) {
    view.push_back({std::move((*names)[i]), std::move(shortNames[i])});
  }
  return view;
}

std::optional<DirectoryIndex> ReadDirectoryIndex(const std::string& hostDirectory) {
  std::optional<std::vector<ListedName>> view = ReadDirectoryView(hostDirectory);
  if (!view) return std::nullopt;
  DirectoryIndex index;
  index.view = std::move(*view);
  for (std::size_t i = 0; i < index.view.size(); ++i) {
    index.firstByCapitals.try_emplace(FoldCase(index.view[i].hostName), i);
    index.byShortName.try_emplace(index.view[i].shortName, i);
  }
  return index;
}

std::shared_ptr<const DirectoryIndex> DirectoryCache::Index(const std::string& hostDirectory) {
  struct stat now {};
  if (stat(hostDirectory.c_str(), &now) != 0) return nullptr;
  for (Entry& entry : entries_) {
    if (entry.index == nullptr || !entry.settled || entry.hostDirectory != hostDirectory) continue;
    if (entry.device != now.st_dev || entry.inode != now.st_ino) continue;
    if (!SameTime(entry.modified, now.st_mtim) || !SameTime(entry.changed, now.st_ctim)) continue;
    entry.lastUse = ++useClock_;
    return entry.index;
  }
  return ReadAndKeep(hostDirectory, now);
}

std::shared_ptr<const DirectoryIndex> DirectoryCache::Refresh(const std::string& hostDirectory) {
  struct stat before {};
  if (stat(hostDirectory.c_str(), &before) != 0) return nullptr;
  return ReadAndKeep(hostDirectory, before);
}

std::shared_ptr<const DirectoryIndex> DirectoryCache::ReadAndKeep(const std::string& hostDirectory,
                                                                  const struct stat& before) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::optional<DirectoryIndex> index = ReadDirectoryIndex(hostDirectory);
  if (!index) return nullptr;
  auto slot = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& entry) {
    return entry.index != nullptr && entry.hostDirectory == hostDirectory;
  });
  if (slot == entries_.end()) {
    slot = std::min_element(entries_.begin(), entries_.end(),
                            [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
  }
  Entry& entry = *slot;
  entry.hostDirectory = hostDirectory;
  entry.device = before.st_dev;
  entry.inode = before.st_ino;
  entry.modified = before.st_mtim;
  entry.changed = before.st_ctim;
  entry.settled = SettledBefore(before.st_mtim, now) && SettledBefore(before.st_ctim, now);
  entry.lastUse = ++useClock_;
  entry.index = std::make_shared<const DirectoryIndex>(std::move(*index));
  return entry.index;
}

}  // namespace posix
