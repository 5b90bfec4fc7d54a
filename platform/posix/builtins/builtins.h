// POSIX only. The built-in commands of the system drive Z:, run in process. Each takes the text
// of its command tail (a carriage return and what follows it are not read) and ends as a host
// program would. Those that resolve DOS paths do so through the directory cache of the program
// that runs them.
#pragma once

#include <optional>
#include <string_view>

#include "platform/posix/host_process.h"

namespace posix {

class DirectoryCache;

// FIND "word" file...: prints each file's lines that hold the word.
ProcessEnd FindCommand(DirectoryCache& directories, std::string_view tailText);

// COMMAND /C name arguments: runs the named program.
ProcessEnd CommandInterpreter(DirectoryCache& directories, std::string_view tailText);

// INCHAR: waits for one key and ends with its code.
ProcessEnd InCharCommand(std::string_view tailText);

// Runs the built-in command of that name on Z: (FIND.COM, COMMAND.COM or INCHAR.COM, letters
// in any case); no value when there is none of that name.
std::optional<ProcessEnd> RunBuiltinCommand(DirectoryCache& directories,
                                            std::string_view builtinName,
                                            std::string_view tailText);

}  // namespace posix
