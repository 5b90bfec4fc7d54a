// POSIX only. The 8.3 form of a DOS path on the host.
#include "platform/posix/short_path.h"

#include <memory>

#include "platform/posix/dos_paths.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/short_names.h"

namespace posix {

namespace {

// Rewrites a DOS path component by component while following the same path through host
// directories. Two strings advance together: the text being built, and the host directory in which
// the next component is looked up. Each named component goes through the directory cache, which
// gives its host name for the descent and its listing for the alias. A component that does not
// resolve ends the whole conversion without a value.
bool IsSeparator(char character) {
  return character == '\\' || character == '/';
}

// The alias that the listing of `hostDirectory` shows for `component`, found as path
// resolution finds it; the component itself for a hidden entry, which the listing leaves out.
std::optional<std::string> AliasOf(DirectoryCache& directories, const std::string& hostDirectory,
                                   std::string_view component, std::string& hostName) {
  const ComponentName name = directories.ResolveComponent(hostDirectory, component);
  if (name.found != ComponentName::Found::kHostName) return std::nullopt;
  hostName = name.hostName;
  const std::shared_ptr<const Listing> listing = directories.ReadNamed(hostDirectory);
  if (listing == nullptr) return std::nullopt;
  for (const NamedEntry& entry : listing->entries) {
    // A gone entry keeps its name in the listing, so only a present one may supply the alias.
    if (entry.present && entry.hostName == hostName) return std::string(entry.shown.View());
  }
  return std::string(component);
}

}  // namespace

std::optional<std::string> ShortDosPath(DirectoryCache& directories, std::string_view dosPath,
                                        char currentDrive) {
  std::string shortPath;
  std::string_view rest = dosPath;
  char drive = currentDrive;
  // The drive is folded only for the test below; "c:" is copied as written.
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = FoldCase(rest.substr(0, 1)).front();
    shortPath.append(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  // The system drive holds DOS names only.
  if (drive != 'C') return std::nullopt;
  std::string hostDirectory = "/";
  // Without a leading separator, as in "C:docs", the walk starts at the working directory.
  if (rest.empty() || !IsSeparator(rest.front())) {
    std::optional<std::string> workingDirectory = HostWorkingDirectory();
    if (!workingDirectory) return std::nullopt;
    hostDirectory = *workingDirectory;
  }
  while (!rest.empty()) {
    if (IsSeparator(rest.front())) {
      shortPath.push_back(rest.front());
      rest.remove_prefix(1);
      continue;
    }
    std::size_t end = 0;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end);
    if (component == "." || component == "..") {
      if (component == "..") hostDirectory = ParentOf(hostDirectory);
      shortPath.append(component);
      continue;
    }
    std::string hostName;
    const std::optional<std::string> alias =
        AliasOf(directories, hostDirectory, component, hostName);
    if (!alias) return std::nullopt;
    // Even a valid name needed the lookup above, which checks that it exists and yields the host
    // name for the next step.
    shortPath.append(IsValidDosName(component) ? std::string(component) : *alias);
    // The descent uses the host name, since an alias means nothing to the host.
    hostDirectory = JoinHostPath(hostDirectory, hostName);
  }
  return shortPath;
}

}  // namespace posix
