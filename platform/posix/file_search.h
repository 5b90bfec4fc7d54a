// POSIX only. DOS find-first and find-next over host directories and the system drive.
//
// The search state lies in the first 21 bytes of the transfer area, in DOS's layout:
//   00h  drive, 1 = A
//   01h  the 11-byte search template, as in an FCB
//   0Ch  the attribute mask
//   0Dh  word: the index of the next match, low 16 bits
//   0Fh  word: the snapshot slot that holds the matches
//   11h  3 bytes: the snapshot's stamp
//   14h  the index of the next match, high 8 bits
// The matches themselves wait in one of a few snapshot slots, each taken by a find-first and
// reused by a later one, so searches that programs abandon cost no more memory. A program that
// lets the 21 bytes be overwritten loses its search, as under DOS: the bytes no longer name a
// live snapshot and find-next fails.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_search/search_record.h"
#include "platform/posix/dos_trace.h"
#include "platform/posix/held_file.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/read_ahead.h"
#include "toolkit/services.h"

namespace posix {

using toolkit::Byte;

// The pattern in the 11-byte FCB form that DOS matches against: name and extension padded
// with blanks, "*" turned into "?" up to the end of its part, letters in capitals. None when
// the pattern can match no 8.3 name: a part too long for its field, or a second full stop.
std::optional<dos::FcbName> SearchTemplate(std::string_view pattern);

// Does the 8.3 name match the template by DOS's rules (a "?" matches any character, a blank
// included)?
bool MatchesTemplate(const dos::FcbName& searchTemplate, std::string_view shortName);

// Does the host name match the pattern by the same wildcards ("*" any run of characters, "?"
// one character, letters compared under case folding)? A final ".*" may also match nothing, so
// "*.*" matches every name, as it does for long names elsewhere.
bool MatchesHostName(std::string_view pattern, std::string_view hostName);

using dos::FoundEntry;

class FileSearch {
 public:
  // Searches the directory that `specification` names (on `currentDrive`, 'C' or 'Z', when it
  // names none) and fills `area` with the first match. Attribute 0 finds regular files only;
  // the directory bit adds directories. The directory is read afresh into the program's
  // `directories`, which keeps the 8.3 names it shows for the rest of the run.
  bool FindFirst(DirectoryCache& directories, Byte* area, std::string_view specification,
                 Byte attributes, char currentDrive);
  // Fills `area` with the next match of the search whose state `area` holds.
  bool FindNext(Byte* area);
  // The error that cut short the reading of the directory that the latest find-first listed,
  // 0 when it read the directory whole or listed none: its matches are those read before it.
  int ListingCutBy() const { return listingCutBy_; }

  // From now on, each regular file delivered is held open in `held`, with its status, under
  // the directory part of the search as written and its found name; the file held before is
  // closed at each delivery and each find-first.
  void HoldDeliveredFiles(HeldFile& held) { held_ = &held; }
  // From now on, while files are held, the files of the latest search are read ahead of their
  // delivery on up to `mostWorkers` threads (see ReadAhead), as many as the machine's cores
  // allow, and a small one is held as its bytes instead; never standard output, standard error
  // or the file that `trace` writes to.
  void ReadFilesAhead(unsigned mostWorkers, const DosTrace& trace) {
    mostWorkers_ = mostWorkers;
    trace_ = &trace;
  }

  // The DOS time and date of the last modification time turned into them.
  struct StampMemo {
    bool known = false;
    std::time_t modified = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
  };

 private:
  // An open host directory, in which the status of each entry is taken by its name alone;
  // closed when the holder goes.
  class DirectoryHandle {
   public:
    DirectoryHandle() = default;
    explicit DirectoryHandle(const std::string& hostDirectory);
    ~DirectoryHandle();
    DirectoryHandle(DirectoryHandle&& other) noexcept;
    DirectoryHandle& operator=(DirectoryHandle&& other) noexcept;
    int get() const { return descriptor_; }

   private:
    int descriptor_ = -1;
  };
  // The matches of one search: the built-in commands of Z:, or entries of a host directory's
  // listing, whose status is taken only as each is delivered.
  struct MatchList {
    std::vector<FoundEntry> builtins;
    std::string dosDirectory;  // the directory part of the specification, as written
    std::string hostDirectory;
    DirectoryHandle directory;
    std::shared_ptr<const Listing> listing;
    std::vector<std::uint32_t> entries;  // indexes into the listing, in its order
    std::size_t Count() const { return listing == nullptr ? builtins.size() : entries.size(); }
  };
  struct Snapshot {
    std::uint32_t stamp = 0;  // 0: the slot is free
    std::uint64_t lastUse = 0;
    std::array<Byte, 13> header{};  // drive, template and attribute mask, as in the area
    MatchList matches;
  };
  static constexpr std::size_t kSnapshotSlots = 8;

  Snapshot& FreestSlot();
  // Keeps the matches in a slot and writes the slot and its stamp into the area.
  std::size_t KeepSnapshot(Byte* area, const std::array<Byte, 13>& header, MatchList matches);
  // Delivers the first match from `index` on that the search takes, passing over host entries
  // that have gone or that it does not take.
  bool Deliver(Byte* area, std::size_t slot, std::uint32_t index);
  // The entry of a host file that the search takes, opened and held when it is a regular file.
  std::optional<FoundEntry> HostMatch(const MatchList& matches, const NamedEntry& entry,
                                      Byte attributes);
  // The entry of a host file read ahead, held as its bytes; none when it was not read ahead.
  std::optional<FoundEntry> ReadAheadMatch(const Snapshot& snapshot, std::uint32_t index);
  void StartReadAhead(const Snapshot& snapshot);
  void StartReader();
  // Ends the reading ahead that a find-first started for a search that finds nothing; false.
  bool StopReadAhead();

  std::array<Snapshot, kSnapshotSlots> snapshots_{};
  std::uint32_t nextStamp_ = 1;
  std::uint64_t useClock_ = 0;
  HeldFile* held_ = nullptr;
  // The reading ahead of the latest search, and that search's stamp; it goes before the
  // snapshots, whose directories it reads.
  std::unique_ptr<ReadAhead> readAhead_;
  std::uint32_t readAheadStamp_ = 0;
  unsigned mostWorkers_ = 0;
  const DosTrace* trace_ = nullptr;
  StampMemo stamps_;
  int listingCutBy_ = 0;
};

}  // namespace posix
