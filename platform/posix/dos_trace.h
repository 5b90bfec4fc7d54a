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
  // Appends the line and its line feed in one write under the file's lock, so the lines of
  // nested tools that share the file stay whole and in order.
  void Write(const std::string& line) const;
  // Keeps the file's lock until Release, so that a child started meanwhile, which opens the
  // file on its own, writes its lines only after the line of its start.
  void Hold();
  void Release();

 private:
  int descriptor_ = -1;
  bool held_ = false;
};

}  // namespace posix
