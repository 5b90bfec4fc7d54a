// Portable. How the programs of this project that take file names or arguments from a command
// tail split it (the built-in commands of Z: on Linux and FIND.COM on DOS): blanks and tabs
// separate words, double quotes group and are dropped (two in a row inside them stand for one),
// and nothing else is interpreted.
#pragma once

#include <string_view>

namespace tail_words {

inline bool SeparatesWords(char character) {
  return character == ' ' || character == '\t';
}

// Takes the next word from `rest`, handing each of its characters to `add`; `rest` goes on
// behind it. No when only separators are left.
template <typename Add>
bool TakeWord(std::string_view& rest, Add add) {
  std::size_t position = 0;
  while (position < rest.size() && SeparatesWords(rest[position])) ++position;
  bool found = false;
  bool inQuotes = false;
  for (; position < rest.size(); ++position) {
    const char character = rest[position];
    if (character == '"' && inQuotes && position + 1 < rest.size() && rest[position + 1] == '"') {
      // Inside quotes two in a row stand for one, so that a word can hold a double quote.
      add(character);
      ++position;
    } else if (character == '"') {
      // A quote starts a word even when nothing follows it, so "" gives an empty word.
      inQuotes = !inQuotes;
      found = true;
    } else if (SeparatesWords(character) && !inQuotes) {
      break;
    } else {
      add(character);
      found = true;
    }
  }
  rest = rest.substr(position);
  return found;
}

}  // namespace tail_words
