// POSIX only. The trace file that DOSTRACE names.
#include "platform/posix/dos_trace.h"

#include <fcntl.h>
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
  // A trace that cannot be written is lost; the tool's own work goes on.
  [[maybe_unused]] const ssize_t written = write(descriptor_, text.data(), text.size());
}

}  // namespace posix
