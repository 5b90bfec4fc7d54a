// POSIX only. The 8.3 names that a run has shown, handed down to the host programs it starts, so
// that a program of ours started by one of them (at any depth) shows and resolves the same
// names. The record lies in a sealed memory file that the child inherits; the environment
// variable DOSNAMES_RECORD holds its descriptor number. Sealed, it cannot change after it was
// written, and a descriptor that is no such file is never read.
#pragma once

#include <string>
#include <vector>

namespace posix {

class DirectoryCache;

inline constexpr const char* kNameRecordVariable = "DOSNAMES_RECORD";

// The environment of a host child: the host's, with DOSNAMES_RECORD naming a record of the names
// shown so far, or without that variable when none was shown (or no record could be made).
// The record's descriptor is closed when this goes.
class ChildEnvironment {
 public:
  explicit ChildEnvironment(const DirectoryCache& directories);
  ~ChildEnvironment();
  ChildEnvironment(const ChildEnvironment&) = delete;
  ChildEnvironment& operator=(const ChildEnvironment&) = delete;

  char* const* Entries() const { return pointers_.data(); }

 private:
  int record_ = -1;
  std::string recordEntry_;
  std::vector<char*> pointers_;
};

// Takes the names that the program which started this one handed down, when DOSNAMES_RECORD
// names such a record; its descriptor is then closed.
void TakeHandedDownNames(DirectoryCache& directories);

}  // namespace posix
