// POSIX only. Reading host directories as DOS sees them, and keeping them for the run.
#include "platform/posix/host_directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/shared/bytes.h"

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

// A listing read this long after the directory's last change cannot miss a change that comes
// later, whatever the file system's timestamp granularity.
constexpr std::time_t kSettledSeconds = 2;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SettledBefore(const timespec& time, const timespec& now) {
  return time.tv_sec + kSettledSeconds < now.tv_sec;
}

bool ByHostName(const NamedEntry& a, const NamedEntry& b) {
  return a.hostName < b.hostName;
}

// Only a link, or an entry whose type the listing does not give, needs a look of its own.
bool NeedsLook(const NamedEntry& entry) {
  return entry.type == DT_LNK || entry.type == DT_UNKNOWN;
}

// Does the entry lead anywhere? A link counts as what it points to; the type of what it leads
// to replaces the listing's.
bool Resolve(const std::string& hostDirectory, NamedEntry& entry) {
  if (!NeedsLook(entry)) return true;
  struct stat target {};
  if (stat(JoinHostPath(hostDirectory, entry.hostName).c_str(), &target) != 0) return false;
  entry.type = static_cast<unsigned char>(IFTODT(target.st_mode));
  return true;
}

bool LeadsSomewhere(const std::string& hostDirectory, const NamedEntry& entry) {
  NamedEntry looked = entry;
  return Resolve(hostDirectory, looked);
}

// The names of the directory, sorted; no value when it cannot be read.
std::optional<std::vector<NamedEntry>> ReadEntries(const std::string& hostDirectory) {
  DirectoryStream stream(hostDirectory);
  if (stream.get() == nullptr) return std::nullopt;
  std::vector<NamedEntry> entries;
  while (const dirent* found = readdir(stream.get())) {
    if (found->d_name[0] == '.') continue;
    NamedEntry& entry = entries.emplace_back();
    entry.hostName = found->d_name;
    entry.type = found->d_type;
  }
  std::sort(entries.begin(), entries.end(), ByHostName);
  return entries;
}

// Carries the 8.3 names shown in the earlier reading into the new one; names that have gone stay
// in it, absent, so that their 8.3 names stay taken.
void KeepShownNames(const std::vector<NamedEntry>& earlier, std::vector<NamedEntry>& entries) {
  const std::size_t read = entries.size();
  for (const NamedEntry& old : earlier) {
    if (old.shown.Empty()) continue;
    const auto end = entries.begin() + static_cast<std::ptrdiff_t>(read);
    const auto found = std::lower_bound(entries.begin(), end, old, ByHostName);
    if (found != end && found->hostName == old.hostName) {
      found->shown = old.shown;
      continue;
    }
    NamedEntry& gone = entries.emplace_back(old);
    gone.present = false;
  }
  std::inplace_merge(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(read),
                     entries.end(), ByHostName);
}

// FNV-1a: the 8.3 names are looked up by this hash in a sorted table.
std::uint32_t HashOf(std::string_view text) {
  std::uint32_t hash = 2166136261U;
  for (char character : text) {
    hash = (hash ^ static_cast<unsigned char>(character)) * 16777619U;
  }
  return hash;
}

bool EqualsFolded(std::string_view hostName, std::string_view folded) {
  if (hostName.size() != folded.size()) return false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (dos::Capital(hostName[i]) != folded[i]) return false;
  }
  return true;
}

}  // namespace

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

struct DirectoryCache::Directory {
  std::shared_ptr<Listing> listing;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool settled = false;
  // The present entries by the hash of their 8.3 names, then their index; built when needed.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byShown;

  // The present entry shown under `folded`, if the listing is named.
  const NamedEntry* Shown(std::string_view folded) {
    if (listing == nullptr || !listing->named) return nullptr;
    const std::vector<NamedEntry>& entries = listing->entries;
    if (byShown.empty()) {
      byShown.reserve(entries.size());
      for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].present) {
          byShown.emplace_back(HashOf(entries[i].shown.View()), static_cast<std::uint32_t>(i));
        }
      }
      std::sort(byShown.begin(), byShown.end());
    }
    const std::uint32_t hash = HashOf(folded);
    for (auto at = std::lower_bound(byShown.begin(), byShown.end(), std::make_pair(hash, 0U));
         at != byShown.end() && at->first == hash; ++at) {
      if (entries[at->second].shown.View() == folded) return &entries[at->second];
    }
    return nullptr;
  }
};

DirectoryCache::DirectoryCache() = default;
DirectoryCache::~DirectoryCache() = default;

DirectoryCache::Directory* DirectoryCache::Find(const std::string& hostDirectory) {
  const auto found = directories_.find(hostDirectory);
  return found == directories_.end() ? nullptr : found->second.get();
}

