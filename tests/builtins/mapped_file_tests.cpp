// POSIX only. Reading a file through a mapping while the file shrinks under it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "find/posix/mapped_file.h"
#include "support/temporary_folder.h"

namespace posix {
namespace {

using test_support::TemporaryFolder;

TEST(MappedWindow, AFileThatShrinksUnderItsMappingReadsAsEndingThere) {
  TemporaryFolder folder;
  const std::size_t page = PageSize();
  const std::string contents(8 * page, 'x');
  const std::string path = folder.Write("shrinking.txt", contents);
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const MappedWindow window(fd, 0, contents.size());
  ASSERT_NE(window.Data(), nullptr);
  // Another writer cuts the file to two pages and a half after it was mapped.
  const std::size_t kept = 2 * page + page / 2;
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kept)), 0);
  std::string seen;
  {
    const ShrinkingFileGuard guard;
    seen.assign(window.Data(), contents.size());
  }
  close(fd);
  EXPECT_EQ(seen.substr(0, kept), contents.substr(0, kept));
  EXPECT_EQ(seen.substr(kept, 3 * page - kept), std::string(3 * page - kept, '\0'));
  EXPECT_EQ(seen.substr(3 * page), std::string(5 * page, '\n'));
}

TEST(MappedWindow, OnceTheGuardHasGoneSuchAPageEndsTheProgramAsBefore) {
  TemporaryFolder folder;
  const std::string path = folder.Write("cut.txt", std::string(4 * PageSize(), 'y'));
  EXPECT_EXIT(
      {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const MappedWindow window(fd, 0, 4 * PageSize());
        { const ShrinkingFileGuard guard; }
        if (truncate(path.c_str(), 0) != 0) _exit(3);
        volatile char touched = window.Data()[PageSize()];
        (void)touched;
        _exit(0);
      },
      // The earlier handling: the default SIGBUS, or a sanitizer's report and abort.
      [](int status) { return !WIFEXITED(status) || WEXITSTATUS(status) != 0; }, "");
}

}  // namespace
}  // namespace posix
