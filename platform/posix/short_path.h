// POSIX only. The 8.3 form of a DOS path on the host: each component that is not a DOS name
// written as the alias under which its directory's listing shows it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace posix {

class DirectoryCache;

// The DOS path with every component that is not a valid DOS name replaced by its 8.3 alias;
// the drive, the separators, "." and "..", the valid names and hidden entries (which have no
// alias) stay as written. No value when a component leads nowhere.
std::optional<std::string> ShortDosPath(DirectoryCache& directories, std::string_view dosPath,
                                        char currentDrive = 'C');

}  // namespace posix
