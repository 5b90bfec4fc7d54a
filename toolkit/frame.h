// Portable. The program frame: splitting the command tail, start-up and the program's end.
#pragma once

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Blank, comma, semicolon and tab separate arguments.
bool IsArgSeparator(Byte character);

// Cuts the PSP's command tail in place into NUL-terminated tokens referenced by `args`.
void ParseCommandTail(Program& program);

// Frees the memory behind the program, records the environment for its children and makes
// `transferArea` the DOS transfer area.
void StartUp(Program& program);

// Ends the program with return code 0; the caller returns at once.
void EndProgram(Program& program);

}  // namespace toolkit
