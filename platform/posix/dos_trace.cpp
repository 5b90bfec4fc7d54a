// POSIX only. The trace file that DOSTRACE names.
#include "platform/posix/dos_trace.h"

#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/posix/append_open.h"
#include "platform/posix/control_characters.h"
#include "platform/posix/dos_paths.h"

namespace posix {

namespace {

constexpr const char* kTraceVariable = "DOSTRACE";

// The longest a trace may hold the work up: waiting for room in a pipe or at a terminal, or for
// another process to let go of the file's lock. Beyond it the trace is given up.
constexpr long kLongestStallMilliseconds = 1000;

// The signals that a trace write can raise, SIGPIPE for a reader that went away and SIGXFSZ
// for a file at the size limit, are held back while it runs, and those it raised are taken
// afterwards: the write fails instead, and costs the trace only. The reader of standard output
// going away still ends the tool.
class TraceSignalsHeld {
 public:
  TraceSignalsHeld() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGPIPE);
    sigaddset(&signals_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signals_, &saved_);
    sigpending(&pendingBefore_);
  }
  ~TraceSignalsHeld() {
    sigset_t raised;
    sigpending(&raised);
    for (const int signal : {SIGPIPE, SIGXFSZ}) {
      if (sigismember(&raised, signal) == 1 && sigismember(&pendingBefore_, signal) != 1) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        const timespec noWait{};
        sigtimedwait(&one, nullptr, &noWait);
      }
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  TraceSignalsHeld(const TraceSignalsHeld&) = delete;
  TraceSignalsHeld& operator=(const TraceSignalsHeld&) = delete;

 private:
  sigset_t signals_;
  sigset_t saved_;
  sigset_t pendingBefore_;
};

long MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Writes all of `text` to the non-blocking descriptor, or gives errno's value: EAGAIN when the
// file took nothing more for the longest stall, as a pipe whose reader stopped reading does.
int WriteWithinStall(int descriptor, const std::string& text) {
  const TraceSignalsHeld held;
  const long deadline = MonotonicMilliseconds() + kLongestStallMilliseconds;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t written = write(descriptor, text.data() + done, text.size() - done);
    if (written >= 0) {
      done += static_cast<std::size_t>(written);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return errno;
    const long left = deadline - MonotonicMilliseconds();
    pollfd room{descriptor, POLLOUT, 0};
    if (left <= 0 || (poll(&room, 1, static_cast<int>(left)) == 0)) return EAGAIN;
  }
  return 0;
}

enum class Locking { kLocked, kUnlocked, kStalled };

// Takes the file's lock, waiting for another holder no longer than the longest stall. A lock
// that the file cannot take leaves the lines unordered, not lost: they are written unlocked.
Locking LockWithinStall(int descriptor) {
  const long deadline = MonotonicMilliseconds() + kLongestStallMilliseconds;
  while (flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) return Locking::kUnlocked;
    if (MonotonicMilliseconds() >= deadline) return Locking::kStalled;
    const timespec pause{0, 1000000};
    nanosleep(&pause, nullptr);
  }
  return Locking::kLocked;
}

constexpr const char* kStalledLockReason = "another process keeps it locked";

void Warn(const std::string& fileName, const std::string& reason) {
  const std::string line = std::string(kTraceVariable) + ": no trace is written to " +
                           VisibleText(fileName) + ": " + reason + "\n";
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
}

// Nested tools open the trace themselves, perhaps from another current directory: they are
// handed the absolute path of the file this tool opened, never a relative name to be resolved
// afresh. Without a current directory to make it absolute, they trace nothing.
void HandDownAbsolutePath(const std::string& fileName) {
  if (fileName.front() == '/') return;
  const std::optional<std::string> here = HostWorkingDirectory();
  if (!here) {
    unsetenv(kTraceVariable);
    return;
  }
  setenv(kTraceVariable, (*here + "/" + fileName).c_str(), 1);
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
  HandDownAbsolutePath(fileName_);
}

DosTrace::~DosTrace() {
  if (descriptor_ >= 0) close(descriptor_);
}

void DosTrace::Write(const std::string& line) {
  if (descriptor_ < 0) return;
  const std::string text = line + "\n";
  const Locking locking = held_ ? Locking::kLocked : LockWithinStall(descriptor_);
  if (locking == Locking::kStalled) {
    Drop(kStalledLockReason);
    return;
  }
  const int error = WriteWithinStall(descriptor_, text);
  if (!held_ && locking == Locking::kLocked) flock(descriptor_, LOCK_UN);
  if (error == EPIPE) {
    Drop("its reader went away");
  } else if (error == EAGAIN) {
    Drop("its reader takes no more lines");
  } else if (error != 0) {
    Drop(std::strerror(error));
  }
}

void DosTrace::Hold() {
  if (descriptor_ < 0 || held_) return;
  const Locking locking = LockWithinStall(descriptor_);
  if (locking == Locking::kStalled) {
    Drop(kStalledLockReason);
    return;
  }
  held_ = locking == Locking::kLocked;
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
