// POSIX only. Runs a tool's main routine on the POSIX personality: the command tail from the
// host arguments, the environment from the host's, drives C: and Z:, the console on the
// standard streams.
#pragma once

#include "toolkit/services.h"

namespace posix {

// Gives the process's exit status.
int RunTool(int argc, char** argv, void (*mainRoutine)(toolkit::Services&));

}  // namespace posix
