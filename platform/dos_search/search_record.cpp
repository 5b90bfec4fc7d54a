// Simulated PC and POSIX. DOS's find record in the transfer area and the 11-byte names it matches.
#include "platform/dos_search/search_record.h"

#include <algorithm>

#include "platform/dos_search/bytes.h"

namespace dos {

namespace {

// The field must already hold blanks, because only the characters present in the text are written:
// "AB" leaves six of eight name places blank, while "AB*" turns those six into "?".
void FillTemplateField(std::string_view text, Byte* field, std::size_t length) {
  for (std::size_t at = 0; at < length && at < text.size(); ++at) {
    if (text[at] == '*') {
      std::fill(field + at, field + length, Byte{'?'});
      return;
    }
    field[at] = static_cast<Byte>(Capital(text[at]));
  }
}

void CopyField(std::string_view text, Byte* field, std::size_t length) {
  for (std::size_t at = 0; at < length && at < text.size(); ++at) {
    field[at] = static_cast<Byte>(Capital(text[at]));
  }
}

// Does the field's text, up to a "*" that ends it, fit the field's length?
bool FitsField(std::string_view text, std::size_t length) {
  // Without a "*", find gives npos and the minimum falls back to the whole length; "ABCDEFGH*X"
  // counts as 8 and fits a name field.
  return std::min(text.find('*'), text.size()) <= length;
}

FcbName BlankName() {
  FcbName name;
  name.fill(' ');
  return name;
}

}  // namespace

FcbName LayOutName(std::string_view name) {
  FcbName laidOut = BlankName();
  // A leading full stop leaves the name field blank: ".profile" becomes eight blanks and "PRO".
  const std::size_t dot = name.find('.');
  CopyField(name.substr(0, dot), laidOut.data(), kNameLength);
  if (dot != std::string_view::npos) {
    CopyField(name.substr(dot + 1), laidOut.data() + kNameLength, kExtensionLength);
  }
  return laidOut;
}

std::optional<FcbName> MakeTemplate(std::string_view pattern) {
  const std::size_t dot = std::min(pattern.find('.'), pattern.size());
  const std::string_view name = pattern.substr(0, dot);
  const std::string_view extension = dot < pattern.size() ? pattern.substr(dot + 1) : "";
  // A pattern without a full stop passes with an empty extension, which stays blank, so "*"
  // matches only names that have no extension.
  if (!FitsField(name, kNameLength) || !FitsField(extension, kExtensionLength) ||
      extension.find('.') != std::string_view::npos) {
    return std::nullopt;
  }
  FcbName laidOut = BlankName();
  FillTemplateField(name, laidOut.data(), kNameLength);
  FillTemplateField(extension, laidOut.data() + kNameLength, kExtensionLength);
  return laidOut;
}

bool TemplateMatches(const FcbName& pattern, const FcbName& name) {
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    // Only the template's "?" is a wildcard; one in the name is compared as an ordinary character.
    if (pattern[at] != '?' && pattern[at] != name[at]) return false;
  }
  return true;
}

void WriteFound(Byte* area, const FoundEntry& entry) {
  area[toolkit::kFoundAttributeOffset] = entry.attribute;
  PutWord(area + kTimeOffset, entry.time);
  PutWord(area + kDateOffset, entry.date);
  // The low word goes first: size 12345h stores 2345h here and 0001h two bytes on.
  PutWord(area + kSizeOffset, static_cast<std::uint16_t>(entry.size & 0xFFFF));
  PutWord(area + kSizeOffset + 2, static_cast<std::uint16_t>(entry.size >> 16));
  Byte* name = area + toolkit::kFoundNameOffset;
  // Clearing the whole field removes the rest of a longer earlier name and supplies the closing
  // NUL.
  std::fill_n(name, toolkit::kFoundNameSize, Byte{0});
  std::copy_n(entry.shortName.begin(),
              std::min(entry.shortName.size(), toolkit::kFoundNameSize - 1), name);
}

}  // namespace dos
