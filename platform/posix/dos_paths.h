// POSIX only. DOS paths on the host: drive C: is the host root, Z: the system drive; each
// component resolves to an exact host name, then one equal under case folding, then an 8.3
// alias of the directory's listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace posix {

// Where a DOS path leads.
struct ResolvedPath {
  enum class Drive { kHost, kSystem };
  Drive drive = Drive::kHost;
  std::string hostPath;     // for kHost: an absolute host path
  std::string builtinName;  // for kSystem: FIND.COM, COMMAND.COM, INCHAR.COM, or empty for Z:\ itself
};

// Resolves a DOS path (backslash or "/" between directories, drive optional, relative to the
// current directory of C: when it has none). No value when a component does not exist or the
// drive names nothing. The last component must exist too.
std::optional<ResolvedPath> ResolveDosPath(std::string_view dosPath);

// The host file for a bare program name along the host PATH: in each element, the exact name
// first, then a name equal under case folding. The current directory is never searched.
std::optional<std::string> FindOnHostPath(std::string_view name);

}  // namespace posix
