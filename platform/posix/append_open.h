// POSIX only. Opening a named file for appending, as DOSTRACE names its trace, without ever
// following a symbolic link that another user planted where everybody may write, and without
// waiting for a reader of a named pipe.
#pragma once

#include <string>

namespace posix {

struct AppendOpen {
  enum class Outcome { kOpened, kPlantedLink, kUnreadPipe, kFailed };
  Outcome outcome = Outcome::kFailed;
  // The open file on kOpened, closed on exec and non-blocking: neither the open nor a write
  // waits for a pipe's reader, or for a terminal held still.
  int descriptor = -1;
  int error = 0;  // errno's value on kFailed
};

// The kernel's protected-symlinks rule: may `user` follow a link owned by `linkOwner` that
// stands in a directory of mode `directoryMode` owned by `directoryOwner`? Not when the
// directory is sticky and world-writable and the link belongs to neither the directory's owner
// nor the user.
bool LinkMayBeFollowed(unsigned directoryMode, unsigned directoryOwner, unsigned linkOwner,
                       unsigned user);

// Opens `path` for writing at its end, creating it (mode 0644) when it is missing. Every
// symbolic link on the way, the last component's included, is followed only where
// LinkMayBeFollowed allows it for the effective user; a named pipe that no process reads is
// refused at once.
AppendOpen OpenForAppending(const std::string& path);

// A line that says why the open failed, without a line feed.
std::string AppendOpenReason(const AppendOpen& attempt);

}  // namespace posix
