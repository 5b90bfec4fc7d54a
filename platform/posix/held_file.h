// POSIX only. The file that the last find-next delivered, held open with its status, so that a
// FIND of the same program that is given exactly the path under which it was found reads it
// without opening and looking at it again: WORDHUNT runs FIND on each file it finds, and every
// system call saved there is saved once per file.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <string_view>

namespace posix {

// How a file to be searched is opened: for reading, and without waiting, since opening a named
// pipe for reading would wait for a writer that may never come.
inline constexpr int kSearchedFileFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

struct HeldFile {
  std::string dosPath;  // the directory part of the search as written, and the found name
  int descriptor = -1;  // -1: none held
  struct stat status {};
};

// Closes the held file, if any.
inline void ReleaseHeldFile(HeldFile& held) {
  if (held.descriptor >= 0) close(held.descriptor);
  held.descriptor = -1;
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

}  // namespace posix
