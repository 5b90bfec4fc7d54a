// POSIX only. How many threads beside its own a program may set to work on this machine.
#pragma once

namespace posix {

// The cores this process may run on, less the one it runs on; none under a limit of its
// address space or data (each thread takes a stack and a memory pool of its own there, which
// could use up a limit that one thread never reaches).
unsigned SpareCores();

}  // namespace posix
