// Simulated PC and POSIX. DOS's find-first and find-next record in the transfer area, and the names
// it matches in the 11-byte form of a directory entry.
//
// The search state fills the first 21 bytes; what lies between the index and the found entry
// (0Fh to 14h) is each platform's own, to find its search again:
//   00h  drive, 1 = A
//   01h  the 11-byte search template
//   0Ch  the attribute mask
//   0Dh  word: where the search goes on
// The found entry follows: 15h attribute, 16h time, 18h date, 1Ah size, 1Eh name and NUL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/services.h"

namespace dos {

using toolkit::Byte;

inline constexpr std::size_t kDriveOffset = 0x00;
inline constexpr std::size_t kTemplateOffset = 0x01;
inline constexpr std::size_t kAttributeOffset = 0x0C;
inline constexpr std::size_t kIndexOffset = 0x0D;
inline constexpr std::size_t kTimeOffset = 0x16;
inline constexpr std::size_t kDateOffset = 0x18;
inline constexpr std::size_t kSizeOffset = 0x1A;

inline constexpr std::size_t kNameLength = 8;
inline constexpr std::size_t kExtensionLength = 3;

// A name as a directory entry holds it: eight name and three extension characters, blank
// padded, letters in capitals. A search template has the same form with "?" for any character.
using FcbName = std::array<Byte, kNameLength + kExtensionLength>;

// The name in that form: what stands before the first full stop is the name, what follows it
// the extension, each cut at its length.
FcbName LayOutName(std::string_view name);

// The template of a search pattern: what stands before its first full stop is the name field,
// what follows it the extension. In each field "*" makes the rest of the field "?", and what
// follows it in the field is passed over, as DOS does. A field longer than its 8 or 3
// characters before any "*" gives no template: DOS would cut it, and the cut pattern could
// match a file other than the one named ("LONGNAME1.TXT" would match LONGNAME.TXT), so such a
// pattern matches no 8.3 name. Nor does a pattern with a second full stop, which no 8.3 name
// holds ("A.*.B" would otherwise match A.TXT).
std::optional<FcbName> MakeTemplate(std::string_view pattern);

// "?" takes any character, the blank that pads a field included: so it matches one character
// or none at the end of a field.
bool TemplateMatches(const FcbName& pattern, const FcbName& name);

// One entry that a search found, as the transfer area reports it.
struct FoundEntry {
  Byte attribute = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t size = 0;
  std::string shortName;
};

// Writes the found entry behind the search state; a name too long for its field is cut, so
// that its NUL always fits.
void WriteFound(Byte* area, const FoundEntry& entry);

}  // namespace dos
