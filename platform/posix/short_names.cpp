// POSIX only. The 8.3 view of a host directory.
#include "platform/posix/short_names.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos_search/bytes.h"
#include "platform/posix/control_characters.h"

namespace posix {

namespace {

constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;
constexpr std::string_view kForbidden = "\"*+,/:;<=>?[\\]|";

// The characters that can stand in the base or the extension of a DOS name, the dot among them.
constexpr std::array<bool, 256> kNameCharacters = [] {
  std::array<bool, 256> table{};
  for (std::size_t character = 0x21; character < table.size(); ++character) {
    table[character] = character != 0x7F;
  }
  for (char character : kForbidden) table[static_cast<unsigned char>(character)] = false;
  return table;
}();

bool IsNameCharacter(unsigned char character) {
  return kNameCharacters[character];
}

bool IsContinuationByte(char character) {
  return (static_cast<unsigned char>(character) & 0xC0) == 0x80;
}

// The first `length` bytes of `text`, less a UTF-8 character that the cut would split, so that
// an alias of a name in UTF-8 shows whole characters. Bytes that are no UTF-8 are cut as bytes.
std::string_view WholeCharacters(std::string_view text, std::size_t length) {
  if (length >= text.size()) return text;
  std::size_t start = length;
  while (start > 0 && IsContinuationByte(text[start])) --start;
  if (start < length && static_cast<unsigned char>(text[start]) >= 0xC0) length = start;
  return text.substr(0, length);
}

// The valid characters of `part` in capitals, dots and controls left out, at most `limit` bytes
// of them.
std::string ValidCapitals(std::string_view part, std::size_t limit) {
  std::string kept;
  for (std::size_t at = 0; at < part.size();) {
    const TextCharacter character = CharacterAt(part, at);
    for (std::size_t i = at; i < at + character.length && !character.control; ++i) {
      if (part[i] != '.' && IsNameCharacter(static_cast<unsigned char>(part[i]))) {
        kept.push_back(part[i]);
      }
    }
    at += character.length;
  }
  return FoldCase(WholeCharacters(kept, limit));
}

struct AliasParts {
  std::string base;       // every valid character before the last dot, in capitals
  std::string extension;  // up to three valid characters after it, in capitals
};

AliasParts SplitForAlias(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {ValidCapitals(name, std::string::npos), {}};
  return {ValidCapitals(name.substr(0, dot), std::string::npos),
          ValidCapitals(name.substr(dot + 1), kExtensionLength)};
}

std::string AliasWithNumber(const AliasParts& parts, unsigned number) {
  const std::string digits = std::to_string(number);
  const std::size_t room = kBaseLength - 1 - digits.size();
  std::string alias = std::string(WholeCharacters(parts.base, room)) + "~" + digits;
  if (!parts.extension.empty()) alias += "." + parts.extension;
  return alias;
}

}  // namespace

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& character : folded) character = dos::Capital(character);
  return folded;
}

bool IsValidDosName(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > kBaseLength) return false;
  if (dot != std::string_view::npos) {
    const std::string_view extension = name.substr(dot + 1);
    if (extension.empty() || extension.size() > kExtensionLength) return false;
    if (extension.find('.') != std::string_view::npos) return false;
  }
  bool beyondAscii = false;
  for (char character : name) {
    if (!IsNameCharacter(static_cast<unsigned char>(character))) return false;
    beyondAscii |= static_cast<unsigned char>(character) >= 0x80;
  }
  // A C1 control, as a byte or in UTF-8, would reach the terminal as one: such a name is shown
  // through an alias, as one with a C0 control is. Only bytes from 80h on can make one here.
  return !beyondAscii || !HoldsControl(name);
}

ShortName::ShortName(std::string_view text) {
  length_ = static_cast<unsigned char>(std::min(text.size(), kLongest));
  text.copy(text_.data(), length_);
}

