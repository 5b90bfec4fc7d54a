// POSIX only. DOS paths on the host: drive C: is the host root, Z: the system drive; each
// component resolves through the program's DirectoryCache, in one call (ResolveComponent), to
// the host name that the run showed under it, then an exact host name, then one equal under
// case folding, then an 8.3 alias of the directory's listing.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace posix {

class DirectoryCache;

// The built-in commands that the system drive Z: holds, in byte order.
inline constexpr std::array<std::string_view, 3> kBuiltinNames{"COMMAND.COM", "FIND.COM",
                                                               "INCHAR.COM"};

// Where a DOS path leads.
struct ResolvedPath {
  enum class Drive { kHost, kSystem };
  Drive drive = Drive::kHost;
  std::string hostPath;  // for kHost: an absolute host path
  std::string
      builtinName;  // for kSystem: FIND.COM, COMMAND.COM, INCHAR.COM, or empty for Z:\ itself
};

// Resolves a DOS path (backslash or "/" between directories, drive optional; `currentDrive`,
// 'C' or 'Z', stands for a path without one, and a path on C: without a root is relative to the
// host working directory). No value when a component does not exist or the drive names nothing.
// The last component must exist too, and be a directory when a separator follows it. Directories
// are looked into through the program's `directories`.
std::optional<ResolvedPath> ResolveDosPath(DirectoryCache& directories, std::string_view dosPath,
                                           char currentDrive = 'C');

// The host's working directory; no value when it cannot be read.
std::optional<std::string> HostWorkingDirectory();

// Why the host's working directory cannot stand for C:'s current directory, as errno gives it:
// it has been removed, its path cannot be had or is too long for the host's calls, or that path
// leads elsewhere or through a directory that cannot be searched. No value when it can.
std::optional<int> WorkingDirectoryFault();

// What kept a DOS path that did not resolve from leading anywhere, when it is a fault of the
// host rather than a name that is not there: the current directory that cannot be used, or a
// directory on the way whose names cannot be read. A text for a message; no value when the
// path simply names nothing.
std::optional<std::string> UnresolvedFault(DirectoryCache& directories, std::string_view dosPath,
                                           char currentDrive = 'C');

// The parent of an absolute host path; the root is its own parent, as under DOS.
std::string ParentOf(const std::string& hostPath);

// Does the name end in the extension BAT, letters in any case? Such a file runs as a script.
bool HasBatchExtension(std::string_view name);

// The host file for a bare program name along the host PATH: in each element, the exact name
// first, then a name equal under case folding. Only regular files that can be executed, or
// whose extension is BAT, count. The current directory is never searched: an empty or relative
// element, which names it or a place below it, is passed over.
std::optional<std::string> FindOnHostPath(DirectoryCache& directories, std::string_view name);

}  // namespace posix
