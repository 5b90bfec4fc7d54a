// POSIX only. One host directory as DOS sees it: the names it lists, in byte order, with their
// 8.3 names.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace posix {

struct ListedName {
  std::string hostName;
  std::string shortName;
};

// The sorted names of the directory, read afresh. Names that begin with a dot are hidden and
// left out; a symbolic link counts as what it points to, so a dangling one is left out too.
// No value when the directory cannot be read.
std::optional<std::vector<std::string>> ReadHostNames(const std::string& hostDirectory);

// The listing with the 8.3 name of every entry.
std::optional<std::vector<ListedName>> ReadDirectoryView(const std::string& hostDirectory);

// `directory` and `name` with one "/" between them.
std::string JoinHostPath(const std::string& directory, const std::string& name);

}  // namespace posix
