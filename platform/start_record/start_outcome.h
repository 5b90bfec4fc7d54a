// Portable. What a platform keeps of the program starts since the caller last fetched the
// return code, so that a fetch after which nothing ran never hands out an earlier child's word.
#pragma once

#include <cstdint>

#include "toolkit/services.h"

namespace starts {

// The return code that COMMAND gives for a program it cannot find.
inline constexpr std::uint16_t kNotStartedWord = 127;

// What a fetch of the return code finds: whether nothing ran although something was asked
// for, and whether a refused name has already said so on standard error.
struct FetchOutcome {
  bool nothingRan = false;
  bool alreadyReported = false;
};

class StartOutcome {
 public:
  void NoteRequest(bool started) {
    requested_ = true;
    started_ = started_ || started;
  }
  // A program name that the launcher could not pass on counts as a request that failed; it, and
  // a start that the launcher reported as failed, have said so on standard error already.
  void NoteLimit(toolkit::Limit limit) {
    nameRefused_ = nameRefused_ || limit == toolkit::Limit::kProgramName ||
                   limit == toolkit::Limit::kMemory || limit == toolkit::Limit::kNotStarted;
  }
  // Reads and forgets what came since the last fetch.
  FetchOutcome TakeAtFetch() {
    const FetchOutcome outcome{!started_ && (requested_ || nameRefused_), nameRefused_};
    *this = StartOutcome{};
    return outcome;
  }

 private:
  bool requested_ = false;
  bool started_ = false;
  bool nameRefused_ = false;
};

}  // namespace starts
