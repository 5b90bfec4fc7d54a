// Portable. What FIND is on every platform that has one (the built-in of Z: on Linux, FIND.COM
// on DOS): how it reads its tail, what it prints and how it ends. FIND "word" file... prints,
// for each file, a line of ten hyphens and the file's name, then every line that holds the
// word; without files it filters its standard input.
#pragma once

#include <optional>
#include <string_view>

#include "platform/shared/tail_words.h"

namespace find_rules {

inline constexpr std::string_view kSeparatorLine = "----------";
inline constexpr std::string_view kUsage = "FIND: usage: FIND \"word\" file...\n";
inline constexpr std::string_view kStandardInputName = "standard input";
inline constexpr std::string_view kDeviceReason = "is a pipe, socket or device; not searched";
inline constexpr std::string_view kLongLineReason =
    "a line holding the word is too long to show from this source";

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

// The word lies between the first and the last double quote, so it may hold quotes itself; the
// files follow. An empty word would select every line; it is refused like a missing one.
inline FindTail SplitFindTail(std::string_view tailText) {
  FindTail split;
  const std::string_view tail = TailBeforeReturn(tailText);
  const std::size_t opening = tail.find('"');
  const std::size_t closing = tail.rfind('"');
  if (opening == std::string_view::npos || closing == opening) return split;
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
