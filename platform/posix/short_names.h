// POSIX only. The 8.3 view of a host directory: the DOS name under which each host name is shown.
//
// A host name that is already a valid DOS name is shown in capitals. Every other name, and a
// name whose capitals an earlier name of the listing already shows, gets an alias: valid
// characters of its base in capitals, "~" and the lowest number that makes the alias unique,
// then a dot and up to three valid characters of its extension. The numbers follow the order
// of the sorted host listing, so the view is the same on every run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

// Turns a to z into A to Z and nothing else, as the toolkit folds case.
std::string FoldCase(std::string_view text);

// At most 8 characters, then at most one dot and 1 to 3 characters; no blank, control
// character (C0, DEL, or C1 as a byte or in UTF-8) or any of " * + , / : ; < = > ? [ \ ] |.
bool IsValidDosName(std::string_view name);

// An 8.3 name as shown, or a key as long: at most 12 bytes, so it is kept without an allocation
// of its own. A longer text is refused where a name is made, never cut to fit, which could make
// two texts one.
class ShortName {
 public:
  static constexpr std::size_t kLongest = 12;
  ShortName() = default;
  // The text as a short name; none when it is longer than kLongest.
  static std::optional<ShortName> Of(std::string_view text);
  std::string_view View() const { return {text_.data(), length_}; }
  bool Empty() const { return length_ == 0; }

 private:
  std::array<char, kLongest> text_{};
  unsigned char length_ = 0;
};

// One name of a directory listing and the 8.3 name shown for it.
struct NamedEntry {
  std::string hostName;
  ShortName shown;         // empty until a name is given
  bool present = true;     // false: gone from the directory, its name kept taken for the run
  unsigned char type = 0;  // the listing's type of the entry (DT_REG, DT_DIR, DT_LNK, ...)
};

// FNV-1a: 8.3 names and host names are looked up by this hash in tables of their own.
inline std::uint32_t HashOf(std::string_view text) {
  std::uint32_t hash = 2166136261U;
  for (char character : text) hash = (hash ^ static_cast<unsigned char>(character)) * 16777619U;
  return hash;
}

// Gives every present entry that has no shown name yet its 8.3 name. `entries` is sorted by host
// name; a name already shown, for a present entry or a gone one, stays as it is and stays taken,
// so that an 8.3 name handed out once keeps naming the same host name; the numbers of new
// aliases follow the byte order of the names that get one. An entry for which every alias is
// taken (the numbers of up to seven digits) is left out of the view, as a gone one is.
void AssignShortNames(std::vector<NamedEntry>& entries);

// The 8.3 name of each host name, index for index, for a listing seen for the first time.
// `sortedHostNames` holds one directory's listing in byte order, hidden and dangling names
// already left out.
std::vector<std::string> ShortNames(const std::vector<std::string>& sortedHostNames);

}  // namespace posix
