// Portable. Console output with its mark-up, in the BIOS or the DOS output mode.
#pragma once

#include <cstdint>

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Writes a NUL-terminated text, interpreting the mark-up on the way.
void PrintText(Program& program, const Byte* text);

// Writes a NUL-terminated text as it is, in the output mode in use: a backslash, ESC and every
// other byte stand for themselves. For texts that come from outside, such as file names and
// arguments.
void PrintPlainText(Program& program, const Byte* text);

// Reads decimal digits as an unsigned 16-bit number (wrapping); `position` stops at the first
// character that is not a digit.
std::uint16_t ParseDecimal(const Byte*& position);

void SetBiosOutput(Program& program);
void SetDosOutput(Program& program);
void SaveOutputMode(Program& program);
void RestoreOutputMode(Program& program);

}  // namespace toolkit
