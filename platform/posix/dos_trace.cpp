// POSIX only. The trace file that DOSTRACE names.
#include "platform/posix/dos_trace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace posix {

DosTrace::DosTrace(const char* fileName) {
  if (fileName == nullptr || fileName[0] == 0) return;
  descriptor_ = open(fileName, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
}

DosTrace::~DosTrace() {
  if (descriptor_ >= 0) close(descriptor_);
}

void DosTrace::Write(const std::string& line) const {
  if (descriptor_ < 0) return;
  const std::string text = line + "\n";
  // A trace that cannot be written, or locked, is lost or unordered; the tool's work goes on.
  if (!held_) flock(descriptor_, LOCK_EX);
  [[maybe_unused]] const ssize_t written = write(descriptor_, text.data(), text.size());
  if (!held_) flock(descriptor_, LOCK_UN);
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

}  // namespace posix
