// POSIX only. Room on the stack for a tool's work under a tight stack limit.
#pragma once

namespace posix {

// Gives `body(data)`. Under a stack limit below 1 MiB (ulimit -s) the body runs on a stack of
// its own of that size, mapped for the run, since a few kilobytes are not enough: the first
// call of each library function that is bound at its first use saves the whole vector register
// file on the stack, and the kernel places the stack's start up to 8 KiB below the limit's top.
// When that stack cannot be had, the body runs on the process's stack.
int RunWithStackRoom(int (*body)(void*), void* data);

}  // namespace posix
