// POSIX only. Reading host directories as DOS sees them, and keeping them for the run.
#include "platform/posix/host_directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>
#include <utility>

#include "platform/dos_search/bytes.h"
#include "platform/posix/directory_reading.h"

namespace posix {

namespace {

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
// to replaces the listing's. An entry that cannot be looked at, in a directory that may be
// read but not searched, is kept with its type unknown: it is there, and whoever opens it
// learns why it cannot be used.
bool Resolve(const std::string& hostDirectory, NamedEntry& entry) {
  if (!NeedsLook(entry)) return true;
  struct stat target {};
  if (stat(JoinHostPath(hostDirectory, entry.hostName).c_str(), &target) != 0) {
    return errno != ENOENT && errno != ENOTDIR && errno != ELOOP;
  }
  entry.type = static_cast<unsigned char>(IFTODT(target.st_mode));
  return true;
}

bool LeadsSomewhere(const std::string& hostDirectory, const NamedEntry& entry) {
  NamedEntry looked = entry;
  return Resolve(hostDirectory, looked);
}

bool ShowsAny(const Listing& listing) {
  return std::any_of(listing.entries.begin(), listing.entries.end(),
                     [](const NamedEntry& entry) { return !entry.shown.Empty(); });
}

// Carries the 8.3 names shown in the earlier reading into the new one, whose entries are sorted;
// names that have gone stay in it, absent, so that their 8.3 names stay taken.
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

bool EqualsFolded(std::string_view hostName, std::string_view folded) {
  if (hostName.size() != folded.size()) return false;
  for (std::size_t i = 0; i < folded.size(); ++i) {
    if (dos::Capital(hostName[i]) != folded[i]) return false;
  }
  return true;
}

bool IsLetter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
}

// Trying each spelling of a name in capitals and small letters costs a status each; listing a
// directory costs about a quarter of a microsecond per entry. Few spellings are always cheaper,
// and more of them still are in a directory of hundreds of entries.
constexpr std::size_t kFewSpellings = 16;
constexpr std::size_t kManySpellings = 128;
constexpr off_t kLargeDirectoryBytes = 16 * 1024;

// How many spellings under case folding the name has, or 0 when too many to try.
std::size_t SpellingCount(std::string_view name, const struct stat& directory) {
  const auto letters = static_cast<std::size_t>(std::count_if(name.begin(), name.end(), IsLetter));
  const std::size_t limit =
      directory.st_size >= kLargeDirectoryBytes ? kManySpellings : kFewSpellings;
  if (letters >= 8 || (std::size_t{1} << letters) > limit) return 0;
  return std::size_t{1} << letters;
}

// The first name in byte order, of those that equal `name` under case folding, that leads to
// something in the directory: what a lookup in a listing finds when no name of it was shown.
// The spelling `missing` was just found not to be there and is not tried again.
std::optional<std::string> FirstSpellingThatExists(const std::string& hostDirectory,
                                                   std::string_view name, std::size_t count,
                                                   std::string_view missing) {
  std::optional<std::string> first;
  // Many tries name the spelling in the open directory, so that the directory's own path is
  // walked once, not once per spelling; a few cost less as whole paths than the opening and
  // closing of the directory would.
  const bool few = count <= kFewSpellings;
  const int directory =
      few ? AT_FDCWD : open(hostDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (!few && directory < 0) return first;
  std::string path = few ? JoinHostPath(hostDirectory, std::string(name)) : std::string(name);
  const std::size_t start = path.size() - name.size();
  for (std::size_t variant = 0; variant < count; ++variant) {
    std::size_t bit = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
      if (!IsLetter(name[i])) continue;
      const char capital = dos::Capital(name[i]);
      path[start + i] = ((variant >> bit++) & 1U) != 0 ? capital : static_cast<char>(capital + 32);
    }
    const std::string_view spelling = std::string_view(path).substr(start);
    if ((first && *first < spelling) || spelling == missing) continue;
    struct stat status {};
    if (fstatat(directory, path.c_str(), &status, 0) == 0) first = std::string(spelling);
  }
  if (!few) close(directory);
  return first;
}

ComponentName FoundAs(std::string hostName) {
  ComponentName name;
  name.found = ComponentName::Found::kHostName;
  name.hostName = std::move(hostName);
  return name;
}

ComponentName Missing() {
  ComponentName name;
  name.found = ComponentName::Found::kMissing;
  return name;
}

ComponentName OfSpelling(std::optional<std::string> spelling) {
  return spelling ? FoundAs(std::move(*spelling)) : Missing();
}

}  // namespace

