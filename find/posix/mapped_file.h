// POSIX only. Reading a large file through a mapping, a window at a time, so that FIND searches
// it without copying it and holds no more of it in memory than one window.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <cstddef>

namespace posix {

// One window of a file mapped for reading: `length` bytes from a page-aligned offset. Unmapped
// when it goes.
class MappedWindow {
 public:
  MappedWindow(int fd, off_t offset, std::size_t length);
  ~MappedWindow();
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;

  // Null when the file could not be mapped.
  const char* Data() const { return data_; }

 private:
  const char* data_ = nullptr;
  std::size_t length_ = 0;
};

// The size of a page of memory, to which every window's offset is aligned.
std::size_t PageSize();

// Up to `size` bytes of the file from `offset` into `into`, as pread gives them, read again
// when a signal cut the read short before any byte came.
ssize_t ReadSomeAt(int fd, char* into, std::size_t size, off_t offset);

// While alive, a page of a mapped file that the file no longer backs because it shrank reads as
// line feeds, instead of ending the program with SIGBUS: a search sees empty lines there, so the
// file ends for it where it shrank to, as it does for a read. The bytes of the last page behind
// the new end read as NUL, as the system shows them. Any other bus error still ends the program.
class ShrinkingFileGuard {
 public:
  ShrinkingFileGuard();
  ~ShrinkingFileGuard();
  ShrinkingFileGuard(const ShrinkingFileGuard&) = delete;
  ShrinkingFileGuard& operator=(const ShrinkingFileGuard&) = delete;

 private:
  struct sigaction saved_ {};
};

}  // namespace posix
