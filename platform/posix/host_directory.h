// POSIX only. Host directories as one run of a program sees them: the names each lists, in byte
// order, with the 8.3 names shown for them, kept for the whole run so that an 8.3 name once
// shown keeps naming the same host file.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/posix/directory_reading.h"
#include "platform/posix/short_names.h"

namespace posix {

// `directory` and `name` with one "/" between them.
inline std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// One reading of a directory: its names, hidden names (those that begin with a dot) left out,
// with the names that earlier readings of the run showed and that have gone since. The entries
// are in byte order once `sorted` is set, which a lookup by name does not need; each present
// entry has its 8.3 name once `named` is set, which implies `sorted`.
struct Listing {
  std::vector<NamedEntry> entries;
  bool sorted = false;
  bool named = false;
  // The error that ended the reading before the directory's end, 0 when it was read whole. A
  // listing cut so is never taken to show that a name is missing: it is read again when asked.
  int cutBy = 0;
};

// What one component of a DOS path names in a host directory, as the run's DOS view of the
// directory answers.
struct ComponentName {
  enum class Found {
    kHostName,    // the host name `hostName`
    kMissing,     // nothing, in any spelling
    kNotLookedUp  // not asked of the host: the run knows nothing of the name
  };
  Found found = Found::kNotLookedUp;
  std::string hostName;
  // The status of the host file, when the lookup took it: an exact host name is found so.
  bool statusKnown = false;
  struct stat status {};
};

// What a lookup of one component may take as known, and how far it goes.
struct ComponentLookup {
  // The directory's status just taken, or null.
  const struct stat* directoryStatus = nullptr;
  // The exact host name is known not to be in the directory.
  bool exactMissing = false;
  // Answer only from what the run knows: kMissing when an earlier lookup or a kept listing found
  // the name missing, in any spelling, and the directory has not changed since (one status of
  // the directory, where a lookup costs one per spelling); else kNotLookedUp, at no cost when the
  // run knows nothing of the directory.
  bool knownOnly = false;
};

// The directories that one program has looked into, each kept for the program's whole run. A
// directory is listed only when a lookup needs more than an exact host name and more than a few
// spellings of the name in capitals and small letters would answer, from the names and types
// that the listing gives; only a symbolic link, or an entry of unknown type, is looked at
// on its own, to leave out a dangling one. A listing is read again when the directory changed
// since (or changed so shortly before the reading that a later change could go unseen), and the
// new reading keeps every 8.3 name already shown. Each program owns one and passes it to
// whatever resolves its DOS paths.
class DirectoryCache {
 public:
  // The time by which a directory counts as settled: the host's clock, unless a test puts it
  // ahead so that the directories it has just made count as settled.
  using Clock = timespec (*)();

  DirectoryCache();
  explicit DirectoryCache(Clock clock);
  ~DirectoryCache();
  DirectoryCache(const DirectoryCache&) = delete;
  DirectoryCache& operator=(const DirectoryCache&) = delete;

  // The host name that `component` names in the directory: the name that the run has shown
  // under it (spelled as shown, or in other letter case), which keeps naming its file even when
  // a host file of that very spelling came after it; else the exact host name; else the first
  // in byte order that equals it under case folding, found by trying its spellings or from the
  // directory's listing; else the name whose 8.3 alias it is. A dangling link names nothing,
  // and a component is never cut to fit 8.3, which could lead to another file.
  ComponentName ResolveComponent(const std::string& hostDirectory, std::string_view component,
                                 const ComponentLookup& lookup = {});

  // Has this run shown an 8.3 name in any directory? Until then no component resolves by one.
  bool ShowsNames() const { return namesShown_; }

  // Every present host name equal to `name` under case folding, in byte order.
  std::vector<std::string> FoldedMatches(const std::string& hostDirectory, std::string_view name);

  // The directory read afresh, with the 8.3 name of every present entry; null when it cannot be
  // read. Its dangling links are left out.
  std::shared_ptr<const Listing> ReadNamed(const std::string& hostDirectory);

  // The 8.3 names shown so far, with their host names and directories, as a record for a later
  // program of the run (see TakeShownNames); empty when none was shown.
  std::string ShownNamesRecord() const;
  // Takes the names that an earlier program of the run showed, so that every later reading of
  // their directories keeps them. False, and nothing taken, when the record is not one.
  bool TakeShownNames(std::string_view record);

 private:
  struct Directory;
  Directory* Find(const std::string& hostDirectory);
  // The directory's entry, made empty when the run has none yet.
  Directory& Held(const std::string& hostDirectory);
  // The directory's listing, read again when it may have changed; null when it cannot be read.
  // `status`, when given, is the directory's status just taken.
  Directory* Current(const std::string& hostDirectory, const struct stat* status = nullptr);
  // Reads the directory under `before`, its status taken before the reading, in byte order when
  // asked or when earlier names must be kept; false, and the directory as it was, when it
  // cannot be read.
  bool Read(const std::string& hostDirectory, Directory& directory, const struct stat& before,
            EntryOrder order);
  void Name(const std::string& hostDirectory, Directory& directory);
  // The host name in the directory that `component` names when it is no host name itself: the
  // one shown under it, letters in any case, else the first in byte order that equals it under
  // case folding, else the one whose 8.3 name it is. Asked once `component` itself was found
  // missing, so that spelling is not tried again.
  ComponentName LookUp(const std::string& hostDirectory, std::string_view component,
                       const struct stat* directoryStatus);
  // Is `component` known to name nothing in the directory, in any spelling (see
  // ComponentLookup::knownOnly)?
  bool KnownMissing(const std::string& hostDirectory, std::string_view component);
  // The host name for which this run showed `shownName`, spelled exactly as shown, while that
  // file is there.
  std::optional<std::string> ShownName(const std::string& hostDirectory,
                                       std::string_view shownName);
  // Another path to the same directory (a link such as /sbin to /usr/sbin) that read it under
  // the status `now` lends the directory a copy of its listing, while neither shows an 8.3
  // name: the names are the directory's, the 8.3 names each path's own. False when none has.
  bool ListedElsewhere(Directory& directory, const struct stat& now);
  // What another path to the same directory, unchanged since, found for the name in capitals by
  // its spellings: a link such as /bin leads to /usr/bin, and PATH names both. kNotLookedUp when
  // none has tried them.
  ComponentName SpelledElsewhere(const Directory& directory, const std::string& folded) const;
  // A lookup by case folding answered by trying the name's spellings, for a directory that has
  // no listing kept; kNotLookedUp when a listing must answer.
  ComponentName LookUpBySpelling(const std::string& hostDirectory, const std::string& folded,
                                 std::string_view missing, const struct stat* directoryStatus);

  timespec Now() const;

  Clock clock_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<Directory>> directories_;
  bool namesShown_ = false;
};

}  // namespace posix
