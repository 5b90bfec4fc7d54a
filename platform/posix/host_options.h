// POSIX only. The two options a Linux user expects of every tool, --help and --version, read
// from the host arguments before they become a DOS command tail.
#pragma once

#include <string>
#include <vector>

namespace posix {

struct HostRequest {
  enum class Kind { kRun, kHelp, kVersion };
  Kind kind = Kind::kRun;
  std::vector<std::string> arguments;  // what the tool runs with, for kRun
};

// --help or --version as the only argument asks for that text. A "--" in front of them passes
// them on as they are: the first "--" of a line that would otherwise be an option is dropped,
// so `-- --help` runs the tool with `--help`. Every other line runs the tool unchanged.
HostRequest ReadHostRequest(const std::vector<std::string>& arguments);

}  // namespace posix
