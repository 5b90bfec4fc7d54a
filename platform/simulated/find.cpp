// Simulated PC. Find-first and find-next. The search state lives only in the first 21 bytes of
// the transfer area, in DOS's layout, so a program that lets those bytes be overwritten loses
// its search as it would under DOS. The index word holds the last entry looked at; the
// directory's cluster follows it at 0Fh, and 11h to 14h are reserved.
#include <algorithm>
#include <cstring>

#include "platform/dos_search/bytes.h"
#include "platform/dos_search/search_record.h"
#include "platform/simulated/machine.h"

namespace simulated {

namespace {

using dos::GetWord;
using dos::kAttributeOffset;
using dos::kDriveOffset;
using dos::kIndexOffset;
using dos::kTemplateOffset;
using dos::PutWord;

constexpr std::size_t kClusterOffset = 0x0F;

// Every file on the simulated disks bears 1 January 1990, 00:00.
constexpr std::uint16_t kFileDate = ((1990 - 1980) << 9) | (1 << 5) | 1;
constexpr std::uint16_t kFileTime = 0;

constexpr Byte kSpecialEntries =
    toolkit::kAttributeHidden | toolkit::kAttributeSystem | toolkit::kAttributeDirectory;

// DOS's rule: ordinary files always match; hidden, system and directory entries only when the
// search asks for them; the volume label only when asked for, and alone when asked for alone.
bool AttributeAllows(Byte entry, Byte search) {
  if ((entry & toolkit::kAttributeVolumeLabel) != 0) {
    return (search & toolkit::kAttributeVolumeLabel) != 0;
  }
  if (search == toolkit::kAttributeVolumeLabel) return false;
  return (entry & kSpecialEntries & ~search) == 0;
}

dos::FoundEntry Found(const DirectoryEntry& entry) {
  return {entry.attributes, kFileTime, kFileDate, static_cast<std::uint32_t>(entry.contents.size()),
          DisplayName(entry.name)};
}

// Goes on with the search that the transfer area's state describes, from entry `start`.
bool SearchFrom(SimulatedPc::Machine& machine, std::size_t start) {
  Byte* area = machine.transferAddress;
  const int drive = area[kDriveOffset] - 1;
  Directory* directory = nullptr;
  if (drive >= 0 && drive < 26 && machine.drives[static_cast<std::size_t>(drive)]) {
    directory = DirectoryOfCluster(machine, drive, GetWord(area + kClusterOffset));
  }
  if (directory == nullptr) {
    machine.lastError = DosError::kNoMoreFiles;
    return false;
  }
  ShortName pattern;
  std::memcpy(pattern.data(), area + kTemplateOffset, pattern.size());
  const Byte attributes = area[kAttributeOffset];
  for (std::size_t index = start; index < directory->entries.size(); ++index) {
    const DirectoryEntry& entry = directory->entries[index];
    if (dos::TemplateMatches(pattern, entry.name) &&
        (machine.searchIgnoresAttributes || AttributeAllows(entry.attributes, attributes))) {
      PutWord(area + kIndexOffset, static_cast<std::uint16_t>(index));
      dos::WriteFound(area, Found(entry));
      machine.lastError = DosError::kNone;
      return true;
    }
  }
  // Past the last entry, so that a find-next from here finds nothing either.
  PutWord(area + kIndexOffset,
          static_cast<std::uint16_t>(std::min<std::size_t>(directory->entries.size(), 0xFFFE)));
  machine.lastError = DosError::kNoMoreFiles;
  return false;
}

}  // namespace

bool FindFirstFile(SimulatedPc::Machine& machine, std::string_view specification, Byte attributes) {
  const ResolvedPath resolved = ResolvePath(machine, specification);
  if (resolved.error != DosError::kNone) {
    machine.lastError = resolved.error;
    return false;
  }
  Byte* area = machine.transferAddress;
  const std::optional<ShortName> pattern = SearchTemplate(resolved.name);
  area[kDriveOffset] = static_cast<Byte>(resolved.drive + 1);
  std::fill_n(area + kTemplateOffset, ShortName{}.size(), Byte{' '});
  if (pattern) std::memcpy(area + kTemplateOffset, pattern->data(), pattern->size());
  area[kAttributeOffset] = attributes;
  PutWord(area + kIndexOffset, 0);
  PutWord(area + kClusterOffset, resolved.directory->cluster);
  std::fill_n(area + kClusterOffset + 2, toolkit::kSearchStateSize - kClusterOffset - 2, Byte{0});
  if (!pattern) {
    PutWord(area + kIndexOffset, 0xFFFE);
    machine.lastError = DosError::kNoMoreFiles;
    return false;
  }
  return SearchFrom(machine, 0);
}

bool FindNextFile(SimulatedPc::Machine& machine) {
  return SearchFrom(machine, std::size_t{GetWord(machine.transferAddress + kIndexOffset)} + 1);
}

}  // namespace simulated
