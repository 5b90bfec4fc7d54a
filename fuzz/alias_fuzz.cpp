// POSIX only. The 8.3 view of a generated folder: every name shown is a valid DOS name in
// capitals and no two are alike, a name DOS could store in capitals shows as itself, each name
// shown leads back, through DOS path resolution, to the very host file it stands for, and files
// that come later leave the names shown before as they were.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fuzz/property.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/short_names.h"
#include "posix/host_folder.h"

namespace {

using fuzzing::Require;

// Host names as a directory can hold them: no slash or NUL, not . or .., at most 255 bytes.
std::vector<std::string> HostNames(FuzzedDataProvider& input) {
  std::set<std::string> names;
  const std::size_t count = input.ConsumeIntegralInRange<std::size_t>(1, 12);
  while (names.size() < count && input.remaining_bytes() != 0) {
    std::string name = input.ConsumeRandomLengthString(24);
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return c == '/' || c == 0; }),
               name.end());
    if (name.empty() || name == "." || name == "..") continue;
    names.insert(name);
  }
  return {names.begin(), names.end()};
}

void CheckShownNames(const std::vector<std::string>& hostNames) {
  const std::vector<std::string> shown = posix::ShortNames(hostNames);
  Require(shown.size() == hostNames.size(), "every name is shown");
  std::set<std::string> distinct;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    Require(posix::IsValidDosName(shown[i]), "a name shown is a valid DOS name");
    Require(posix::FoldCase(shown[i]) == shown[i], "a name shown is in capitals");
    Require(distinct.insert(shown[i]).second, "no two names are shown alike");
    if (posix::IsValidDosName(hostNames[i]) && posix::FoldCase(hostNames[i]) == hostNames[i]) {
      Require(shown[i] == hostNames[i], "a name DOS could store in capitals shows as itself");
    }
  }
}

void CreateFiles(const posix_tests::HostFolder& folder, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const int fd = open(folder.HostPath(name).c_str(), O_WRONLY | O_CREAT, 0644);
    if (fd >= 0) close(fd);
  }
}

// Each name shown leads back to its file; gives the names shown, by host name.
std::map<std::string, std::string> CheckResolution(posix::DirectoryCache& directories,
                                                   const posix_tests::HostFolder& folder) {
  const auto listing = directories.ReadNamed(folder.Path());
  Require(listing != nullptr, "the folder can be listed");
  std::map<std::string, std::string> shown;
  std::set<std::string> distinct;
  for (const posix::NamedEntry& entry : listing->entries) {
    if (!entry.present) continue;
    const std::string name(entry.shown.View());
    Require(distinct.insert(name).second, "no two files of the folder are shown alike");
    const auto resolved = posix::ResolveDosPath(directories, folder.DosPath() + name);
    Require(resolved.has_value(), "a name shown resolves");
    Require(resolved->hostPath == folder.HostPath(entry.hostName),
            "a name shown leads back to its own host file",
            "shown " + name + " for " + entry.hostName + ", leads to " + resolved->hostPath + "\n");
    shown[entry.hostName] = name;
  }
  return shown;
}

// Files that come during the run leave every name shown before as it was.
void CheckNamesKept(const std::vector<std::string>& first, const std::vector<std::string>& later) {
  const posix_tests::HostFolder folder;
  posix::DirectoryCache directories;
  CreateFiles(folder, first);
  const std::map<std::string, std::string> before = CheckResolution(directories, folder);
  CreateFiles(folder, later);
  const std::map<std::string, std::string> after = CheckResolution(directories, folder);
  for (const auto& [hostName, name] : before) {
    Require(after.count(hostName) == 1 && after.at(hostName) == name,
            "a name once shown keeps naming the same file");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::vector<std::string> first = HostNames(input);
  const std::vector<std::string> later = HostNames(input);
  CheckShownNames(first);
  CheckNamesKept(first, later);
  return 0;
}
