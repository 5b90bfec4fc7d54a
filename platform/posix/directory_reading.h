// POSIX only. Reading the names of a host directory, hidden names (those that begin with a dot)
// left out, in the host's order or in byte order. A large directory of a file system that lists
// by the hash of each name is read on several threads at once, each from its own open file of
// the directory and over its own range of hashes; the names are the same as one reading gives.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/short_names.h"

namespace posix {

enum class EntryOrder { kHost, kByteOrder };

// How many readers a directory of `bytes` (its status's size) is worth: one for a small one,
// else one per spare core, as many as the size pays for.
unsigned ReadersFor(off_t bytes);

struct DirectoryEntries {
  std::vector<NamedEntry> entries;  // with the types the host lists
  bool sorted = false;              // in byte order, as asked or as several readers give them
  int cutBy = 0;  // the error that ended the reading before the directory's end; 0: read whole
};

// The directory's entries; no value when it cannot be opened. A reading that an error ends
// early gives the entries read before it, with the error. `readers` above one share the
// reading where the file system allows, and only then.
std::optional<DirectoryEntries> ReadDirectory(const std::string& hostDirectory, EntryOrder order,
                                              unsigned readers);

// Sorts entries by host name, in byte order.
void SortByHostName(std::vector<NamedEntry>& entries);

}  // namespace posix
