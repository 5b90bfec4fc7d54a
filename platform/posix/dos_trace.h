// POSIX only. The trace that DOSTRACE asks for: one line per traced service call, appended to
// the file it names.
#pragma once

#include <string>

namespace posix {

class DosTrace {
 public:
  // No file (a null or empty name, or one that cannot be opened) traces nothing.
  explicit DosTrace(const char* fileName);
  ~DosTrace();
  DosTrace(const DosTrace&) = delete;
  DosTrace& operator=(const DosTrace&) = delete;

  bool IsOn() const { return descriptor_ >= 0; }
  // Appends the line and its line feed in one write, so the lines of nested tools that share
  // the file stay whole and in order.
  void Write(const std::string& line) const;

 private:
  int descriptor_ = -1;
};

}  // namespace posix
