// POSIX only. DOS find-first and find-next over host directories and the system drive.
#include "platform/posix/file_search.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>

#include "platform/dos_search/bytes.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/short_names.h"
#include "platform/posix/spare_cores.h"

namespace posix {

namespace {

using dos::GetWord;
using dos::PutWord;

constexpr std::size_t kHeaderLength = 13;  // drive, template, attribute mask
constexpr std::size_t kIndexLowOffset = dos::kIndexOffset;
constexpr std::size_t kSlotOffset = 0x0F;
constexpr std::size_t kStampOffset = 0x11;
constexpr std::size_t kIndexHighOffset = 0x14;
constexpr std::uint32_t kStampMask = 0xFFFFFF;
constexpr std::uint32_t kLongestIndex = 0xFFFFFF;
// A search of fewer files reads none ahead: starting the reader's threads and setting up its
// window cost more than the files it reads ahead save (measured on 8 cores: 100 to 400 files
// took 1.10 to 1.14 times as long with the reader as without, 800 files 0.80 times).
constexpr std::size_t kFewestFilesAhead = 512;
// A directory whose own size is at least this (about 800 names of 8.3 length on ext4) has its
// reader started while it is listed, so that the threads are up when the listing is; started
// only after the listing, a search of 10,000 files took 1.15 times as long.
constexpr off_t kManyNamesBytes = 32 * 1024;

bool HoldsManyNames(const std::string& hostDirectory) {
  struct stat status {};
  return stat(hostDirectory.c_str(), &status) == 0 && status.st_size >= kManyNamesBytes;
}

// Find-next asks for the listing's entry this many matches ahead before it needs it.
constexpr std::uint32_t kEntriesPrefetched = 4;
// The slot word of a search that found nothing: no slot has it, so find-next fails.
constexpr std::uint16_t kNoSlot = 0xFFFF;

// The built-in commands as the directory entries of Z:\: ordinary files of 1 January 1980.
constexpr std::uint16_t kBuiltinDate = (0 << 9) | (1 << 5) | 1;

struct DosStamp {
  std::uint16_t time = 0;
  std::uint16_t date = kBuiltinDate;
};

// DOS dates run from 1980 to 2107; a time outside them is held at the nearer end.
DosStamp DosTimeOf(std::time_t modified) {
  std::tm local{};
  if (localtime_r(&modified, &local) == nullptr || local.tm_year < 80) return {};
  if (local.tm_year > 207) return {0xBF7D, 0xFF9F};
  DosStamp stamp;
  stamp.time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  stamp.date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) |
                                          local.tm_mday);
  return stamp;
}

struct SplitSpecification {
  std::string_view directory;  // with its drive and final separator, or empty
  std::string_view pattern;
};

SplitSpecification Split(std::string_view specification) {
  const std::size_t end = specification.find_last_of("\\/:");
  if (end == std::string_view::npos) return {{}, specification};
  return {specification.substr(0, end + 1), specification.substr(end + 1)};
}

char DriveOf(std::string_view specification, char currentDrive) {
  if (specification.size() >= 2 && specification[1] == ':') {
    return dos::Capital(specification[0]);
  }
  return currentDrive;
}

// What one find-first asks for.
struct SearchRequest {
  std::string_view pattern;
  std::optional<dos::FcbName> searchTemplate;  // none: the pattern matches host names only
  Byte attributes;
};

bool Matches(const SearchRequest& request, std::string_view hostName, std::string_view shortName) {
  return (request.searchTemplate && MatchesTemplate(*request.searchTemplate, shortName)) ||
         MatchesHostName(request.pattern, hostName);
}

