// Portable. TELLEXIT: runs a command with an empty tail and tells the return code it left.
#pragma once

#include <array>

#include "toolkit/toolkit_state.h"

namespace tellexit {

using toolkit::Byte;

// TELLEXIT's own data, beside the toolkit's.
struct TellexitData {
  // Receives the decimal return code: at most five digits and the NUL. 128 bytes.
  std::array<Byte, 128> numberText{};
};

// Writes returnCode, read as unsigned, in decimal at `output`; gives the position of the NUL.
Byte* FormatReturnCode(const toolkit::Program& program, Byte* output);

// The main routine: a whole run of TELLEXIT on the machine behind `dos`.
void MainRoutine(toolkit::Services& dos);

}  // namespace tellexit
