// POSIX only. Mapping windows of a file, safe against the file shrinking under them.
#include "find/posix/mapped_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace posix {

namespace {

// Puts a page of line feeds where the faulting page was. Only system calls and a fill: safe in a
// signal handler. A fault that is no access past a file's end gets the default action back and
// meets it when the access is made again.
void ReplaceLostPage(int, siginfo_t* info, void*) {
  const std::size_t page = PageSize();
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr) & ~(page - 1);
  void* replacement = MAP_FAILED;
  if (info->si_code == BUS_ADRERR) {
    replacement = mmap(reinterpret_cast<void*>(address), page, PROT_READ | PROT_WRITE,
                       MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (replacement == MAP_FAILED) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(SIGBUS, &fallback, nullptr);
    return;
  }
  std::memset(replacement, '\n', page);
}

}  // namespace

std::size_t PageSize() {
  const long size = sysconf(_SC_PAGESIZE);
  return size > 0 ? static_cast<std::size_t>(size) : 4096;
}

MappedWindow::MappedWindow(int fd, off_t offset, std::size_t length) : length_(length) {
  void* mapped = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, offset);
  if (mapped == MAP_FAILED) return;
  // The window is read once, front to back.
  madvise(mapped, length, MADV_SEQUENTIAL);
  data_ = static_cast<const char*>(mapped);
}

MappedWindow::~MappedWindow() {
  if (data_ != nullptr) munmap(const_cast<char*>(data_), length_);
}

ShrinkingFileGuard::ShrinkingFileGuard() {
  struct sigaction action {};
  action.sa_sigaction = ReplaceLostPage;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &saved_);
}

ShrinkingFileGuard::~ShrinkingFileGuard() {
  sigaction(SIGBUS, &saved_, nullptr);
}

ssize_t ReadSomeAt(int fd, char* into, std::size_t size, off_t offset) {
  ssize_t got = 0;
  do {
    got = pread(fd, into, size, offset);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace posix
