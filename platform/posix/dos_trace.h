// POSIX only. The trace that DOSTRACE asks for: one line per traced service call, appended to
// the file it names.
#pragma once

#include <string>

namespace posix {

class DosTrace {
 public:
  // No name (null or empty) traces nothing. A file that cannot be opened for appending (see
  // OpenForAppending) traces nothing either, with one warning on standard error. Once the file
  // is open, DOSTRACE names it by its absolute path for the programs started later.
  explicit DosTrace(const char* fileName);
  ~DosTrace();
  DosTrace(const DosTrace&) = delete;
  DosTrace& operator=(const DosTrace&) = delete;

  bool IsOn() const { return descriptor_ >= 0; }
  // The open trace file, or -1 when nothing is traced.
  int Descriptor() const { return descriptor_; }
  // Appends the line and its line feed in one write under the file's lock, so the lines of
  // nested tools that share the file stay whole and in order. A write that fails or stalls
  // ends the trace with one warning, and the tool's work goes on: a pipe whose reader went
  // away or stopped reading, a file at the size limit, a full disk, a lock that another
  // process keeps for longer than a second.
  void Write(const std::string& line);
  // Keeps the file's lock until Release, so that a child started meanwhile, which opens the
  // file on its own, writes its lines only after the line of its start.
  void Hold();
  void Release();

 private:
  // Closes the trace and says so once; the programs started afterwards trace nothing either.
  void Drop(const std::string& reason);

  std::string fileName_;
  int descriptor_ = -1;
  bool held_ = false;
};

}  // namespace posix
