// POSIX only. The trace file that DOSTRACE names.
#include "platform/posix/dos_trace.h"

#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/posix/append_open.h"

namespace posix {

namespace {

constexpr const char* kTraceVariable = "DOSTRACE";

// Writes all of `text`, or gives errno's value. SIGPIPE is held back meanwhile and a SIGPIPE
// that the write raised is taken, so that a trace reader going away costs the trace only: the
// tool goes on, and the reader of its standard output still ends it.
int WriteWithoutBrokenPipeSignal(int descriptor, const std::string& text) {
  sigset_t brokenPipe;
  sigemptyset(&brokenPipe);
  sigaddset(&brokenPipe, SIGPIPE);
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &brokenPipe, &saved);
  sigset_t pending;
  sigpending(&pending);
  const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
  int error = 0;
  for (std::size_t done = 0; done < text.size() && error == 0;) {
    const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
    } else if (errno != EINTR) {
      error = errno;
    }
  }
  if (error == EPIPE && !alreadyPending) {
    const timespec noWait{};
    sigtimedwait(&brokenPipe, nullptr, &noWait);
  }
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
  return error;
}

void Warn(const std::string& fileName, const std::string& reason) {
  const std::string line =
      std::string(kTraceVariable) + ": no trace is written to " + fileName + ": " + reason + "\n";
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace

DosTrace::DosTrace(const char* fileName) {
  if (fileName == nullptr || fileName[0] == 0) return;
  fileName_ = fileName;
  const AppendOpen opened = OpenForAppending(fileName_);
  if (opened.outcome != AppendOpen::Outcome::kOpened) {
    Drop(AppendOpenReason(opened));
    return;
  }
  descriptor_ = opened.descriptor;
}

DosTrace::~DosTrace() {
  if (descriptor_ >= 0) close(descriptor_);
}

void DosTrace::Write(const std::string& line) {
  if (descriptor_ < 0) return;
  const std::string text = line + "\n";
  // A lock that cannot be taken leaves the lines unordered, not lost.
  if (!held_) flock(descriptor_, LOCK_EX);
  const int error = WriteWithoutBrokenPipeSignal(descriptor_, text);
  if (!held_) flock(descriptor_, LOCK_UN);
  if (error == EPIPE) {
    Drop("its reader went away");
  } else if (error != 0) {
    Drop(std::strerror(error));
  }
}

void DosTrace::Hold() {
  if (descriptor_ < 0 || held_) return;
  held_ = flock(descriptor_, LOCK_EX) == 0;
}

void DosTrace::Release() {
  if (!held_) return;
  flock(descriptor_, LOCK_UN);
  held_ = false;
}

void DosTrace::Drop(const std::string& reason) {
  Warn(fileName_, reason);
  if (descriptor_ >= 0) close(descriptor_);
  descriptor_ = -1;
  held_ = false;
  // The children would meet the same file and warn again.
  unsetenv(kTraceVariable);
}

}  // namespace posix
