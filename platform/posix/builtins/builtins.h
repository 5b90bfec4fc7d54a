// POSIX only. The built-in commands of the system drive Z:, run in process.
#pragma once

#include <string_view>

#include "platform/posix/host_process.h"

namespace posix {

// FIND "word" file...: prints each file's lines that hold the word.
ProcessEnd FindCommand(std::string_view tailText);

// COMMAND /C name arguments: runs the named program.
ProcessEnd CommandInterpreter(std::string_view tailText);

// INCHAR: waits for one key and ends with its code.
ProcessEnd InCharCommand(std::string_view tailText);

}  // namespace posix
