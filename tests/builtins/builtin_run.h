// POSIX only. Runs a built-in command in this process with its standard streams redirected to
// temporary files.
#pragma once

#include <functional>
#include <string>

#include "platform/posix/builtins/builtins.h"
#include "platform/posix/console_output.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/host_process.h"

namespace builtins_test {

// What a program shares with the built-in commands it runs: its directories and its console on
// standard output, flushed when it goes, as at a program's end.
struct ProgramShare {
  posix::DirectoryCache directories;
  posix::ConsoleOutput output{1};
  posix::BuiltinContext context{directories, output};
};

struct CapturedRun {
  posix::ProcessEnd end;
  std::string standardOutput;
  std::string standardError;
};

// Where standard input comes from: a file, which can be read again, or a pipe, which cannot.
enum class InputSource { kFile, kPipe };

// Runs `command` with standard input read from `input` and both output streams captured.
CapturedRun RunCaptured(const std::function<posix::ProcessEnd()>& command,
                        const std::string& input = {}, InputSource source = InputSource::kFile);

}  // namespace builtins_test
