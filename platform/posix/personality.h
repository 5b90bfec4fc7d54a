// POSIX only. Runs a tool's main routine on the POSIX personality: the command tail from the
// host arguments, the environment from the host's, drives C: and Z:, the console on the
// standard streams, and the DOSTRACE record when that variable names a file.
#pragma once

#include "toolkit/services.h"

namespace posix {

// What --help and --version tell of a tool: its name and its usage lines for Linux.
struct ToolDescription {
  const char* name;
  const char* usage;
};

// Gives the process's exit status: the tool's return code, or 2 (with one line on standard
// error, and nothing run) when the arguments cannot be passed in a DOS command tail or when 16
// tools already run one inside the other (DOSNESTING counts them). --help or
// --version alone prints the tool's help or version on standard output instead, with 0.
int RunTool(int argc, char** argv, const ToolDescription& tool,
            void (*mainRoutine)(toolkit::Services&));

}  // namespace posix