struct DirectoryCache::Directory {
  std::shared_ptr<Listing> listing;
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  timespec changed{};
  bool settled = false;
  // The present entries by the hash of their 8.3 names, then their index; built when needed.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byShown;
  // Names in capitals looked up by their spellings, with what they found (a host name, or that
  // none is there), while the directory has no listing and has not changed.
  std::vector<std::pair<std::string, ComponentName>> spelled;

  // Is the status the one that the directory's listing, or its spellings, were taken under?
  bool Unchanged(const struct stat& now) const {
    return settled && device == now.st_dev && inode == now.st_ino &&
           SameTime(modified, now.st_mtim) && SameTime(changed, now.st_ctim);
  }
  // Were both taken of one directory under one status, settled?
  bool SameStampAs(const Directory& other) const {
    return settled && other.settled && device == other.device && inode == other.inode &&
           SameTime(modified, other.modified) && SameTime(changed, other.changed);
  }
  // A copy of the other's listing, under its status; the 8.3 names shown later are this one's.
  void CopyListing(const Directory& other) {
    listing = std::make_shared<Listing>(*other.listing);
    device = other.device;
    inode = other.inode;
    modified = other.modified;
    changed = other.changed;
    settled = other.settled;
    byShown.clear();
    spelled.clear();
  }
  void Stamp(const struct stat& before, const timespec& now) {
    device = before.st_dev;
    inode = before.st_ino;
    modified = before.st_mtim;
    changed = before.st_ctim;
    settled = SettledBefore(before.st_mtim, now) && SettledBefore(before.st_ctim, now);
  }

