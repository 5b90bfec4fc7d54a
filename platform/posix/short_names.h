// POSIX only. The 8.3 view of a host directory: the DOS name under which each host name is shown.
//
// A host name that is already a valid DOS name is shown in capitals. Every other name, and a
// name whose capitals an earlier name of the listing already shows, gets an alias: valid
// characters of its base in capitals, "~" and the lowest number that makes the alias unique,
// then a dot and up to three valid characters of its extension. The numbers follow the order
// of the sorted host listing, so the view is the same on every run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace posix {

// Turns a to z into A to Z and nothing else, as the toolkit folds case.
std::string FoldCase(std::string_view text);

// At most 8 characters, then at most one dot and 1 to 3 characters; no blank, control
// character or any of " * + , / : ; < = > ? [ \ ] |.
bool IsValidDosName(std::string_view name);

// The 8.3 name of each host name, index for index. `sortedHostNames` holds one directory's
// listing in byte order, hidden and dangling names already left out.
std::vector<std::string> ShortNames(const std::vector<std::string>& sortedHostNames);

}  // namespace posix
