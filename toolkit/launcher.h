// Portable. The program launcher: runs a program by name and fetches its return code.
#pragma once

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Runs `name` with the tail text that starts at `tailText` (NUL-ended, holding a carriage
// return, with one writable byte in front of it). Leaves the child's word in `returnCode`.
void RunProgram(Program& program, const Byte* name, Byte* tailText);

// Looks up an environment variable. On yes `value` is the first character of its value; on no
// it is an empty text.
bool FindEnvValue(const Program& program, const Byte* name, FarText& value);

// Fills fcb1 and fcb2 from the first two words of a tail text ended by a carriage return.
void FillFcbs(Program& program, const Byte* tailText);

// Tries the candidate path in pathBuffer; yes when a program was started (and has ended).
bool TryCandidate(Program& program);

// Runs the command interpreter with the shell tail text in pathBuffer from its second byte;
// yes when it started.
bool RunThroughShell(Program& program);

// One load-and-execute request for `path` with execBlock.
bool StartRequest(Program& program, const Byte* path);

}  // namespace toolkit