// The drive, the template and the attribute mask, as they open the search state.
std::array<Byte, kHeaderLength> SearchHeader(char drive, const SearchRequest& request) {
  std::array<Byte, kHeaderLength> header{};
  header[dos::kDriveOffset] = static_cast<Byte>(drive - 'A' + 1);
  // A pattern without a template leaves blanks there, which match no 8.3 name.
  dos::FcbName searchTemplate;
  searchTemplate.fill(' ');
  if (request.searchTemplate) searchTemplate = *request.searchTemplate;
  std::copy(searchTemplate.begin(), searchTemplate.end(), header.begin() + dos::kTemplateOffset);
  header[dos::kAttributeOffset] = request.attributes;
  return header;
}

std::vector<FoundEntry> BuiltinMatches(const SearchRequest& request) {
  std::vector<FoundEntry> matches;
  for (std::string_view builtin : kBuiltinNames) {
    if (Matches(request, builtin, builtin)) {
      matches.push_back({toolkit::kAttributeArchive, 0, kBuiltinDate, 0, std::string(builtin)});
    }
  }
  return matches;
}

// The entry for a host file, or none when the search does not take it: attribute 0 takes
// regular files only; the directory bit adds directories. Devices, pipes and sockets are no
// files of DOS's.
std::optional<FoundEntry> HostEntry(const struct stat& status, std::string_view shortName,
                                    Byte attributes, FileSearch::StampMemo& stamps) {
  FoundEntry entry;
  if (S_ISREG(status.st_mode)) {
    entry.attribute = toolkit::kAttributeArchive;
    if ((status.st_mode & S_IWUSR) == 0) entry.attribute |= toolkit::kAttributeReadOnly;
  } else if (S_ISDIR(status.st_mode) && (attributes & toolkit::kAttributeDirectory) != 0) {
    entry.attribute = toolkit::kAttributeDirectory;
  } else {
    return std::nullopt;
  }
  // The files of a folder often share their time: the last one's is kept.
  if (!stamps.known || stamps.modified != status.st_mtime) {
    const DosStamp stamp = DosTimeOf(status.st_mtime);
    stamps = {true, status.st_mtime, stamp.time, stamp.date};
  }
  entry.time = stamps.time;
  entry.date = stamps.date;
  // A file beyond DOS's 4 GB shows the largest size it can hold.
  const auto size = static_cast<std::uint64_t>(status.st_size);
  entry.size = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0xFFFFFFFF));
  entry.shortName = shortName;
  return entry;
}

// An entry whose status cannot be taken, in a directory that may be read but not searched: it
// is delivered as a file, of no size or date, unless it is known to be no file or has gone, so
// that FIND names it and says why it cannot be searched rather than have it pass unseen.
std::optional<FoundEntry> UnseenEntry(const NamedEntry& entry, int error) {
  const bool mayBeFile = entry.type == DT_REG || entry.type == DT_LNK || entry.type == DT_UNKNOWN;
  if (!mayBeFile || error == ENOENT || error == ENOTDIR || error == ELOOP) return std::nullopt;
  FoundEntry found;
  found.attribute = toolkit::kAttributeArchive;
  found.date = DosStamp{}.date;
  found.shortName = entry.shown.View();
  return found;
}

bool HasWildcard(std::string_view pattern) {
  return pattern.find_first_of("?*") != std::string_view::npos;
}

// Could the search take an entry of this listed type? Only a directory is known to be passed
// over without a look when directories are not asked for; the rest is settled on delivery.
bool MayTake(const NamedEntry& entry, Byte attributes) {
  return entry.type != DT_DIR || (attributes & toolkit::kAttributeDirectory) != 0;
}

}  // namespace

// A pattern that gives no template ("LETTER.TXT.BAK", "LONGNAME1.TXT") matches host names only,
// by the same wildcards.
std::optional<dos::FcbName> SearchTemplate(std::string_view pattern) {
  return dos::MakeTemplate(pattern);
}

bool MatchesTemplate(const dos::FcbName& searchTemplate, std::string_view shortName) {
  return dos::TemplateMatches(searchTemplate, dos::LayOutName(shortName));
}

