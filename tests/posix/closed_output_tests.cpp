// POSIX only. A built tool whose standard output has no reader ends at once, as Unix tools do.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>

namespace {

// Runs the tool with no arguments, so that it prints its usage into a pipe whose reading end
// is closed, with SIGPIPE ignored as a careless parent may leave it; gives the wait status.
int RunWithClosedOutput(const std::string& tool) {
  struct sigaction ignore {};
  struct sigaction old {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  int ends[2];
  if (pipe(ends) != 0) return -1;
  close(ends[0]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  char* argv[] = {const_cast<char*>(tool.c_str()), nullptr};
  char* envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
  pid_t child = 0;
  const int spawned = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  close(ends[1]);
  sigaction(SIGPIPE, &old, nullptr);
  if (spawned != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return status;
}

TEST(ClosedOutput, EndsTheToolBySigpipeEvenWhenItsParentIgnoredIt) {
  for (const std::string tool : {WORDHUNT_BINARY, TELLEXIT_BINARY}) {
    const int status = RunWithClosedOutput(tool);
    ASSERT_TRUE(WIFSIGNALED(status)) << tool;
    EXPECT_EQ(WTERMSIG(status), SIGPIPE) << tool;
  }
}

}  // namespace
