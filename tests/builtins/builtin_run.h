// POSIX only. Runs a built-in command in this process with its standard streams redirected to
// temporary files.
#pragma once

#include <functional>
#include <string>

#include "platform/posix/host_process.h"

namespace builtins_test {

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