  // Is the name in capitals known to be missing, in every spelling, from the directory as
  // stamped: no present entry of the listing equals it under folding, or its spellings found
  // nothing?
  bool Misses(std::string_view folded) const {
    if (listing != nullptr) {
      return std::none_of(listing->entries.begin(), listing->entries.end(),
                          [&](const NamedEntry& entry) {
                            return entry.present && EqualsFolded(entry.hostName, folded);
                          });
    }
    return std::any_of(spelled.begin(), spelled.end(), [&](const auto& tried) {
      return tried.second.found == ComponentName::Found::kMissing && tried.first == folded;
    });
  }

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
DirectoryCache::DirectoryCache(Clock clock) : clock_(clock) {}
DirectoryCache::~DirectoryCache() = default;

timespec DirectoryCache::Now() const {
  if (clock_ != nullptr) return clock_();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

DirectoryCache::Directory* DirectoryCache::Find(const std::string& hostDirectory) {
  const auto found = directories_.find(hostDirectory);
  return found == directories_.end() ? nullptr : found->second.get();
}

DirectoryCache::Directory& DirectoryCache::Held(const std::string& hostDirectory) {
  std::unique_ptr<Directory>& slot = directories_[hostDirectory];
  if (slot == nullptr) slot = std::make_unique<Directory>();
  return *slot;
}

bool DirectoryCache::Read(const std::string& hostDirectory, Directory& directory,
                          const struct stat& before, EntryOrder order) {
  const bool keeps = directory.listing != nullptr && ShowsAny(*directory.listing);
  std::optional<DirectoryEntries> read = ReadDirectory(
      hostDirectory, keeps ? EntryOrder::kByteOrder : order, ReadersFor(before.st_size));
  // A directory that cannot be read keeps what the run has shown of it for a later reading.
  if (!read) return false;
  directory.Stamp(before, Now());
  // A listing that an error cut short shows less than the directory holds: it never counts as
  // settled, so that no later lookup takes it for the directory as it is.
  if (read->cutBy != 0) directory.settled = false;
  directory.spelled.clear();
  auto listing = std::make_shared<Listing>();
  if (keeps) KeepShownNames(directory.listing->entries, read->entries);
  listing->sorted = read->sorted;
  listing->cutBy = read->cutBy;
  listing->entries = std::move(read->entries);
  directory.listing = std::move(listing);
  directory.byShown.clear();
  return true;
}

DirectoryCache::Directory* DirectoryCache::Current(const std::string& hostDirectory,
                                                   const struct stat* status) {
  struct stat now {};
  if (status != nullptr) {
    now = *status;
  } else if (stat(hostDirectory.c_str(), &now) != 0) {
    return nullptr;
  }
  Directory& directory = Held(hostDirectory);
  if (directory.listing == nullptr || !directory.Unchanged(now)) {
    if (!ListedElsewhere(directory, now) &&
        !Read(hostDirectory, directory, now, EntryOrder::kHost)) {
      return nullptr;
    }
  }
  return &directory;
}

bool DirectoryCache::ListedElsewhere(Directory& directory, const struct stat& now) {
  if (directory.listing != nullptr && ShowsAny(*directory.listing)) return false;
  for (const auto& [path, other] : directories_) {
    if (other.get() == &directory || other->listing == nullptr || !other->Unchanged(now) ||
        ShowsAny(*other->listing)) {
      continue;
    }
    directory.CopyListing(*other);
    return true;
  }
  return false;
}

void DirectoryCache::Name(const std::string& hostDirectory, Directory& directory) {
  Listing& listing = *directory.listing;
  if (listing.named) return;
  std::vector<NamedEntry>& entries = listing.entries;
  if (!listing.sorted) SortByHostName(entries);
  listing.sorted = true;
  // A dangling link is not listed and takes no 8.3 name, unless it had one before.
  std::erase_if(entries, [&](NamedEntry& entry) {
    if (!entry.present || Resolve(hostDirectory, entry)) return false;
    entry.present = false;
    return entry.shown.Empty();
  });
  AssignShortNames(entries);
  listing.named = true;
  namesShown_ = true;
  directory.byShown.clear();
}

ComponentName DirectoryCache::ResolveComponent(const std::string& hostDirectory,
                                               std::string_view component,
                                               const ComponentLookup& lookup) {
  if (lookup.knownOnly) {
    return KnownMissing(hostDirectory, component) ? Missing() : ComponentName{};
  }
  if (std::optional<std::string> shown = ShownName(hostDirectory, component)) {
    return FoundAs(std::move(*shown));
  }
  // The exact host name answers without a look at the directory's listing.
  if (!lookup.exactMissing) {
    std::string exact(component);
    ComponentName name;
    if (stat(JoinHostPath(hostDirectory, exact).c_str(), &name.status) == 0) {
      name.found = ComponentName::Found::kHostName;
      name.hostName = std::move(exact);
      name.statusKnown = true;
      return name;
    }
  }
  return LookUp(hostDirectory, component, lookup.directoryStatus);
}

ComponentName DirectoryCache::LookUp(const std::string& hostDirectory, std::string_view component,
                                     const struct stat* directoryStatus) {
  const std::string folded = FoldCase(component);
  if (std::optional<std::string> shown = ShownName(hostDirectory, folded)) {
    return FoundAs(std::move(*shown));
  }
  // Hidden names are in no listing, and an alias never begins with a dot.
  if (folded.empty() || folded.front() == '.') return Missing();
  if (ComponentName spelled = LookUpBySpelling(hostDirectory, folded, component, directoryStatus);
      spelled.found != ComponentName::Found::kNotLookedUp) {
    return spelled;
  }
  Directory* directory = Current(hostDirectory, directoryStatus);
  if (directory == nullptr) return Missing();
  // Of the names equal under folding, the one shown under it in this run comes first, then the
  // first in byte order.
  const NamedEntry* first = nullptr;
  for (const NamedEntry& entry : directory->listing->entries) {
    if (!entry.present || !EqualsFolded(entry.hostName, folded)) continue;
    if (entry.shown.View() == folded && LeadsSomewhere(hostDirectory, entry)) {
      return FoundAs(entry.hostName);
    }
    if (first != nullptr && first->hostName < entry.hostName) continue;
    if (LeadsSomewhere(hostDirectory, entry)) first = &entry;
  }
  if (first != nullptr) return FoundAs(first->hostName);
  // Only an alias holds a "~"; for any other name the listing needs no 8.3 names.
  if (folded.find('~') == std::string::npos) return Missing();
  Name(hostDirectory, *directory);
  if (const NamedEntry* entry = directory->Shown(folded); entry != nullptr) {
    return FoundAs(entry->hostName);
  }
  return Missing();
}

bool DirectoryCache::KnownMissing(const std::string& hostDirectory, std::string_view component) {
  // A hidden name is in no listing and is never looked for by its spellings; a name with a "~"
  // may be an 8.3 name, which an earlier lookup of another name says nothing about.
  if (namesShown_ || component.empty() || component.front() == '.' ||
      component.find('~') != std::string_view::npos) {
    return false;
  }
  Directory* kept = Find(hostDirectory);
  if (kept == nullptr || !kept->settled || !kept->Misses(FoldCase(component))) return false;
  struct stat now {};
  return stat(hostDirectory.c_str(), &now) == 0 && kept->Unchanged(now);
}

std::optional<std::string> DirectoryCache::ShownName(const std::string& hostDirectory,
                                                     std::string_view shownName) {
  // A name shown in this run names the same host file for the rest of it, however the
  // directory changed, as long as that file is there.
  Directory* kept = Find(hostDirectory);
  if (kept == nullptr) return std::nullopt;
  const NamedEntry* entry = kept->Shown(shownName);
  if (entry == nullptr) return std::nullopt;
  struct stat status {};
  if (stat(JoinHostPath(hostDirectory, entry->hostName).c_str(), &status) != 0) return std::nullopt;
  return entry->hostName;
}

ComponentName DirectoryCache::LookUpBySpelling(const std::string& hostDirectory,
                                               const std::string& folded, std::string_view missing,
                                               const struct stat* directoryStatus) {
  // Only a directory of which no name was shown in this run, for a name that is no alias.
  Directory* kept = Find(hostDirectory);
  if ((kept != nullptr && kept->listing != nullptr) || folded.find('~') != std::string::npos) {
    return {};
  }
  struct stat status {};
  if (directoryStatus != nullptr) {
    status = *directoryStatus;
  } else if (stat(hostDirectory.c_str(), &status) != 0) {
    return Missing();
  }
  const std::size_t count = SpellingCount(folded, status);
  if (count == 0) return {};
  Directory& directory = Held(hostDirectory);
  if (!directory.Unchanged(status)) {
    directory.spelled.clear();
    directory.Stamp(status, Now());
  }
  for (const auto& [name, found] : directory.spelled) {
    if (name == folded) return found;
  }
  ComponentName found = SpelledElsewhere(directory, folded);
  if (found.found == ComponentName::Found::kNotLookedUp) {
    found = OfSpelling(FirstSpellingThatExists(hostDirectory, folded, count, missing));
  }
  if (directory.settled) directory.spelled.emplace_back(folded, found);
  return found;
}

ComponentName DirectoryCache::SpelledElsewhere(const Directory& directory,
                                               const std::string& folded) const {
  for (const auto& [path, other] : directories_) {
    if (other.get() == &directory || other->listing != nullptr || !other->SameStampAs(directory)) {
      continue;
    }
    for (const auto& [name, found] : other->spelled) {
      if (name == folded) return found;
    }
  }
  return {};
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
  std::sort(matches.begin(), matches.end());
  return matches;
}

std::shared_ptr<const Listing> DirectoryCache::ReadNamed(const std::string& hostDirectory) {
  struct stat before {};
  if (stat(hostDirectory.c_str(), &before) != 0) return nullptr;
  Directory& directory = Held(hostDirectory);
  if (!Read(hostDirectory, directory, before, EntryOrder::kByteOrder)) return nullptr;
  Name(hostDirectory, directory);
  return directory.listing;
}

// The record: its mark, then for each directory "D", its path, and for each name shown in it
// "N" (present in the last reading) or "G" (gone), the 8.3 name and the host name; every field
// ends with a NUL.
constexpr std::string_view kRecordMark = "DOS 8.3 names 1";

std::string DirectoryCache::ShownNamesRecord() const {
  std::string record;
  for (const auto& [path, directory] : directories_) {
    if (directory->listing == nullptr || !ShowsAny(*directory->listing)) continue;
    if (record.empty()) record.append(kRecordMark).push_back('\0');
    record.append("D").push_back('\0');
    record.append(path).push_back('\0');
    for (const NamedEntry& entry : directory->listing->entries) {
      if (entry.shown.Empty()) continue;
      record.append(entry.present ? "N" : "G").push_back('\0');
      record.append(entry.shown.View()).push_back('\0');
      record.append(entry.hostName).push_back('\0');
    }
  }
  return record;
}

namespace {

// Takes the next NUL-ended field of the record; false at its end or at a field without a NUL.
bool NextField(std::string_view& record, std::string_view& field) {
  const std::size_t end = record.find('\0');
  if (end == std::string_view::npos) return false;
  field = record.substr(0, end);
  record.remove_prefix(end + 1);
  return true;
}

constexpr std::size_t kLongestHostName = 255;
constexpr std::size_t kLongestHostPath = 4096;

bool IsHostName(std::string_view name) {
  return !name.empty() && name.size() <= kLongestHostName && name.front() != '.' &&
         name.find('/') == std::string_view::npos;
}

}  // namespace

bool DirectoryCache::TakeShownNames(std::string_view record) {
  std::string_view field;
  if (!NextField(record, field) || field != kRecordMark) return false;
  std::unordered_map<std::string, std::vector<NamedEntry>> taken;
  std::vector<NamedEntry>* current = nullptr;
  while (NextField(record, field)) {
    if (field == "D") {
      std::string_view path;
      if (!NextField(record, path) || path.empty() || path.front() != '/' ||
          path.size() > kLongestHostPath) {
        return false;
      }
      current = &taken[std::string(path)];
      continue;
    }
    std::string_view shown;
    std::string_view hostName;
    if (current == nullptr || (field != "N" && field != "G") || !NextField(record, shown) ||
        !NextField(record, hostName) || !IsValidDosName(shown) || FoldCase(shown) != shown ||
        !IsHostName(hostName)) {
      return false;
    }
    NamedEntry& entry = current->emplace_back();
    entry.hostName = hostName;
    entry.shown = ShortName::Of(shown).value();
    entry.present = false;
  }
  if (!record.empty()) return false;
  for (auto& [path, entries] : taken) {
    std::sort(entries.begin(), entries.end(), ByHostName);
    // A host name shown twice, or two names under one 8.3 name, is no record of one run.
    std::unordered_set<std::string_view> shown;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (i > 0 && entries[i].hostName == entries[i - 1].hostName) return false;
      if (!shown.insert(entries[i].shown.View()).second) return false;
    }
  }
  for (auto& [path, entries] : taken) {
    Directory& directory = Held(path);
    if (directory.listing != nullptr) continue;
    // Not read yet: the first reading finds which of them are there.
    auto listing = std::make_shared<Listing>();
    listing->entries = std::move(entries);
    listing->sorted = true;
    directory.listing = std::move(listing);
  }
  return true;
}

}  // namespace posix
