// POSIX only. The built-in commands of the system drive Z:, run in process. Each takes the text
// of its command tail (a carriage return and what follows it are not read) and ends as a host
// program would. They resolve DOS paths through the directory cache of the program that runs
// them and write to its console output.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/held_file.h"
#include "platform/posix/host_process.h"
#include "platform/posix/word_search.h"

namespace posix {

class ConsoleOutput;
class DirectoryCache;

// The regular file that standard output writes to, if it is one; asked once per program.
struct OutputTarget {
  bool asked = false;
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// What the built-in commands share for the whole run of the program that runs them: the
// directories it has looked into; its console output, in which FIND's lines wait with the
// program's own until the program flushes it (before a host program starts, before a command
// waits for a key, and at the end); what standard output writes to; FIND's read area; and
// whether a built-in left work undone.
struct BuiltinContext {
  DirectoryCache& directories;
  ConsoleOutput& output;
  OutputTarget outputTarget{};
  std::unique_ptr<char[]> findStorage{};  // FIND's read area, made at its first run
  // FIND maps a regular file of at least this many bytes, this many at a time, and reads a
  // smaller one; so no more of a large file is in memory than this.
  std::size_t findMapWindow = 16 * 1024 * 1024;
  // On a machine of several cores FIND searches a regular file of at least this many bytes on
  // several threads, a piece of about a megabyte each, a few pieces per thread ahead of the
  // one printed.
  std::size_t findParallelFrom = 32 * 1024 * 1024;
  // The threads for that search; 0: as many as the machine's spare cores pay for, none on a
  // machine of fewer than three cores.
  unsigned findWorkers = 0;
  // FIND's room for a host spelling and a header line, and for a quoted file name of its tail,
  // kept from one run to the next.
  std::string findScratch{};
  std::string findName{};
  // The word of FIND's last run and its pattern, which points into findWord.
  std::string findWord{};
  WordPattern findPattern{};
  bool findPatternReady = false;
  // The file that the program's last find-next delivered; closed when the context goes.
  HeldFile heldFile{};
  // Set once a built-in command has named on standard error work that it could not do (a file
  // that FIND did not search, a program that COMMAND could not reach for a fault of the host),
  // so that the program's run ends with the status of work not done.
  bool workNotDone = false;

  ~BuiltinContext() { ReleaseHeldFile(heldFile); }
};

// FIND "word" file...: prints each file's lines that hold the word.
ProcessEnd FindCommand(BuiltinContext& context, std::string_view tailText);

// COMMAND /C name arguments: runs the named program.
ProcessEnd CommandInterpreter(BuiltinContext& context, std::string_view tailText);

// INCHAR: waits for one key and ends with its code.
ProcessEnd InCharCommand(std::string_view tailText);

// Runs the built-in command of that name on Z: (FIND.COM, COMMAND.COM or INCHAR.COM, letters
// in any case); no value when there is none of that name.
std::optional<ProcessEnd> RunBuiltinCommand(BuiltinContext& context, std::string_view builtinName,
                                            std::string_view tailText);

}  // namespace posix
