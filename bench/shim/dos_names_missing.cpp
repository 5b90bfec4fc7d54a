// POSIX only. A shim for the benchmark, preloaded into the commands of one row: every status or
// access check of a name that ends in .COM, .EXE or .BAT, in any case, is answered "no such
// file" without a system call, so that the row shows what TELLEXIT's lookups of those names
// cost. The program's own names are left alone.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

bool IsDosProgramName(const char* path) {
  const std::size_t length = std::strlen(path);
  if (length < 4 || path[length - 4] != '.') return false;
  char extension[4] = {};
  for (std::size_t i = 0; i < 3; ++i) {
    const char character = path[length - 3 + i];
    extension[i] =
        character >= 'a' && character <= 'z' ? static_cast<char>(character - 32) : character;
  }
  return std::strcmp(extension, "COM") == 0 || std::strcmp(extension, "EXE") == 0 ||
         std::strcmp(extension, "BAT") == 0;
}

int Missing() {
  errno = ENOENT;
  return -1;
}

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

int stat(const char* path, struct stat* status) {
  static const auto next = Next<int (*)(const char*, struct stat*)>("stat");
  return IsDosProgramName(path) ? Missing() : next(path, status);
}

int lstat(const char* path, struct stat* status) {
  static const auto next = Next<int (*)(const char*, struct stat*)>("lstat");
  return IsDosProgramName(path) ? Missing() : next(path, status);
}

int fstatat(int directory, const char* path, struct stat* status, int flags) {
  static const auto next = Next<int (*)(int, const char*, struct stat*, int)>("fstatat");
  return IsDosProgramName(path) ? Missing() : next(directory, path, status, flags);
}

int access(const char* path, int mode) {
  static const auto next = Next<int (*)(const char*, int)>("access");
  return IsDosProgramName(path) ? Missing() : next(path, mode);
}

}  // extern "C"
