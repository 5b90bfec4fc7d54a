// POSIX only. Handing the 8.3 names shown in a run down to its host children.
#include "platform/posix/name_record.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/posix/host_directory.h"

extern char** environ;

namespace posix {

namespace {

// A record is never larger than this: a run that has shown more names hands none down.
constexpr off_t kLargestRecord = 64 * 1024 * 1024;
// The seals that a record carries: nothing can write it, grow it or shrink it any more.
constexpr int kRecordSeals = F_SEAL_SEAL | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE;

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// A sealed memory file that holds the record, open without close-on-exec so that the child
// inherits it; -1 when it cannot be made.
int SealedRecord(const std::string& record) {
  if (record.empty() || static_cast<off_t>(record.size()) > kLargestRecord) return -1;
  const int fd = memfd_create("dos-names", MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  if (!WriteAll(fd, record) || fcntl(fd, F_ADD_SEALS, kRecordSeals) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

bool IsRecordVariable(const char* entry) {
  const std::size_t length = std::strlen(kNameRecordVariable);
  return std::strncmp(entry, kNameRecordVariable, length) == 0 && entry[length] == '=';
}

// The descriptor that the variable names, or -1.
int HandedDownDescriptor() {
  const char* value = std::getenv(kNameRecordVariable);
  if (value == nullptr || *value < '0' || *value > '9') return -1;
  char* end = nullptr;
  const long number = std::strtol(value, &end, 10);
  if (*end != '\0' || number < 0 || number > 1024 * 1024) return -1;
  return static_cast<int>(number);
}

}  // namespace

ChildEnvironment::ChildEnvironment(const DirectoryCache& directories)
    : record_(SealedRecord(directories.ShownNamesRecord())) {
  // The host's entries are pointed at, not copied: the child is made and executes before
  // anything here changes the environment.
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    if (!IsRecordVariable(*entry)) pointers_.push_back(*entry);
  }
  if (record_ >= 0) {
    recordEntry_ = std::string(kNameRecordVariable) + "=" + std::to_string(record_);
    pointers_.push_back(recordEntry_.data());
  }
  pointers_.push_back(nullptr);
}

ChildEnvironment::~ChildEnvironment() {
  if (record_ >= 0) close(record_);
}

void TakeHandedDownNames(DirectoryCache& directories) {
  const int fd = HandedDownDescriptor();
  // Only a sealed memory file can answer with these seals; any other descriptor is left alone.
  if (fd < 0 || fcntl(fd, F_GET_SEALS) != kRecordSeals) return;
  struct stat status {};
  std::string record;
  if (fstat(fd, &status) == 0 && status.st_size <= kLargestRecord) {
    record.resize(static_cast<std::size_t>(status.st_size));
    if (pread(fd, record.data(), record.size(), 0) == static_cast<ssize_t>(record.size())) {
      directories.TakeShownNames(record);
    }
  }
  close(fd);
}

}  // namespace posix
