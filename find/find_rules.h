// Portable. What FIND is on every platform that has one (the built-in of Z: on Linux, FIND.COM
// on DOS): how it reads its tail, what it prints and how it ends. FIND "word" file... prints,
// for each file, a line of ten hyphens and the file's name, then every line that holds the
// word; without files it filters its standard input.
#pragma once

#include <optional>
#include <string_view>

#include "toolkit/tail_words.h"

namespace find_rules {

inline constexpr std::string_view kSeparatorLine = "----------";
inline constexpr std::string_view kUsage = "FIND: usage: FIND \"word\" file...\n";
inline constexpr std::string_view kStandardInputName = "standard input";

// How FIND ends.
inline constexpr int kLineFound = 0;
inline constexpr int kNoLineFound = 1;
inline constexpr int kTrouble = 2;

// The word, and the text that names the files.
struct FindTail {
  std::optional<std::string_view> word;  // no value when the tail names none
  std::string_view files;
};

// The text a DOS program sees of its tail: everything before the first carriage return.
inline std::string_view TailBeforeReturn(std::string_view tailText) {
  return tailText.substr(0, tailText.find('\r'));
}

inline std::size_t CountQuotes(std::string_view text) {
  std::size_t count = 0;
  for (char character : text) count += character == '"' ? 1 : 0;
  return count;
}

// Where the quoted file name that ends the tail opens, or the tail's length when it ends in
// none. Read from the right, two double quotes in a row are one character of the name and a
// single one opens it, behind a blank. The stretch counts as a name only when the text in
// front of it still holds the word's two quotes. Only the last name is read so: in front of
// it, a quoted stretch could as well belong to a word that holds quotes, and the word is
// never read short.
inline std::size_t QuotedNameStart(std::string_view tail) {
  std::size_t end = tail.size();
  while (end > 0 && tail_words::SeparatesWords(tail[end - 1])) --end;
  if (end == 0 || tail[end - 1] != '"') return tail.size();
  for (std::size_t at = end - 1; at > 0;) {
    --at;
    if (tail[at] != '"') continue;
    if (at > 0 && tail[at - 1] == '"') {
      --at;
      continue;
    }
    const bool opens =
        at > 0 && tail_words::SeparatesWords(tail[at - 1]) && CountQuotes(tail.substr(0, at)) >= 2;
    return opens ? at : tail.size();
  }
  return tail.size();
}

// The word lies between the first double quote and the last one in front of a quoted file
// name that ends the tail (or the last one of all), so it may hold quotes itself; the files
// follow. An empty word would select every line; it is refused like a missing one. Plain loops
// stand in for the library's searches, for which a DOS build has no memchr.
inline FindTail SplitFindTail(std::string_view tailText) {
  FindTail split;
  const std::string_view tail = TailBeforeReturn(tailText);
  const std::size_t quotedStart = QuotedNameStart(tail);
  std::size_t opening = 0;
  while (opening < quotedStart && tail[opening] != '"') ++opening;
  std::size_t closing = quotedStart;
  while (closing > opening + 1 && tail[closing - 1] != '"') --closing;
  if (opening == quotedStart || closing <= opening + 1) return split;
  --closing;
  if (closing > opening + 1) split.word = tail.substr(opening + 1, closing - opening - 1);
  split.files = tail.substr(closing + 1);
  return split;
}

// Takes the next file name from `rest`, handing each of its characters to `add`: the files
// are words of the tail. No when only separators are left.
template <typename Add>
bool TakeFileName(std::string_view& rest, Add add) {
  return tail_words::TakeWord(rest, add);
}

}  // namespace find_rules
