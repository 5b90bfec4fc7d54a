// POSIX only. A shim for the benchmark, preloaded into the commands of one row: every status or
// access check of a name that ends in .COM, .EXE or .BAT, in any case, is answered "no such
// file" without a system call, so that the row shows what TELLEXIT's lookups of those names
// cost. The program's own names are left alone.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

// The C library's own calls, each found at its first use: a library that the program loads may
// ask for a status before this one's constructors would run.
struct NextCalls {
  std::atomic<int (*)(const char*, struct stat*)> stat{};
  std::atomic<int (*)(const char*, struct stat*)> lstat{};
  std::atomic<int (*)(int, const char*, struct stat*, int)> fstatat{};
  std::atomic<int (*)(const char*, int)> access{};
} next;

template <typename Function>
Function Next(std::atomic<Function>& call, const char* name) {
  Function found = call.load(std::memory_order_relaxed);
  if (found == nullptr) {
    found = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
    call.store(found, std::memory_order_relaxed);
  }
  return found;
}

}  // namespace

extern "C" {

int stat(const char* path, struct stat* status) {
  return IsDosProgramName(path) ? Missing() : Next(next.stat, "stat")(path, status);
}

int lstat(const char* path, struct stat* status) {
  return IsDosProgramName(path) ? Missing() : Next(next.lstat, "lstat")(path, status);
}

int fstatat(int directory, const char* path, struct stat* status, int flags) {
  return IsDosProgramName(path) ? Missing()
                                : Next(next.fstatat, "fstatat")(directory, path, status, flags);
}

int access(const char* path, int mode) {
  return IsDosProgramName(path) ? Missing() : Next(next.access, "access")(path, mode);
}

}  // extern "C"
