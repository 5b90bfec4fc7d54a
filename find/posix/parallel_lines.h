// POSIX only. FIND's search of one large regular file on several threads: the file is cut at
// line ends into pieces that workers map and search, each into a text of its own, and the texts
// are printed in the file's order, so the lines come out as one thread would print them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string_view>

#include "platform/posix/word_search.h"

namespace posix {

struct ParallelLines {
  bool used = false;   // false: the file was left to a search on one thread
  off_t searched = 0;  // the bytes searched: every whole line from the start, when used
  bool lineFound = false;
  std::optional<int> failure;  // errno's value when the lines of a piece found no memory
};

// Searches the whole lines of the regular file `fd` of `size` bytes for lines that hold the
// word (which holds no line feed) on up to `workers` threads, and hands `print` the text of
// those lines, in order, each without a carriage return in front of its line feed. `header` is
// printed first. `workers` 0 takes as many as the machine's spare cores pay for, none when it
// has fewer than two to spare. Not used without workers, when the file cannot be mapped, or
// when a line is too long to cut the file at; then nothing is printed.
ParallelLines SearchLinesInParallel(int fd, off_t size, const WordPattern& pattern,
                                    std::string_view header,
                                    const std::function<void(std::string_view)>& print,
                                    unsigned workers = 0);

}  // namespace posix
