// POSIX only. The 8.3 view of a host directory.
#include "platform/posix/short_names.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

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
  // One byte past the limit shows whether the cut splits a character.
  for (std::size_t at = 0; at < part.size() && kept.size() <= limit;) {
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

// An alias shows at most seven bytes of the base (less the "~" and its number), so the first
// eight of them are all it needs.
struct AliasParts {
  std::string base;       // valid characters before the last dot, in capitals
  std::string extension;  // up to three valid characters after it, in capitals
};

AliasParts SplitForAlias(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {ValidCapitals(name, kBaseLength), {}};
  return {ValidCapitals(name.substr(0, dot), kBaseLength),
          ValidCapitals(name.substr(dot + 1), kExtensionLength)};
}

// As many bytes of the base as an alias with a number of `digits` digits shows.
std::string_view AliasBase(const AliasParts& parts, std::size_t digits) {
  return WholeCharacters(parts.base, digits < kBaseLength - 1 ? kBaseLength - 1 - digits : 0);
}

std::optional<ShortName> AliasWithNumber(std::string_view base, std::uint32_t number,
                                         std::string_view extension) {
  std::array<char, 32> text{};
  char* end = std::copy(base.begin(), base.end(), text.begin());
  *end++ = '~';
  end = std::to_chars(end, text.end(), number).ptr;
  if (!extension.empty()) {
    *end++ = '.';
    end = std::copy(extension.begin(), extension.end(), end);
  }
  return ShortName::Of(std::string_view(text.data(), static_cast<std::size_t>(end - text.data())));
}

// Names of at most twelve bytes, each with a value, in one block of slots sized for what it
// is to hold and looked up by their hashes, so that adding a name takes no allocation of its
// own and a slot stays small.
template <typename Value>
class NameTable {
 public:
  explicit NameTable(std::size_t expected) : slots_(RoomFor(expected)) {}

  // The value of `name`, added with a value of zero when the table does not hold it yet.
  Value& At(const ShortName& name) {
    if (2 * (used_ + 1) > slots_.size()) Grow();
    Slot& slot = slots_[Place(name.View())];
    if (slot.name.Empty()) {
      slot.name = name;
      ++used_;
    }
    return slot.value;
  }
  // The value of `name`, zero when the table does not hold it.
  Value Find(const ShortName& name) const { return slots_[Place(name.View())].value; }

 private:
  struct Slot {
    ShortName name;  // empty in a free slot
    Value value{};
  };

  static std::size_t RoomFor(std::size_t expected) {
    std::size_t room = 16;
    while (room < 2 * expected) room *= 2;
    return room;
  }
  // Where `name` is, or the free slot where it would go.
  std::size_t Place(std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = HashOf(name) & mask;
    while (!slots_[at].name.Empty() && slots_[at].name.View() != name) at = (at + 1) & mask;
    return at;
  }
  void Grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (!slot.name.Empty()) slots_[Place(slot.name.View())] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// A key of the alias tables: at most seven bytes of a base, "/", an extension and a mark, which
// always fits.
static_assert(kBaseLength - 1 + 1 + kExtensionLength + 1 <= ShortName::kLongest);
ShortName TableKey(std::string_view key) {
  return ShortName::Of(key).value();
}

constexpr unsigned char kShownMark = 1;  // shown for an entry, present or gone
constexpr unsigned char kTildeMark = 2;  // a present host name in capitals with a "~"

// The alias of the lowest number that no name shown and no host name with a "~" takes. The
// aliases of one family (the same bytes of the base, the same extension and as many digits)
// differ only in their numbers, so each family keeps the lowest number that may still be free:
// those below it were taken when tried and stay taken, since the marks only grow. Likewise the
// names of one stem (the first seven bytes of the base and the extension, all that any of its
// aliases shows) keep the fewest digits whose family may still have a free number. A directory
// of many similar names costs about one try per name rather than one per name and number. A
// base holds "~" and at most seven digits: none when every number of those is taken.
std::optional<ShortName> FreeAlias(const AliasParts& parts, const NameTable<unsigned char>& taken,
                                   NameTable<std::uint32_t>& families) {
  // A "*", which no alias holds, tells a stem from a family.
  std::string stemKey = parts.base.substr(0, kBaseLength - 1);
  stemKey.append("/").append(parts.extension).push_back('*');
  std::size_t digits = std::max<std::size_t>(families.At(TableKey(stemKey)), 1);
  std::uint32_t first = 1;
  for (std::size_t i = 1; i < digits; ++i) first *= 10;
  for (; digits < kBaseLength; ++digits, first *= 10) {
    const std::string_view base = AliasBase(parts, digits);
    std::string key(base);
    key.append("/").append(parts.extension).push_back(static_cast<char>('0' + digits));
    std::uint32_t& next = families.At(TableKey(key));
    for (std::uint32_t number = std::max(next, first); number < 10 * first; ++number) {
      const std::optional<ShortName> alias = AliasWithNumber(base, number, parts.extension);
      next = number + 1;
      if (alias && (taken.Find(*alias) & (kShownMark | kTildeMark)) == 0) return alias;
    }
    families.At(TableKey(stemKey)) = static_cast<std::uint32_t>(digits + 1);
  }
  return std::nullopt;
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

std::optional<ShortName> ShortName::Of(std::string_view text) {
  if (text.size() > kLongest) return std::nullopt;
  ShortName name;
  name.length_ = static_cast<unsigned char>(text.size());
  text.copy(name.text_.data(), text.size());
  return name;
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
  // Which entries show as they stand, asked once for each.
  std::vector<bool> standing(entries.size());
  std::size_t others = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    standing[i] =
        entries[i].present && entries[i].shown.Empty() && ShowsAsItStands(fresh, entries[i]);
    if (!standing[i]) ++others;
  }
  // The names shown so far, those kept from earlier readings first, save those shown as they
  // stand in a fresh listing, which IsPresentName finds. A host name in capitals that holds a
  // "~" could equal an alias; no alias takes it, so that none equals a name that the exact or
  // the case-folded lookup finds first (one of more than twelve bytes equals none).
  NameTable<unsigned char> taken(others);
  for (const NamedEntry& entry : entries) {
    if (!entry.shown.Empty()) taken.At(entry.shown) |= kShownMark;
  }
  for (const NamedEntry& entry : entries) {
    if (!entry.present || entry.hostName.find('~') == std::string::npos) continue;
    if (const std::optional<ShortName> capitals = ShortName::Of(FoldCase(entry.hostName))) {
      taken.At(*capitals) |= kTildeMark;
    }
  }

  std::vector<std::size_t> needAlias;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    NamedEntry& entry = entries[i];
    if (!entry.present || !entry.shown.Empty()) continue;
    // A valid DOS name holds at most twelve bytes.
    if (standing[i]) {
      entry.shown = ShortName::Of(entry.hostName).value();
      continue;
    }
    if (IsValidDosName(entry.hostName)) {
      const ShortName capitals = ShortName::Of(FoldCase(entry.hostName)).value();
      const bool shownAsItStands = fresh && IsPresentName(entries, capitals.View());
      if (!shownAsItStands && (taken.Find(capitals) & kShownMark) == 0) {
        entry.shown = capitals;
        taken.At(entry.shown) |= kShownMark;
        continue;
      }
    }
    needAlias.push_back(i);
  }

  NameTable<std::uint32_t> families(2 * needAlias.size());
  for (std::size_t i : needAlias) {
    const std::optional<ShortName> alias =
        FreeAlias(SplitForAlias(entries[i].hostName), taken, families);
    if (!alias) {
      entries[i].present = false;
      continue;
    }
    entries[i].shown = *alias;
    taken.At(*alias) |= kShownMark;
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
