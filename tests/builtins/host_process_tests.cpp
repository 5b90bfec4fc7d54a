// POSIX only. The split of a command tail into host arguments, and starting a host program and
// waiting for its end.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <vector>

#include "platform/posix/host_process.h"

namespace {

using posix::IgnoreInterruptsWhileChildRuns;
using posix::ProcessEnd;
using posix::SpawnAndWait;
using posix::SplitTail;
using Words = std::vector<std::string>;

TEST(SplitTailTest, BlanksAndTabsSeparateAndQuotesGroup) {
  struct SplitCase {
    const char* tail;
    Words words;
  };
  const std::vector<SplitCase> cases = {
      {"", {}},
      {" \t ", {}},
      {"a b", {"a", "b"}},
      {"  a\t b  ", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\"b c\"d", {"ab cd"}},
      {"\"\"", {""}},
      {"x \"\" y", {"x", "", "y"}},
      {"\"unclosed rest", {"unclosed rest"}},
      {"a,b;c=d $x 'y z'", {"a,b;c=d", "$x", "'y", "z'"}},
  };
  for (const SplitCase& testCase : cases) {
    EXPECT_EQ(SplitTail(testCase.tail), testCase.words) << testCase.tail;
  }
}

TEST(SplitTailTest, TakeTailWordLeavesTheRestUnsplit) {
  const posix::TailWord taken = posix::TakeTailWord("  \"my prog\" \"a  b\" c");
  EXPECT_TRUE(taken.found);
  EXPECT_EQ(taken.word, "my prog");
  EXPECT_EQ(taken.rest, " \"a  b\" c");
  EXPECT_FALSE(posix::TakeTailWord(" \t").found);
}

ProcessEnd RunShell(const std::string& script) {
  return SpawnAndWait("/bin/sh", {"/bin/sh", "-c", script});
}

TEST(SpawnAndWaitTest, GivesTheExitStatusOrTheSignal) {
  EXPECT_EQ(RunShell("exit 7").kind, ProcessEnd::Kind::kExited);
  EXPECT_EQ(RunShell("exit 7").value, 7);
  EXPECT_EQ(RunShell("exit 0").value, 0);
  const ProcessEnd killed = RunShell("kill -KILL $$");
  EXPECT_EQ(killed.kind, ProcessEnd::Kind::kSignalled);
  EXPECT_EQ(killed.value, SIGKILL);
}

TEST(SpawnAndWaitTest, AProgramThatCannotStartIsReportedWithTheReason) {
  const ProcessEnd missing = SpawnAndWait("/nonexistent/program", {"program"});
  EXPECT_EQ(missing.kind, ProcessEnd::Kind::kNotStarted);
  EXPECT_EQ(missing.value, ENOENT);
}

TEST(SpawnAndWaitTest, TheChildGetsDefaultInterruptsWhileTheCallerIgnoresThem) {
  struct sigaction before {};
  sigaction(SIGINT, nullptr, &before);
  {
    const IgnoreInterruptsWhileChildRuns whileChildRuns;
    struct sigaction during {};
    sigaction(SIGINT, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    // A shell started with SIGINT ignored could not be interrupted; this one can.
    const ProcessEnd interrupted = RunShell("kill -INT $$; exit 9");
    EXPECT_EQ(interrupted.kind, ProcessEnd::Kind::kSignalled);
    EXPECT_EQ(interrupted.value, SIGINT);
    const ProcessEnd quit = RunShell("ulimit -c 0; kill -QUIT $$; exit 9");
    EXPECT_EQ(quit.kind, ProcessEnd::Kind::kSignalled);
    EXPECT_EQ(quit.value, SIGQUIT);
  }
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

// The child's signal state is set, not inherited: nothing blocked, whatever the caller blocks,
// while a signal that the caller ignores stays ignored, as for any program started under
// nohup; the caller's own mask is as it was.
TEST(SpawnAndWaitTest, TheChildStartsWithNothingBlockedAndKeepsWhatTheCallerIgnores) {
  sigset_t blocked;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR1);
  sigset_t callerMask;
  pthread_sigmask(SIG_BLOCK, &blocked, &callerMask);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction hangUp {};
  sigaction(SIGHUP, &ignore, &hangUp);
  const ProcessEnd user = RunShell("kill -USR1 $$; exit 9");
  const ProcessEnd ignored = RunShell("kill -HUP $$; exit 9");
  sigset_t after;
  pthread_sigmask(SIG_SETMASK, &callerMask, &after);
  sigaction(SIGHUP, &hangUp, nullptr);
  EXPECT_EQ(user.kind, ProcessEnd::Kind::kSignalled);
  EXPECT_EQ(user.value, SIGUSR1);
  EXPECT_EQ(ignored.kind, ProcessEnd::Kind::kExited);
  EXPECT_EQ(ignored.value, 9);
  EXPECT_EQ(sigismember(&after, SIGUSR1), 1);
}

}  // namespace
