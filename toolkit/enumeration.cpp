// Portable. File enumeration: the full paths of the ordinary files that a specification
// matches, one at a time, over the DOS find-first and find-next services.
//
// The whole search state lies in the toolkit state: DOS's own state in the first 21 bytes of
// transferArea, the directory part of the path in pathBuffer and nameStart behind it. A "/"
// ends the directory part just as a backslash does, as DOS itself accepts it between
// directories and the POSIX platform uses it natively.
#include "toolkit/enumeration.h"

#include <algorithm>
#include <cstddef>

#include "toolkit/text.h"

namespace toolkit {

namespace {

constexpr Byte kAllFiles[] = {'*', '.', '*', 0};
constexpr Byte kOrdinaryFiles = 0;  // attribute mask: no hidden, system, label or directory
constexpr Byte kSpecialEntries = kAttributeHidden | kAttributeSystem | kAttributeVolumeLabel |
                                 kAttributeDirectory;
constexpr std::size_t kLongestDosName = 12;  // eight characters, a full stop and three more

bool IsDirectoryEnd(Byte character) {
  return character == ':' || character == '\\' || character == '/';
}

bool IsWildcard(Byte character) {
  return character == '?' || character == '*';
}

void PointAtTransferArea(Program& program) {
  program.dos.SetTransferAddress(program.state.transferArea.data());
}

// Leaves transferArea holding no search that can go on. Its state bytes become what they are at
// load, which no find request leaves behind: find-next then fails, as it must after a search
// that found nothing, rather than going on with an older search whose state a failed find-first
// may have left in place.
void EndSearch(Program& program) {
  std::fill_n(program.state.transferArea.begin(), kSearchStateSize, Byte{0});
}

// Puts the found name behind the directory part. A name that would not fit in pathBuffer behind
// that directory part is not placed (and no shortened path is ever made of it): the caller skips
// that match, which is reported, and goes on to the next.
bool PlaceFoundName(Program& program) {
  ToolkitState& state = program.state;
  const Byte* found = state.transferArea.data() + kFoundNameOffset;
  const std::size_t length = LengthWithin(found, kFoundNameSize);
  if (length == kFoundNameSize) return false;
  if (state.nameStart + length >= kPathBufferSize) {
    program.dos.ReportLimit(Limit::kPathLength, state.pathBuffer.data(), state.nameStart, found);
    return false;
  }
  std::copy_n(found, length + 1, state.pathBuffer.begin() + state.nameStart);
  return true;
}

// nameStart behind the last colon, backslash or "/" of the path in pathBuffer.
void TakeNameStart(ToolkitState& state) {
  state.nameStart = 0;
  for (std::size_t at = 0; at < kPathBufferSize && state.pathBuffer[at] != 0; ++at) {
    if (IsDirectoryEnd(state.pathBuffer[at])) state.nameStart = static_cast<std::uint16_t>(at + 1);
  }
}

// A directory part that leaves no room for the longest 8.3 name behind it is written in its 8.3
// form where the machine has a shorter one (a host's long names); a DOS path stays as it is.
void MakeRoomForNames(Program& program) {
  ToolkitState& state = program.state;
  if (state.nameStart + kLongestDosName < kPathBufferSize) return;
  if (!program.dos.ShortenPath(state.pathBuffer.data(), state.nameStart, state.pathBuffer.data(),
                               kPathBufferSize)) {
    return;
  }
  TakeNameStart(state);
}

// Is the entry in the find record one that the mask of ordinary files lets through? Some
// kernels (DOSBox-X) ignore the mask and report hidden and system files, directories and the
// volume label too; such an entry is passed over here as the mask would have passed over it.
bool FoundOrdinaryFile(const Program& program) {
  return (program.state.transferArea[kFoundAttributeOffset] & kSpecialEntries) == 0;
}

// Find-next until it reports an ordinary file, or nothing.
bool NextOrdinaryFile(Program& program) {
  while (program.dos.FindNext()) {
    if (FoundOrdinaryFile(program)) return true;
  }
  return false;
}

// Find-first for the path in pathBuffer, then find-next while it reports an entry that is no
// ordinary file: yes once it reports one.
bool FirstOrdinaryFile(Program& program) {
  if (!program.dos.FindFirst(program.state.pathBuffer.data(), kOrdinaryFiles)) return false;
  return FoundOrdinaryFile(program) || NextOrdinaryFile(program);
}

// Asks find-next until a match can be placed in pathBuffer.
bool NextPlacedMatch(Program& program) {
  while (NextOrdinaryFile(program)) {
    if (PlaceFoundName(program)) return true;
  }
  return false;
}

bool NamePartHoldsWildcard(const ToolkitState& state) {
  for (std::size_t at = state.nameStart; state.pathBuffer[at] != 0; ++at) {
    if (IsWildcard(state.pathBuffer[at])) return true;
  }
  return false;
}

// Appends "*.*" at `at`, where the NUL of the path stands. No if it would not fit.
bool AppendAllFiles(ToolkitState& state, std::size_t at) {
  if (at + sizeof kAllFiles > kPathBufferSize) return false;
  std::copy_n(kAllFiles, sizeof kAllFiles,
              state.pathBuffer.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

// A specification too long for pathBuffer, written there with its directory part in the 8.3
// form where the machine has a shorter one. No when there is none, or it does not fit either.
bool ShortenSpecification(Program& program, const Byte* specification) {
  std::size_t directoryLength = 0;
  for (std::size_t at = 0; specification[at] != 0; ++at) {
    if (IsDirectoryEnd(specification[at])) directoryLength = at + 1;
  }
  return directoryLength != 0 &&
         program.dos.ShortenPath(specification, directoryLength, program.state.pathBuffer.data(),
                                 kPathBufferSize);
}

// The specification copied into pathBuffer, with nameStart behind its last colon, backslash or
// "/", and "*.*" behind a final backslash or "/". A specification that does not fit, with the
// "*.*" it needs, is refused as a whole: a shortened copy would name another file.
bool CopySpecification(Program& program, const Byte* specification) {
  ToolkitState& state = program.state;
  const std::size_t length = LengthWithin(specification, kPathBufferSize);
  if (length == kPathBufferSize && !ShortenSpecification(program, specification)) return false;
  if (length != kPathBufferSize) std::copy_n(specification, length + 1, state.pathBuffer.begin());
  TakeNameStart(state);
  const std::size_t end = LengthWithin(state.pathBuffer.data(), kPathBufferSize);
  if (end != 0 && (state.pathBuffer[end - 1] == '\\' || state.pathBuffer[end - 1] == '/')) {
    return AppendAllFiles(state, end);
  }
  return true;
}

// Takes the whole path in pathBuffer as a directory: a backslash and "*.*" behind it. No if that
// would not fit; the specification is then no match, as no other path may be searched for it.
bool TakeAsDirectory(ToolkitState& state) {
  const std::size_t end = LengthWithin(state.pathBuffer.data(), kPathBufferSize);
  if (end + 1 + sizeof kAllFiles > kPathBufferSize) return false;
  state.pathBuffer[end] = '\\';
  state.nameStart = static_cast<std::uint16_t>(end + 1);
  return AppendAllFiles(state, end + 1);
}

// TakeAsDirectory, with the directory in its 8.3 form when the machine has a shorter one and
// the path as it stands leaves no room for the backslash and "*.*".
bool TakeAsShortDirectory(Program& program) {
  ToolkitState& state = program.state;
  if (TakeAsDirectory(state)) return true;
  const std::size_t end = LengthWithin(state.pathBuffer.data(), kPathBufferSize);
  return program.dos.ShortenPath(state.pathBuffer.data(), end, state.pathBuffer.data(),
                                 kPathBufferSize) &&
         TakeAsDirectory(state);
}

}  // namespace

bool FirstMatch(Program& program, const Byte* specification) {
  ToolkitState& state = program.state;
  PointAtTransferArea(program);
  if (specification[0] == 0 || (specification[0] == ' ' && specification[1] == 0)) return false;
  // A specification too long for pathBuffer is searched for nowhere; like one that found
  // nothing, it abandons any search under way.
  if (!CopySpecification(program, specification)) {
    EndSearch(program);
    return false;
  }
  MakeRoomForNames(program);
  while (true) {
    // A request that reports only entries the mask excludes found nothing, as under a kernel
    // that applies the mask itself: the directory retry follows.
    if (FirstOrdinaryFile(program)) {
      if (PlaceFoundName(program) || NextPlacedMatch(program)) return true;
      EndSearch(program);
      return false;
    }
    // The directory retry's own name part is "*.*", so it happens at most once.
    if (NamePartHoldsWildcard(state) || !TakeAsShortDirectory(program)) {
      EndSearch(program);
      return false;
    }
    MakeRoomForNames(program);
  }
}

bool NextMatch(Program& program) {
  PointAtTransferArea(program);
  return NextPlacedMatch(program);
}

}  // namespace toolkit
