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
// that match and goes on to the next.
bool PlaceFoundName(Program& program) {
  ToolkitState& state = program.state;
  const Byte* found = state.transferArea.data() + kFoundNameOffset;
  const std::size_t length = LengthWithin(found, kFoundNameSize);
  if (length == kFoundNameSize || state.nameStart + length >= kPathBufferSize) return false;
  std::copy_n(found, length + 1, state.pathBuffer.begin() + state.nameStart);
  return true;
}

// Asks find-next until a match can be placed in pathBuffer.
bool NextPlacedMatch(Program& program) {
  while (program.dos.FindNext()) {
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

// The specification copied into pathBuffer, with nameStart behind its last colon, backslash or
// "/", and "*.*" behind a final backslash or "/". A specification that does not fit, with the
// "*.*" it needs, is refused as a whole: a shortened copy would name another file.
bool CopySpecification(ToolkitState& state, const Byte* specification) {
  const std::size_t length = LengthWithin(specification, kPathBufferSize);
  if (length == kPathBufferSize) return false;
  state.nameStart = 0;
  for (std::size_t at = 0; at <= length; ++at) {
    state.pathBuffer[at] = specification[at];
    if (IsDirectoryEnd(specification[at])) state.nameStart = static_cast<std::uint16_t>(at + 1);
  }
  if (length != 0 && (specification[length - 1] == '\\' || specification[length - 1] == '/')) {
    return AppendAllFiles(state, length);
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

}  // namespace

bool FirstMatch(Program& program, const Byte* specification) {
  ToolkitState& state = program.state;
  PointAtTransferArea(program);
  if (specification[0] == 0 || (specification[0] == ' ' && specification[1] == 0)) return false;
  // A specification too long for pathBuffer is searched for nowhere; like one that found
  // nothing, it abandons any search under way.
  if (!CopySpecification(state, specification)) {
    EndSearch(program);
    return false;
  }
  while (true) {
    if (program.dos.FindFirst(state.pathBuffer.data(), kOrdinaryFiles)) {
      if (PlaceFoundName(program) || NextPlacedMatch(program)) return true;
      EndSearch(program);
      return false;
    }
    // The directory retry's own name part is "*.*", so it happens at most once.
    if (NamePartHoldsWildcard(state) || !TakeAsDirectory(state)) {
      EndSearch(program);
      return false;
    }
  }
}

bool NextMatch(Program& program) {
  PointAtTransferArea(program);
  return NextPlacedMatch(program);
}

}  // namespace toolkit