void DirectoryCache::Read(const std::string& hostDirectory, Directory& directory,
                          const struct stat& before) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::optional<std::vector<NamedEntry>> entries = ReadEntries(hostDirectory);
  if (!entries) {
    directory.listing = nullptr;
    directory.byShown.clear();
    return;
  }
  if (directory.listing != nullptr) KeepShownNames(directory.listing->entries, *entries);
  auto listing = std::make_shared<Listing>();
  listing->entries = std::move(*entries);
  directory.listing = std::move(listing);
  directory.byShown.clear();
  directory.device = before.st_dev;
  directory.inode = before.st_ino;
  directory.modified = before.st_mtim;
  directory.changed = before.st_ctim;
  directory.settled = SettledBefore(before.st_mtim, now) && SettledBefore(before.st_ctim, now);
}

DirectoryCache::Directory* DirectoryCache::Current(const std::string& hostDirectory) {
  struct stat now {};
  if (stat(hostDirectory.c_str(), &now) != 0) return nullptr;
  std::unique_ptr<Directory>& slot = directories_[hostDirectory];
  if (slot == nullptr) slot = std::make_unique<Directory>();
  Directory& directory = *slot;
  const bool unchanged = directory.listing != nullptr && directory.settled &&
                         directory.device == now.st_dev && directory.inode == now.st_ino &&
                         SameTime(directory.modified, now.st_mtim) &&
                         SameTime(directory.changed, now.st_ctim);
  if (!unchanged) Read(hostDirectory, directory, now);
  return directory.listing == nullptr ? nullptr : &directory;
}

void DirectoryCache::Name(const std::string& hostDirectory, Directory& directory) {
  Listing& listing = *directory.listing;
  if (listing.named) return;
  std::vector<NamedEntry>& entries = listing.entries;
  // A dangling link is not listed and takes no 8.3 name, unless it had one before.
  std::erase_if(entries, [&](NamedEntry& entry) {
    if (!entry.present || Resolve(hostDirectory, entry)) return false;
    entry.present = false;
    return entry.shown.Empty();
  });
  AssignShortNames(entries);
  listing.named = true;
  directory.byShown.clear();
}

std::optional<std::string> DirectoryCache::LookUp(const std::string& hostDirectory,
                                                  std::string_view component) {
  const std::string folded = FoldCase(component);
  // A name shown in this run names the same host file for the rest of it, however the
  // directory changed, as long as that file is there.
  if (Directory* kept = Find(hostDirectory); kept != nullptr) {
    if (const NamedEntry* entry = kept->Shown(folded); entry != nullptr) {
      struct stat status {};
      if (stat(JoinHostPath(hostDirectory, entry->hostName).c_str(), &status) == 0) {
        return entry->hostName;
      }
    }
  }
  Directory* directory = Current(hostDirectory);
  if (directory == nullptr) return std::nullopt;
  // Of the names equal under folding, the one shown under it in this run comes first.
  const NamedEntry* first = nullptr;
  for (const NamedEntry& entry : directory->listing->entries) {
    if (!entry.present || !EqualsFolded(entry.hostName, folded)) continue;
    if (!LeadsSomewhere(hostDirectory, entry)) continue;
    if (entry.shown.View() == folded) return entry.hostName;
    if (first == nullptr) first = &entry;
  }
  if (first != nullptr) return first->hostName;
  // Only an alias holds a "~"; for any other name the listing needs no 8.3 names.
  if (folded.find('~') == std::string::npos) return std::nullopt;
  Name(hostDirectory, *directory);
  if (const NamedEntry* entry = directory->Shown(folded); entry != nullptr) return entry->hostName;
  return std::nullopt;
}

std::vector<std::string> DirectoryCache::FoldedMatches(const std::string& hostDirectory,
                                                       std::string_view name) {
  std::vector<std::string> matches;
  Directory* directory = Current(hostDirectory);
  if (directory == nullptr) return matches;
  const std::string folded = FoldCase(name);
  for (const NamedEntry& entry : directory->listing->entries) {
    if (entry.present && EqualsFolded(entry.hostName, folded) &&
        LeadsSomewhere(hostDirectory, entry)) {
      matches.push_back(entry.hostName);
    }
  }
  return matches;
}

std::shared_ptr<const Listing> DirectoryCache::ReadNamed(const std::string& hostDirectory) {
  struct stat before {};
  if (stat(hostDirectory.c_str(), &before) != 0) return nullptr;
  std::unique_ptr<Directory>& slot = directories_[hostDirectory];
  if (slot == nullptr) slot = std::make_unique<Directory>();
  Read(hostDirectory, *slot, before);
  if (slot->listing == nullptr) return nullptr;
  Name(hostDirectory, *slot);
  return slot->listing;
}

}  // namespace posix
