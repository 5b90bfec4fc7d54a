// POSIX only. Opening a file for appending through a walk that holds each directory open and
// looks at each symbolic link before following it, so that nothing can be swapped in between
// the look and the step.
#include "platform/posix/append_open.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace posix {

namespace {

// The kernel gives up after 40 links in one walk; so does this one.
constexpr int kMostLinks = 40;

// A directory on the way, held open by a descriptor that only locates it.
class Directory {
 public:
  explicit Directory(int descriptor) : descriptor_(descriptor) {}
  ~Directory() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  Directory(Directory&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Directory& operator=(Directory&& other) noexcept {
    std::swap(descriptor_, other.descriptor_);
    return *this;
  }
  Directory(const Directory&) = delete;
  Directory& operator=(const Directory&) = delete;

  int Descriptor() const { return descriptor_; }
  Directory Duplicate() const { return Directory(fcntl(descriptor_, F_DUPFD_CLOEXEC, 0)); }
  int Release() { return std::exchange(descriptor_, -1); }

 private:
  int descriptor_;
};

// What one open has spent of its links, and why it stopped when it did.
struct Walk {
  int linksLeft = kMostLinks;
  AppendOpen failure;

  std::nullopt_t Fail(AppendOpen::Outcome outcome, int error = 0) {
    failure = {outcome, -1, error};
    return std::nullopt;
  }
};

std::optional<Directory> Open(int descriptor, Walk& walk) {
  if (descriptor < 0) return walk.Fail(AppendOpen::Outcome::kFailed, errno);
  return Directory(descriptor);
}

// The target of the link `name` of `directory`, when the rule lets the user follow it; when the
// entry is no link, the walk fails with `openError`, the error of the open that met it.
std::optional<std::string> FollowableTarget(const Directory& directory, const std::string& name,
                                            int openError, Walk& walk) {
  struct stat link {};
  struct stat parent {};
  if (fstatat(directory.Descriptor(), name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstat(directory.Descriptor(), &parent) != 0) {
    return walk.Fail(AppendOpen::Outcome::kFailed, errno);
  }
  if (!S_ISLNK(link.st_mode)) return walk.Fail(AppendOpen::Outcome::kFailed, openError);
  if (walk.linksLeft-- == 0) return walk.Fail(AppendOpen::Outcome::kFailed, ELOOP);
  if (!LinkMayBeFollowed(parent.st_mode, parent.st_uid, link.st_uid, geteuid())) {
    return walk.Fail(AppendOpen::Outcome::kPlantedLink);
  }
  char target[PATH_MAX];
  const ssize_t length = readlinkat(directory.Descriptor(), name.c_str(), target, sizeof target);
  if (length < 0) return walk.Fail(AppendOpen::Outcome::kFailed, errno);
  if (static_cast<std::size_t>(length) == sizeof target) {
    return walk.Fail(AppendOpen::Outcome::kFailed, ENAMETOOLONG);
  }
  return std::string(target, static_cast<std::size_t>(length));
}

std::optional<Directory> EnterDirectories(const Directory& directory, std::string_view path,
                                          Walk& walk);

// One step into the directory `name`, through a link when the rule allows it.
std::optional<Directory> EnterDirectory(const Directory& directory, const std::string& name,
                                        Walk& walk) {
  const int entered =
      openat(directory.Descriptor(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (entered >= 0) return Directory(entered);
  // A link is not followed here, so a link to a directory fails as being none.
  const std::optional<std::string> target = FollowableTarget(directory, name, errno, walk);
  if (!target) return std::nullopt;
  return EnterDirectories(directory, *target, walk);
}

// Walks every component of `path` as a directory, from `directory` or, for an absolute path,
// from the root.
std::optional<Directory> EnterDirectories(const Directory& directory, std::string_view path,
                                          Walk& walk) {
  std::optional<Directory> here =
      Open(!path.empty() && path.front() == '/' ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                                : directory.Duplicate().Release(),
           walk);
  while (here && !path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string name(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    if (!name.empty()) here = EnterDirectory(*here, name, walk);
  }
  return here;
}

AppendOpen OpenFrom(const Directory& directory, std::string_view path, Walk& walk);

AppendOpen OpenLast(const Directory& directory, const std::string& name, Walk& walk) {
  const int descriptor =
      openat(directory.Descriptor(), name.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
  if (descriptor >= 0) {
    return {AppendOpen::Outcome::kOpened, descriptor, 0};
  }
  const int error = errno;
  struct stat entry {};
  if (error == ENXIO && fstatat(directory.Descriptor(), name.c_str(), &entry, 0) == 0 &&
      S_ISFIFO(entry.st_mode)) {
    return {AppendOpen::Outcome::kUnreadPipe, -1, error};
  }
  // The open fails on a link, as ELOOP or, in a sticky directory, as EACCES; any other
  // failure is given as it came.
  const std::optional<std::string> target = FollowableTarget(directory, name, error, walk);
  if (!target) return walk.failure;
  return OpenFrom(directory, *target, walk);
}

AppendOpen OpenFrom(const Directory& directory, std::string_view path, Walk& walk) {
  const std::size_t slash = path.rfind('/');
  const std::string_view directoryPart =
      slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
  const std::string_view lastPart = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // A path that ends in a slash names its directory, which cannot take a trace.
  const std::string name = lastPart.empty() ? std::string(".") : std::string(lastPart);
  const std::optional<Directory> last = EnterDirectories(directory, directoryPart, walk);
  if (!last) return walk.failure;
  return OpenLast(*last, name, walk);
}

}  // namespace

bool LinkMayBeFollowed(unsigned directoryMode, unsigned directoryOwner, unsigned linkOwner,
                       unsigned user) {
  constexpr unsigned kShared = S_ISVTX | S_IWOTH;
  if (linkOwner == user || (directoryMode & kShared) != kShared) return true;
  return linkOwner == directoryOwner;
}

AppendOpen OpenForAppending(const std::string& path) {
  Walk walk;
  const int current = open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (current < 0) return {AppendOpen::Outcome::kFailed, -1, errno};
  return OpenFrom(Directory(current), path, walk);
}

std::string AppendOpenReason(const AppendOpen& attempt) {
  switch (attempt.outcome) {
    case AppendOpen::Outcome::kOpened:
      return "opened";
    case AppendOpen::Outcome::kPlantedLink:
      return "it leads through a symbolic link that another user owns, in a directory where "
             "everybody may write";
    case AppendOpen::Outcome::kUnreadPipe:
      return "it is a named pipe that no process reads";
    case AppendOpen::Outcome::kFailed:
      break;
  }
  return std::strerror(attempt.error);
}

}  // namespace posix