bool MatchesHostName(std::string_view pattern, std::string_view hostName) {
  // The classic matcher with one point of return: the last "*" and where its run ended.
  std::size_t at = 0;
  std::size_t name = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t starName = 0;
  while (name < hostName.size()) {
    if (at < pattern.size() && pattern[at] == '*') {
      starAt = at++;
      starName = name;
    } else if (at < pattern.size() &&
               (pattern[at] == '?' || dos::Capital(pattern[at]) == dos::Capital(hostName[name]))) {
      ++at;
      ++name;
    } else if (starAt != std::string_view::npos) {
      at = starAt + 1;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (at < pattern.size() && pattern[at] == '*') ++at;
  if (at == pattern.size()) return true;
  return pattern.substr(at) == ".*";
}

FileSearch::DirectoryHandle::DirectoryHandle(const std::string& hostDirectory)
    : descriptor_(open(hostDirectory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

FileSearch::DirectoryHandle::~DirectoryHandle() {
  if (descriptor_ >= 0) close(descriptor_);
}

FileSearch::DirectoryHandle::DirectoryHandle(DirectoryHandle&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileSearch::DirectoryHandle& FileSearch::DirectoryHandle::operator=(
    DirectoryHandle&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

std::optional<FoundEntry> FileSearch::HostMatch(const MatchList& matches, const NamedEntry& entry,
                                                Byte attributes) {
  const int directory = matches.directory.get();
  struct stat status {};
  // A file that the listing shows as regular (a link as what it leads to) is opened at once:
  // its status then comes from the open file, which FIND takes over. Anything else is only
  // looked at, as opening a device can act on it.
  if (held_ != nullptr && directory >= 0 && entry.type == DT_REG) {
    const int fd = openat(directory, entry.hostName.c_str(), kSearchedFileFlags);
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
      held_->descriptor = fd;
      held_->status = status;
      held_->dosPath.assign(matches.dosDirectory);
      held_->dosPath.append(entry.shown.View());
      return HostEntry(status, entry.shown.View(), attributes, stamps_);
    }
    if (fd >= 0) close(fd);
  }
  const bool looked =
      directory >= 0
          ? fstatat(directory, entry.hostName.c_str(), &status, 0) == 0
          : stat(JoinHostPath(matches.hostDirectory, entry.hostName).c_str(), &status) == 0;
  if (looked) return HostEntry(status, entry.shown.View(), attributes, stamps_);
  return UnseenEntry(entry, errno);
}

bool FileSearch::FindFirst(DirectoryCache& directories, Byte* area, std::string_view specification,
                           Byte attributes, char currentDrive) {
  const SplitSpecification parts = Split(specification);
  const SearchRequest request{parts.pattern, SearchTemplate(parts.pattern), attributes};
  const std::array<Byte, kHeaderLength> header =
      SearchHeader(DriveOf(specification, currentDrive), request);
  if (held_ != nullptr) {
    ReleaseHeldFile(*held_);
    // A new search ends the reading ahead of the last one, before its snapshot can be reused.
    held_->tellWord = nullptr;
  }
  readAhead_.reset();
  listingCutBy_ = 0;
  // Until a match is found the area holds a search that find-next cannot go on with.
  std::copy(header.begin(), header.end(), area);
  PutWord(area + kSlotOffset, kNoSlot);
  if (parts.pattern.empty()) return false;

  const std::optional<ResolvedPath> directory = ResolveDosPath(
      directories, parts.directory.empty() ? std::string_view(".") : parts.directory, currentDrive);
  if (!directory) return false;
  MatchList matches;
  if (directory->drive == ResolvedPath::Drive::kSystem) {
    if (!directory->builtinName.empty()) return false;
    matches.builtins = BuiltinMatches(request);
  } else {
    if (held_ != nullptr && mostWorkers_ > 0 && HasWildcard(parts.pattern) &&
        HoldsManyNames(directory->hostPath)) {
      StartReader();
    }
    matches.listing = directories.ReadNamed(directory->hostPath);
    if (matches.listing == nullptr) return StopReadAhead();
    listingCutBy_ = matches.listing->cutBy;
    matches.hostDirectory = directory->hostPath;
    matches.directory = DirectoryHandle(directory->hostPath);
    matches.dosDirectory = parts.directory;
    // A name without wildcards is the one file that path resolution gives, the file FIND
    // opens under that name; never the others that the wildcard rules would match, names
    // equal under case folding or one that comes to the same 8.3 form.
    std::optional<std::string> named;
    if (!HasWildcard(parts.pattern)) {
      ComponentName name = directories.ResolveComponent(directory->hostPath, parts.pattern);
      if (name.found != ComponentName::Found::kHostName) return StopReadAhead();
      named = std::move(name.hostName);
    }
    const std::vector<NamedEntry>& entries = matches.listing->entries;
    // A template of wildcards alone ("*.*") matches every 8.3 name, which then need not be laid
    // out one by one before the reading ahead can begin.
    const bool everyName =
        !named && request.searchTemplate &&
        std::all_of(request.searchTemplate->begin(), request.searchTemplate->end(),
                    [](Byte character) { return character == '?'; });
    if (!named) matches.entries.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (!entries[i].present || !MayTake(entries[i], attributes)) continue;
      const bool taken =
          named ? entries[i].hostName == *named
                : everyName || Matches(request, entries[i].hostName, entries[i].shown.View());
      if (taken) matches.entries.push_back(static_cast<std::uint32_t>(i));
    }
  }
  if (matches.Count() == 0 || matches.Count() > kLongestIndex) return StopReadAhead();
  const std::size_t slot = KeepSnapshot(area, header, std::move(matches));
  StartReadAhead(snapshots_[slot]);
  return Deliver(area, slot, 0);
}

// The first match is delivered at once, from the files after it on the workers read ahead. The
// reader ends before the snapshot's slot is used again, so it reads the snapshot's order.
void FileSearch::StartReadAhead(const Snapshot& snapshot) {
  const MatchList& matches = snapshot.matches;
  if (held_ == nullptr || mostWorkers_ == 0 || matches.entries.size() < kFewestFilesAhead ||
      matches.listing == nullptr || matches.directory.get() < 0) {
    StopReadAhead();
    return;
  }
  if (readAhead_ == nullptr) StartReader();
  if (readAhead_ == nullptr) return;
  const unsigned workers = readAhead_->WorkersFor(matches.entries.size());
  // The files that the run writes are left to their turn, so that FIND reads each as it stands
  // then, wherever it lies.
  std::vector<FileIdentity> own;
  const int trace = trace_ != nullptr ? trace_->Descriptor() : -1;
  for (const int descriptor : {STDOUT_FILENO, STDERR_FILENO, trace}) {
    struct stat status {};
    if (descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
      own.push_back({status.st_dev, status.st_ino});
    }
  }
  readAhead_->Begin(matches.directory.get(), matches.listing, matches.entries, 1, workers,
                    std::move(own));
  readAheadStamp_ = snapshot.stamp;
  held_->tellWord = [reader = readAhead_.get()](std::string_view word) { reader->SearchFor(word); };
}

// Starts the reader's threads, as many as the machine has cores to spare for, or none where
// too few workers would pay.
void FileSearch::StartReader() {
  const unsigned spare = SpareCores();
  if (spare >= ReadAhead::kFewestWorkers) {
    readAhead_ = std::make_unique<ReadAhead>(std::min(mostWorkers_, spare));
  }
}

bool FileSearch::StopReadAhead() {
  readAhead_.reset();
  return false;
}

std::optional<FoundEntry> FileSearch::ReadAheadMatch(const Snapshot& snapshot,
                                                     std::uint32_t index) {
  if (readAhead_ == nullptr || snapshot.stamp != readAheadStamp_) return std::nullopt;
  const ReadFile* file = readAhead_->Take(index);
  if (file == nullptr) return std::nullopt;
  const MatchList& matches = snapshot.matches;
  const std::vector<NamedEntry>& entries = matches.listing->entries;
  // The entries lie far apart in memory: the name a few files on is asked for before its turn.
  if (index + kEntriesPrefetched < matches.entries.size()) {
    __builtin_prefetch(&entries[matches.entries[index + kEntriesPrefetched]].shown);
  }
  const NamedEntry& entry = entries[matches.entries[index]];
  held_->status = file->status;
  held_->bytes = file->bytes;
  held_->size = file->size;
  held_->searchedWord =
      file->searchedFor != nullptr ? std::string_view(file->searchedFor->word) : std::string_view();
  held_->wordFound = file->wordFound;
  held_->dosPath.assign(matches.dosDirectory);
  held_->dosPath.append(entry.shown.View());
  return HostEntry(held_->status, entry.shown.View(), snapshot.header[dos::kAttributeOffset],
                   stamps_);
}

bool FileSearch::FindNext(Byte* area) {
  const std::size_t slot = GetWord(area + kSlotOffset);
  if (slot >= snapshots_.size()) return false;
  const Snapshot& snapshot = snapshots_[slot];
  const std::uint32_t stamp = static_cast<std::uint32_t>(
      area[kStampOffset] | (area[kStampOffset + 1] << 8) | (area[kStampOffset + 2] << 16));
  if (snapshot.stamp == 0 || snapshot.stamp != stamp) return false;
  if (!std::equal(snapshot.header.begin(), snapshot.header.end(), area)) return false;
  const std::uint32_t index =
      GetWord(area + kIndexLowOffset) | (static_cast<std::uint32_t>(area[kIndexHighOffset]) << 16);
  return Deliver(area, slot, index);
}

std::size_t FileSearch::KeepSnapshot(Byte* area, const std::array<Byte, 13>& header,
                                     MatchList matches) {
  Snapshot& snapshot = FreestSlot();
  snapshot.stamp = nextStamp_;
  nextStamp_ = (nextStamp_ & kStampMask) == kStampMask ? 1 : nextStamp_ + 1;
  snapshot.header = header;
  snapshot.matches = std::move(matches);
  const auto slot = static_cast<std::size_t>(&snapshot - snapshots_.data());
  PutWord(area + kSlotOffset, static_cast<std::uint16_t>(slot));
  area[kStampOffset] = static_cast<Byte>(snapshot.stamp & 0xFF);
  area[kStampOffset + 1] = static_cast<Byte>((snapshot.stamp >> 8) & 0xFF);
  area[kStampOffset + 2] = static_cast<Byte>((snapshot.stamp >> 16) & 0xFF);
  return slot;
}

FileSearch::Snapshot& FileSearch::FreestSlot() {
  return *std::min_element(
      snapshots_.begin(), snapshots_.end(),
      [](const Snapshot& a, const Snapshot& b) { return a.lastUse < b.lastUse; });
}

bool FileSearch::Deliver(Byte* area, std::size_t slot, std::uint32_t index) {
  Snapshot& snapshot = snapshots_[slot];
  const MatchList& matches = snapshot.matches;
  if (held_ != nullptr) ReleaseHeldFile(*held_);
  for (; index < matches.Count(); ++index) {
    std::optional<FoundEntry> found;
    if (matches.listing == nullptr) {
      found = matches.builtins[index];
    } else if (found = ReadAheadMatch(snapshot, index); !found) {
      found = HostMatch(matches, matches.listing->entries[matches.entries[index]],
                        snapshot.header[dos::kAttributeOffset]);
    }
    if (!found) continue;
    snapshot.lastUse = ++useClock_;
    const std::uint32_t next = index + 1;
    PutWord(area + kIndexLowOffset, static_cast<std::uint16_t>(next & 0xFFFF));
    area[kIndexHighOffset] = static_cast<Byte>(next >> 16);
    dos::WriteFound(area, *found);
    return true;
  }
  return false;
}

}  // namespace posix
