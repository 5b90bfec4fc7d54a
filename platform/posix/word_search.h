// POSIX only. The fixed-string search under FIND: finds a word in a block of bytes without
// looking at lines, so that a large file is filtered at memory speed.
#pragma once

#include <cstddef>
#include <string_view>

namespace posix {

// A word made ready for searching: two of its positions whose bytes are the least likely to
// occur in text, which the filter compares first. When the rarest byte is rare enough, the
// wide filter compares it alone and leaves the second to the candidates.
struct WordPattern {
  std::string_view word;
  std::size_t firstProbe = 0;
  std::size_t secondProbe = 0;
  bool firstProbeAlone = false;
};

// `word` must not be empty and must outlive the pattern.
WordPattern PrepareWord(std::string_view word);

// The offset of the first occurrence of the word lying wholly inside the `size` bytes at
// `data`, or `size` when there is none. Bytes are compared exactly; NUL is an ordinary byte.
std::size_t FindWord(const WordPattern& pattern, const char* data, std::size_t size);

}  // namespace posix
