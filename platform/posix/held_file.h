// POSIX only. The file that the last find-next delivered, held open with its status, or read
// whole ahead of its turn, so that a FIND of the same program that is given exactly the path
// under which it was found reads it without opening and looking at it again: WORDHUNT runs FIND
// on each file it finds, and every system call saved there is saved once per file.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace posix {

// How a file to be searched is opened: for reading, and without waiting, since opening a named
// pipe for reading would wait for a writer that may never come.
inline constexpr int kSearchedFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

struct HeldFile {
  std::string dosPath;  // the directory part of the search as written, and the found name
  int descriptor = -1;  // -1: no open file held
  struct stat status {};
  // The file's bytes, when it was read whole ahead of its turn instead of held open; they
  // stay where the reader keeps them until the next delivery.
  const char* bytes = nullptr;
  std::size_t size = 0;
  // The word the reader looked for in the bytes (empty: none), and whether they hold it.
  std::string_view searchedWord;
  bool wordFound = false;
  // Told the word that FIND looks for, the reader looks for it in the files after this one.
  std::function<void(std::string_view)> tellWord;
};

// Closes the held file, or lets its bytes go, if any.
inline void ReleaseHeldFile(HeldFile& held) {
  if (held.descriptor >= 0) close(held.descriptor);
  held.descriptor = -1;
  held.bytes = nullptr;
}

// Hands the held file over when it was found as `dosPath`, with its status; -1 otherwise. The
// caller closes what it takes.
inline int TakeHeldFile(HeldFile& held, std::string_view dosPath, struct stat& status) {
  if (held.descriptor < 0 || held.dosPath != dosPath) return -1;
  status = held.status;
  const int taken = held.descriptor;
  held.descriptor = -1;
  return taken;
}

// Hands the held bytes over when the file was found as `dosPath`, with its status, which stays
// until the next delivery; null otherwise.
inline const struct stat* TakeHeldBytes(HeldFile& held, std::string_view dosPath,
                                        const char*& bytes, std::size_t& size) {
  if (held.bytes == nullptr || held.dosPath != dosPath) return nullptr;
  bytes = std::exchange(held.bytes, nullptr);
  size = held.size;
  return &held.status;
}

}  // namespace posix
