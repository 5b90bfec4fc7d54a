// Portable. The program frame: splitting the command tail, start-up and the program's end.
#pragma once

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Blank, comma, semicolon and tab separate arguments.
bool IsArgSeparator(Byte character);

// Cuts the PSP's command tail in place into NUL-terminated tokens referenced by `args`.
void ParseCommandTail(Program& program);

// How many arguments ParseCommandTail found: the slots that a token took, which come first.
// An argument written as "" counts, though its text is empty.
std::size_t ArgumentCount(const Program& program);

// Frees the memory behind the program, records the environment for its children and makes
// `transferArea` the DOS transfer area.
void StartUp(Program& program);

// Ends the program with the return code, 0 unless given; the caller returns at once.
void EndProgram(Program& program, Byte returnCode = 0);

}  // namespace toolkit
