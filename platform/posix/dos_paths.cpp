// POSIX only. Resolving DOS paths on the host file system, one component at a time.
#include "platform/posix/dos_paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos_search/bytes.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/short_names.h"

namespace posix {

namespace {

bool IsSeparator(char character) {
  return character == '\\' || character == '/';
}

// The components between separators; empty ones (doubled separators) are passed over.
std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    if (end > start) components.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

bool IsDirectory(const std::string& hostPath) {
  struct stat status {};
  return stat(hostPath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The one name behind the root that nearly every request on Z: holds, or an empty view.
std::string_view SingleName(std::string_view rest) {
  while (!rest.empty() && IsSeparator(rest.front())) rest.remove_prefix(1);
  if (rest == "." || rest == ".." || rest.find_first_of("\\/") != std::string_view::npos) return {};
  return rest;
}

std::optional<ResolvedPath> BuiltinNamed(std::string_view name) {
  ResolvedPath resolved;
  resolved.drive = ResolvedPath::Drive::kSystem;
  const std::string folded = FoldCase(name);
  for (std::string_view builtin : kBuiltinNames) {
    if (folded == builtin) {
      resolved.builtinName = folded;
      return resolved;
    }
  }
  return std::nullopt;
}

std::optional<ResolvedPath> ResolveOnSystemDrive(std::string_view rest) {
  // WORDHUNT asks for Z:\FIND.COM once per file: that form is answered without a split.
  if (const std::string_view name = SingleName(rest); !name.empty()) return BuiltinNamed(name);
  std::vector<std::string_view> components;
  for (std::string_view component : SplitComponents(rest)) {
    if (component == ".") continue;
    if (component == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(component);
  }
  if (components.empty()) {
    ResolvedPath root;
    root.drive = ResolvedPath::Drive::kSystem;
    return root;
  }
  if (components.size() > 1) return std::nullopt;
  return BuiltinNamed(components.front());
}

// Are all components names, none of them "." or ".."? Only then does the host walk such a path
// as the components are walked here.
bool AllNames(const std::vector<std::string_view>& components) {
  return std::none_of(components.begin(), components.end(), [](std::string_view component) {
    return component == "." || component == "..";
  });
}

// Where the walk of a path's components starts from: the host directory that the components
// before `next` lead to, and whether the component at `next` is known not to be an exact host
// name in it.
struct WalkStart {
  std::string hostPath;
  std::size_t next = 0;
  bool directory = true;
  bool exactFailed = false;
  bool statusKnown = false;
  struct stat status {};
};

// While no name is shown in this run, a path of exact host names resolves as the host resolves
// it, so one status answers a whole path that exists. When it does not, the longest leading
// part that the host finds is where the walk by components goes on; a program candidate along
// PATH (a directory, then names that are not in it) costs a status or two, not one per
// component.
void StartFromLongestExactPrefix(WalkStart& start,
                                 const std::vector<std::string_view>& components) {
  std::string full = start.hostPath;
  std::vector<std::size_t> ends;
  ends.reserve(components.size());
  for (std::string_view component : components) {
    full = JoinHostPath(full, std::string(component));
    ends.push_back(full.size());
  }
  for (std::size_t count = components.size(); count > 0; --count) {
    std::string prefix = full.substr(0, ends[count - 1]);
    struct stat status {};
    if (stat(prefix.c_str(), &status) != 0) continue;
    start.hostPath = std::move(prefix);
    start.next = count;
    start.directory = S_ISDIR(status.st_mode);
    start.status = status;
    start.statusKnown = true;
    start.exactFailed = count < components.size();
    return;
  }
  start.exactFailed = true;
}

// Does a component of the path name nothing, as an earlier lookup of the run found, in the
// directory that the components before it lead to, unchanged since? Then the path leads
// nowhere, for one status of that directory. Each program candidate along PATH that follows
// one in the same directory (".exe" after ".com", a directory that PATH names twice) is
// answered so, and a file or directory made in between changes the directory's status and is
// looked for as usual.
bool KnownToLeadNowhere(DirectoryCache& directories, std::string directory,
                        const std::vector<std::string_view>& components) {
  for (std::string_view component : components) {
    if (directories.ResolveComponent(directory, component, {.knownOnly = true}).found ==
        ComponentName::Found::kMissing) {
      return true;
    }
    directory = JoinHostPath(directory, std::string(component));
  }
  return false;
}

std::optional<ResolvedPath> ResolveOnHostDrive(DirectoryCache& directories, std::string_view rest) {
  WalkStart walk;
  walk.hostPath = "/";
  if (rest.empty() || !IsSeparator(rest.front())) {
    std::optional<std::string> workingDirectory = HostWorkingDirectory();
    if (!workingDirectory) return std::nullopt;
    walk.hostPath = std::move(*workingDirectory);
  }
  const std::vector<std::string_view> components = SplitComponents(rest);
  if (!components.empty() && !directories.ShowsNames() && AllNames(components)) {
    if (KnownToLeadNowhere(directories, walk.hostPath, components)) return std::nullopt;
    StartFromLongestExactPrefix(walk, components);
  }
  std::string& hostPath = walk.hostPath;
  // Whether hostPath is known to be a directory, from the status that found it.
  bool& directory = walk.directory;
  for (std::size_t at = walk.next; at < components.size(); ++at) {
    const std::string_view component = components[at];
    // Each step starts from a directory; a file in the middle of a path leads nowhere.
    if (!directory && !IsDirectory(hostPath)) return std::nullopt;
    directory = true;
    if (component == ".") continue;
    if (component == "..") {
      hostPath = ParentOf(hostPath);
      walk.statusKnown = false;
      continue;
    }
    const ComponentName name =
        directories.ResolveComponent(hostPath, component,
                                     {.directoryStatus = walk.statusKnown ? &walk.status : nullptr,
                                      .exactMissing = walk.exactFailed});
    walk.exactFailed = false;
    if (name.found != ComponentName::Found::kHostName) return std::nullopt;
    hostPath = JoinHostPath(hostPath, name.hostName);
    directory = name.statusKnown && S_ISDIR(name.status.st_mode);
    walk.status = name.status;
    walk.statusKnown = name.statusKnown;
  }
  // A path that ends in a separator names a directory, as on the host: "A.TXT\" is no file.
  if (!rest.empty() && IsSeparator(rest.back()) && !directory && !IsDirectory(hostPath)) {
    return std::nullopt;
  }
  ResolvedPath resolved;
  resolved.hostPath = std::move(hostPath);
  return resolved;
}

// Can COMMAND run the file: a regular file that is executable, or a batch script?
bool IsRunnable(const std::string& hostPath, std::string_view name) {
  struct stat status {};
  if (stat(hostPath.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return HasBatchExtension(name) || access(hostPath.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> HostWorkingDirectory() {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
  return std::string(buffer.data());
}

std::optional<int> WorkingDirectoryFault() {
  const std::optional<std::string> path = HostWorkingDirectory();
  if (!path) return errno;
  struct stat named {};
  struct stat current {};
  if (stat(path->c_str(), &named) != 0 || stat(".", &current) != 0) return errno;
  if (named.st_dev != current.st_dev || named.st_ino != current.st_ino) return ENOENT;
  return std::nullopt;
}

std::optional<std::string> UnresolvedFault(DirectoryCache& directories, std::string_view dosPath,
                                           char currentDrive) {
  std::string_view rest = dosPath;
  std::string_view drive;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    drive = dosPath.substr(0, 2);
    rest = dosPath.substr(2);
    currentDrive = dos::Capital(dosPath[0]);
  }
  if (currentDrive != 'C') return std::nullopt;
  const bool fromWorkingDirectory = rest.empty() || !IsSeparator(rest.front());
  if (fromWorkingDirectory) {
    if (const std::optional<int> fault = WorkingDirectoryFault()) {
      if (*fault == ENOENT) return std::string("the current directory has been removed");
      return "the current directory cannot be used: " + std::string(std::strerror(*fault));
    }
  }
  // The first component that does not resolve: the directory that holds it may be one whose
  // names cannot be read.
  std::string_view holder = fromWorkingDirectory ? std::string_view(".") : rest.substr(0, 1);
  std::size_t end = 0;
  while (end < rest.size()) {
    while (end < rest.size() && IsSeparator(rest[end])) ++end;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string prefix = std::string(drive) + std::string(rest.substr(0, end));
    if (ResolveDosPath(directories, prefix, currentDrive)) {
      holder = rest.substr(0, end);
      continue;
    }
    const std::string holderPath = std::string(drive) + std::string(holder);
    const std::optional<ResolvedPath> resolved =
        ResolveDosPath(directories, holderPath, currentDrive);
    if (!resolved) return std::nullopt;
    DIR* const stream = opendir(resolved->hostPath.c_str());
    if (stream != nullptr) {
      closedir(stream);
      return std::nullopt;
    }
    // A file on the way, or a directory that has gone since, is a name that leads nowhere.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    const std::string reason = std::strerror(errno);
    if (holder == ".") return "the current directory cannot be read: " + reason;
    return "the directory " + std::string(holder) + " cannot be read: " + reason;
  }
  return std::nullopt;
}

// The parent of an absolute host path; the root is its own parent, as under DOS.
std::string ParentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == 0 || slash == std::string::npos) return "/";
  return hostPath.substr(0, slash);
}

bool HasBatchExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot != std::string_view::npos && FoldCase(name.substr(dot + 1)) == "BAT";
}

std::optional<ResolvedPath> ResolveDosPath(DirectoryCache& directories, std::string_view dosPath,
                                           char currentDrive) {
  if (dosPath.empty()) return std::nullopt;
  char drive = currentDrive;
  std::string_view rest = dosPath;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    drive = dos::Capital(dosPath[0]);
    rest = dosPath.substr(2);
  }
  if (drive == 'Z') return ResolveOnSystemDrive(rest);
  if (drive == 'C') return ResolveOnHostDrive(directories, rest);
  return std::nullopt;
}

std::optional<std::string> FindOnHostPath(DirectoryCache& directories, std::string_view name) {
  if (name.empty() || name.find_first_of("/\\:") != std::string_view::npos) return std::nullopt;
  const char* hostPath = std::getenv("PATH");
  if (hostPath == nullptr) return std::nullopt;
  const std::string wanted(name);
  std::string_view elements(hostPath);
  while (!elements.empty()) {
    const std::size_t colon = elements.find(':');
    const std::string element(elements.substr(0, colon));
    elements = colon == std::string_view::npos ? std::string_view() : elements.substr(colon + 1);
    // A directory that an earlier lookup of the run found without the name, unchanged since,
    // is passed over for one status.
    if (element.empty() || element.front() != '/' ||
        directories.ResolveComponent(element, wanted, {.knownOnly = true}).found ==
            ComponentName::Found::kMissing) {
      continue;
    }
    if (const std::string exact = JoinHostPath(element, wanted); IsRunnable(exact, wanted)) {
      return exact;
    }
    for (const std::string& candidate : directories.FoldedMatches(element, wanted)) {
      if (const std::string path = JoinHostPath(element, candidate); IsRunnable(path, candidate)) {
        return path;
      }
    }
  }
  return std::nullopt;
}

}  // namespace posix
