// Simulated PC. Find-first and find-next. The search state lives only in the first 21 bytes of
// the transfer area, in DOS's layout, so a program that lets those bytes be overwritten loses
// its search as it would under DOS:
//   00h drive (1 = A), 01h the 11-byte template, 0Ch the search attribute,
//   0Dh the index of the last entry looked at, 0Fh the directory's cluster, 11h reserved.
// The found entry follows: 15h attribute, 16h time, 18h date, 1Ah size, 1Eh name and NUL.
#include <algorithm>
#include <cstring>

#include "platform/simulated/machine.h"

namespace simulated {

namespace {

constexpr std::size_t kDriveOffset = 0x00;
constexpr std::size_t kTemplateOffset = 0x01;
constexpr std::size_t kAttributeOffset = 0x0C;
constexpr std::size_t kIndexOffset = 0x0D;
constexpr std::size_t kClusterOffset = 0x0F;
constexpr std::size_t kTimeOffset = 0x16;
constexpr std::size_t kDateOffset = 0x18;
constexpr std::size_t kSizeOffset = 0x1A;

// Every file on the simulated disks bears 1 January 1990, 00:00.
constexpr std::uint16_t kFileDate = ((1990 - 1980) << 9) | (1 << 5) | 1;
constexpr std::uint16_t kFileTime = 0;

constexpr Byte kSpecialEntries =
    toolkit::kAttributeHidden | toolkit::kAttributeSystem | toolkit::kAttributeDirectory;

void PutWord(Byte* at, std::uint16_t word) {
  at[0] = static_cast<Byte>(word & 0xFF);
  at[1] = static_cast<Byte>(word >> 8);
}

std::uint16_t GetWord(const Byte* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// DOS's rule: ordinary files always match; hidden, system and directory entries only when the
// search asks for them; the volume label only when asked for, and alone when asked for alone.
bool AttributeAllows(Byte entry, Byte search) {
  if ((entry & toolkit::kAttributeVolumeLabel) != 0) {
    return (search & toolkit::kAttributeVolumeLabel) != 0;
  }
  if (search == toolkit::kAttributeVolumeLabel) return false;
  return (entry & kSpecialEntries & ~search) == 0;
}

void WriteFound(Byte* area, const DirectoryEntry& entry) {
  area[toolkit::kFoundAttributeOffset] = entry.attributes;
  PutWord(area + kTimeOffset, kFileTime);
  PutWord(area + kDateOffset, kFileDate);
  const auto size = static_cast<std::uint32_t>(entry.contents.size());
  PutWord(area + kSizeOffset, static_cast<std::uint16_t>(size & 0xFFFF));
  PutWord(area + kSizeOffset + 2, static_cast<std::uint16_t>(size >> 16));
  const std::string name = DisplayName(entry.name);
  Byte* found = area + toolkit::kFoundNameOffset;
  std::fill_n(found, toolkit::kFoundNameSize, Byte{0});
  std::memcpy(found, name.data(), std::min(name.size(), toolkit::kFoundNameSize - 1));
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
    if (TemplateMatches(pattern, entry.name) && AttributeAllows(entry.attributes, attributes)) {
      PutWord(area + kIndexOffset, static_cast<std::uint16_t>(index));
      WriteFound(area, entry);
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
  const std::optional<ShortName> pattern = MakeTemplate(resolved.name);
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
