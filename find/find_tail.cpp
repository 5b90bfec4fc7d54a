// Portable. How a file name is written in the command tail of the text search FIND.
#include "find/find_tail.h"

namespace toolkit {

namespace {

constexpr char kQuote = '"';

bool NeedsQuotes(Byte character) {
  return character == ' ' || character == '\t' || character == ',' || character == ';' ||
         character == kQuote;
}

}  // namespace

std::size_t FindFileNameLength(const Byte* name) {
  std::size_t length = 0;
  bool quoted = false;
  for (; *name != 0; ++name) {
    quoted = quoted || NeedsQuotes(*name);
    length += *name == kQuote ? 2 : 1;
  }
  // Without quotes no character is written twice: a name holding a double quote is quoted.
  return quoted ? length + 2 : length;
}

Byte* WriteFindFileName(const Byte* name, Byte* at) {
  bool quoted = false;
  for (const Byte* scan = name; *scan != 0; ++scan) quoted = quoted || NeedsQuotes(*scan);
  if (quoted) *at++ = kQuote;
  for (; *name != 0; ++name) {
    *at++ = *name;
    if (quoted && *name == kQuote) *at++ = kQuote;
  }
  if (quoted) *at++ = kQuote;
  *at = 0;
  return at;
}

}  // namespace toolkit
