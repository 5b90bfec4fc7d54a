// POSIX only. Opening the trace for appending: links are followed only where the kernel's
// protected-symlinks rule would follow them, and a pipe without a reader is refused at once.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/append_open.h"
#include "posix/host_folder.h"

namespace posix {
namespace {

using posix_tests::HostFolder;

// An owner that is neither this user nor the owner of the test's folders.
constexpr unsigned kOtherUser = 12345;

TEST(LinkMayBeFollowed, RefusesOnlyAStrangersLinkInASharedStickyDirectory) {
  struct Case {
    unsigned directoryMode, directoryOwner, linkOwner, user;
    bool followed;
  };
  const std::vector<Case> cases = {
      {01777, 0, 500, 1000, false},                                // the planted link of /tmp
      {01777, 0, 1000, 1000, true},                                // the user's own link
      {01777, 0, 0, 1000, true},                                   // the directory owner's link
      {01777, 500, 500, 1000, true}, {00777, 0, 500, 1000, true},  // not sticky
      {01775, 0, 500, 1000, true},  // sticky, but not writable by everybody
      {01777, 0, 500, 0, false},    // the superuser is held to it too
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LinkMayBeFollowed(c.directoryMode, c.directoryOwner, c.linkOwner, c.user), c.followed)
        << std::oct << c.directoryMode << std::dec << " " << c.directoryOwner << " " << c.linkOwner
        << " " << c.user;
  }
}

TEST(OpenForAppending, GivesWhyAPathCannotTakeLines) {
  HostFolder folder;
  folder.Fifo("unread");
  folder.Link("loop", "loop");
  folder.MakeDirectory("directory");
  struct Case {
    std::string path;
    AppendOpen::Outcome outcome;
    int error;
  };
  const std::vector<Case> cases = {
      {folder.HostPath("unread"), AppendOpen::Outcome::kUnreadPipe, ENXIO},
      {folder.HostPath("loop"), AppendOpen::Outcome::kFailed, ELOOP},
      {folder.HostPath("missing/trace"), AppendOpen::Outcome::kFailed, ENOENT},
      {folder.HostPath("directory"), AppendOpen::Outcome::kFailed, EISDIR},
      {folder.HostPath("directory/"), AppendOpen::Outcome::kFailed, EISDIR},
  };
  for (const Case& c : cases) {
    const AppendOpen attempt = OpenForAppending(c.path);
    EXPECT_EQ(attempt.outcome, c.outcome) << c.path;
    EXPECT_EQ(attempt.error, c.error) << c.path;
    EXPECT_EQ(attempt.descriptor, -1) << c.path;
  }
}

// Every link on the way counts, the ones reached through other links included.
class SharedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    shared = folder.MakeDirectory("shared");
    chmod(shared.c_str(), 01777);
    victim = folder.Write("home/victim.txt", "mine\n");
    folder.MakeDirectory("home/logs");
    // Planting needs the right to give a file away.
    if (!Plant(victim, "probe")) GTEST_SKIP() << "cannot give a link to another user";
  }
  // A link planted by another user.
  bool Plant(const std::string& target, const std::string& relative) const {
    folder.Link(target, relative);
    return lchown(folder.HostPath(relative).c_str(), kOtherUser, kOtherUser) == 0;
  }
  // Writes a line through the path and tells whether it was opened.
  bool Appends(const std::string& relative) const {
    const AppendOpen attempt = OpenForAppending(folder.HostPath(relative));
    if (attempt.outcome != AppendOpen::Outcome::kOpened) {
      EXPECT_EQ(attempt.outcome, AppendOpen::Outcome::kPlantedLink) << relative;
      return false;
    }
    EXPECT_EQ(write(attempt.descriptor, "line\n", 5), 5);
    close(attempt.descriptor);
    return true;
  }

  HostFolder folder;
  std::string shared;
  std::string victim;
};

TEST_F(SharedDirectory, AStrangersLinkIsNeverFollowedWhereverItStands) {
  Plant(victim, "shared/trace.txt");
  Plant(folder.HostPath("home/logs"), "shared/logs");
  folder.Link("../shared/trace.txt", "home/chain");
  folder.Link(folder.HostPath("shared/logs"), "home/logs-chain");
  for (const char* path : {"shared/trace.txt", "shared/logs/new.txt", "home/chain",
                           "home/logs-chain/new.txt", "shared/../shared/trace.txt"}) {
    EXPECT_FALSE(Appends(path)) << path;
  }
  EXPECT_EQ(folder.Read("home/victim.txt"), "mine\n");
  EXPECT_FALSE(std::filesystem::exists(folder.HostPath("home/logs/new.txt")));
}

TEST_F(SharedDirectory, OwnLinksAndLinksOutsideSharedDirectoriesAreFollowed) {
  folder.Link(victim, "shared/own-link");
  Plant(victim, "home/strangers-link");
  folder.Link("logs", "home/logs-link");
  for (const char* path : {"shared/own-link", "home/strangers-link", "home/logs-link/new.txt"}) {
    EXPECT_TRUE(Appends(path)) << path;
  }
  EXPECT_EQ(folder.Read("home/victim.txt"), "mine\nline\nline\n");
  EXPECT_EQ(folder.Read("home/logs/new.txt"), "line\n");
}

}  // namespace
}  // namespace posix
