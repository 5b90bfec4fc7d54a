// POSIX only. Loaded into a tool by a test (LD_PRELOAD): the reading of a directory named "cut"
// gives its first few entries and then fails with an input/output error, as it does on a disk
// that fails part way through a directory.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

bool NamesCutDirectory(int descriptor) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
  char target[PATH_MAX];
  const ssize_t length = readlink(link, target, sizeof target);
  return length > 4 && std::memcmp(target + length - 4, "/cut", 4) == 0;
}

}  // namespace

extern "C" ssize_t getdents64(int descriptor, void* buffer, size_t count) {
  using Read = ssize_t (*)(int, void*, size_t);
  static const Read read = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "getdents64"));
  if (!NamesCutDirectory(descriptor)) return read(descriptor, buffer, count);
  // The first request, from the directory's start, gets a few entries; every later one fails.
  if (lseek(descriptor, 0, SEEK_CUR) != 0) {
    errno = EIO;
    return -1;
  }
  constexpr size_t kFirstBytes = 256;
  return read(descriptor, buffer, count < kFirstBytes ? count : kFirstBytes);
}
