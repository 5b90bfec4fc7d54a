// Portable: the host and real DOS alike. The cases of OPERATE.COM, the test program of the 8086
// translation: each class of operation over a table of inputs at their boundaries, each result
// one line of text, so that the lines the 8086 program writes can be compared with those the
// same code writes on the host. The inputs are read through volatile references, so that the
// compiler computes nothing of them before the program runs.
#pragma once

#include <cstdint>

namespace operations {

// Where the lines go: `write` is given `sink` and one line, its line feed included.
struct Report {
  void* sink;
  void (*write)(void* sink, const char* line, std::uint16_t length);
};

// The classes, by the name that OPERATE takes.
inline constexpr const char* kClasses[] = {"carry", "compare", "shift",  "muldiv",
                                           "bytes", "switch",  "calls"};

// Writes the lines of the class `name`; no when there is none of that name.
bool RunClass(const char* name, Report& report);

}  // namespace operations
