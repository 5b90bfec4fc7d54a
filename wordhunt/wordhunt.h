// Portable. WORDHUNT: runs `find` with the quoted word on every file a specification matches.
#pragma once

#include <array>
#include <cstdint>

#include "toolkit/toolkit_state.h"

namespace wordhunt {

using toolkit::Byte;

inline constexpr std::size_t kCurrentFileSize = 64;

// WORDHUNT's own data, beside the toolkit's.
struct WordhuntData {
  std::array<Byte, toolkit::kTransferAreaSize> savedTransferArea{};
  std::array<Byte, toolkit::kPathBufferSize> savedPathBuffer{};
  std::uint16_t savedNameStart = 0;
  // The path of the file being searched: at most 63 characters and the NUL.
  std::array<Byte, kCurrentFileSize> currentFile{};
  // A run of `find` ended with 2, its return code for a file it could not search or output it
  // could not write: WORDHUNT then ends with 2 as well.
  bool findFailed = false;
};

void SaveSearchState(toolkit::Program& program, WordhuntData& data);
void RestoreSearchState(toolkit::Program& program, WordhuntData& data);

// Runs `find` once on currentFile with argument 1 as the word, keeping the search intact.
void SearchFile(toolkit::Program& program, WordhuntData& data);

// The main routine: a whole run of WORDHUNT on the machine behind `dos`.
void MainRoutine(toolkit::Services& dos);

}  // namespace wordhunt