namespace {

bool HasSmallLetter(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// Is `name` a present host name of the sorted entries?
bool IsPresentName(const std::vector<NamedEntry>& entries, std::string_view name) {
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), name,
      [](const NamedEntry& entry, std::string_view wanted) { return entry.hostName < wanted; });
  return found != entries.end() && found->hostName == name && found->present;
}

// In a listing that shows no name yet, a valid DOS name without small letters is shown as it
// stands: no name before it in byte order has the same capitals.
bool ShowsAsItStands(bool fresh, const NamedEntry& entry) {
  return fresh && !HasSmallLetter(entry.hostName) && IsValidDosName(entry.hostName);
}

}  // namespace

void AssignShortNames(std::vector<NamedEntry>& entries) {
  const bool fresh = std::none_of(entries.begin(), entries.end(),
                                  [](const NamedEntry& entry) { return !entry.shown.Empty(); });
  // The names shown so far, those kept from earlier readings first, save those shown as they
  // stand in a fresh listing, which IsPresentName finds. Views into `entries`, which does not
  // grow here.
  // Which entries show as they stand, asked once for each.
  std::vector<bool> standing(entries.size());
  std::size_t others = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    standing[i] =
        entries[i].present && entries[i].shown.Empty() && ShowsAsItStands(fresh, entries[i]);
    if (!standing[i]) ++others;
  }
  std::unordered_set<std::string_view> shown;
  shown.reserve(others);
  for (const NamedEntry& entry : entries) {
    if (!entry.shown.Empty()) shown.insert(entry.shown.View());
  }
  // A host name in capitals that holds a "~" could equal an alias; no alias takes it, so that
  // none equals a name that the exact or the case-folded lookup finds first.
  std::unordered_set<std::string> tildeNames;
  for (const NamedEntry& entry : entries) {
    if (entry.present && entry.hostName.find('~') != std::string::npos) {
      tildeNames.insert(FoldCase(entry.hostName));
    }
  }

  std::vector<std::size_t> needAlias;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    NamedEntry& entry = entries[i];
    if (!entry.present || !entry.shown.Empty()) continue;
    if (standing[i]) {
      entry.shown = ShortName(entry.hostName);
      continue;
    }
    if (IsValidDosName(entry.hostName)) {
      const ShortName capitals(FoldCase(entry.hostName));
      const bool shownAsItStands = fresh && IsPresentName(entries, capitals.View());
      if (!shownAsItStands && shown.count(capitals.View()) == 0) {
        entry.shown = capitals;
        shown.insert(entry.shown.View());
        continue;
      }
    }
    needAlias.push_back(i);
  }

  // The lowest free number of each alias stem is remembered, so a directory of many similar
  // names costs one try per name rather than one per name and number. Numbers below it were
  // taken when they were tried and stay taken, since the sets only grow.
  std::unordered_map<std::string, unsigned> nextNumber;
  for (std::size_t i : needAlias) {
    const AliasParts parts = SplitForAlias(entries[i].hostName);
    // The alias for any number depends on no more of the base than this.
    const std::string stem = parts.base.substr(0, kBaseLength - 1) + '/' + parts.extension;
    unsigned& number = nextNumber.try_emplace(stem, 1U).first->second;
    std::string alias = AliasWithNumber(parts, number);
    while (shown.count(alias) != 0 || tildeNames.count(alias) != 0) {
      alias = AliasWithNumber(parts, ++number);
    }
    entries[i].shown = ShortName(alias);
    shown.insert(entries[i].shown.View());
  }
}

std::vector<std::string> ShortNames(const std::vector<std::string>& sortedHostNames) {
  std::vector<NamedEntry> entries(sortedHostNames.size());
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i].hostName = sortedHostNames[i];
  AssignShortNames(entries);
  std::vector<std::string> shown;
  shown.reserve(entries.size());
  for (const NamedEntry& entry : entries) shown.emplace_back(entry.shown.View());
  return shown;
}

}  // namespace posix
