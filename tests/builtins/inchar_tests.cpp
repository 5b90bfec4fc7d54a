// POSIX only. INCHAR reads one byte from a pipe or a file, and on a terminal one key without
// echo, putting the terminal back afterwards, also when it is interrupted or ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "builtin_run.h"
#include "platform/posix/builtins/builtins.h"

namespace {

using builtins_test::RunCaptured;
using posix::InCharCommand;
using posix::ProcessEnd;

TEST(InCharCommandTest, ReadsOneByteOfStandardInput) {
  const auto run = RunCaptured([] { return InCharCommand(""); }, "Ab");
  EXPECT_EQ(run.end.kind, ProcessEnd::Kind::kExited);
  EXPECT_EQ(run.end.value, 'A');
  EXPECT_EQ(RunCaptured([] { return InCharCommand(""); }, "\xE9").end.value, 0xE9);
  EXPECT_EQ(RunCaptured([] { return InCharCommand(""); }, "").end.value, 0);
}

// A pseudo-terminal whose far side is the standard input of a forked child running INCHAR.
class TerminalChild {
 public:
  TerminalChild() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
    tcgetattr(terminal, &initial_);
    child_ = fork();
    if (child_ == 0) {
      dup2(terminal, STDIN_FILENO);
      const ProcessEnd end = InCharCommand("");
      termios after{};
      tcgetattr(STDIN_FILENO, &after);
      const bool restored = after.c_lflag == initial_.c_lflag;
      // The key in the low byte, the kind of end and whether the terminal came back above it.
      const int kind = end.kind == ProcessEnd::Kind::kSignalled ? 1 : 0;
      _exit(restored ? (kind << 6) | (end.value & 0x3F) : 0xFF);
    }
    close(terminal);
  }
  ~TerminalChild() { close(master_); }
  TerminalChild(const TerminalChild&) = delete;
  TerminalChild& operator=(const TerminalChild&) = delete;

  // Waits until the child has switched the terminal to its one-key mode.
  bool WaitForKeyMode() const {
    for (int attempt = 0; attempt < 2000; ++attempt) {
      termios now{};
      tcgetattr(master_, &now);
      if ((now.c_lflag & ICANON) == 0) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  void Type(char key) const { ASSERT_EQ(write(master_, &key, 1), 1); }
  void Signal(int signal) const { kill(child_, signal); }
  int Status() const {
    const int status = Wait();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The signal that ended the child, 0 when it exited.
  int EndingSignal() const {
    const int status = Wait();
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  bool TerminalAsFound() const {
    termios now{};
    tcgetattr(master_, &now);
    return now.c_lflag == initial_.c_lflag;
  }

 private:
  int master_ = -1;
  int Wait() const {
    int status = 0;
    waitpid(child_, &status, 0);
    return status;
  }

  pid_t child_ = -1;
  termios initial_{};
};

TEST(InCharCommandTest, OnATerminalReadsOneKeyWithoutWaitingForTheLineEnd) {
  const TerminalChild child;
  ASSERT_TRUE(child.WaitForKeyMode());
  child.Type('1');
  EXPECT_EQ(child.Status(), '1');
}

TEST(InCharCommandTest, AnInterruptedWaitRestoresTheTerminalAndEndsAsInterrupted) {
  for (const int signal : {SIGINT, SIGQUIT}) {
    const TerminalChild child;
    ASSERT_TRUE(child.WaitForKeyMode());
    child.Signal(signal);
    EXPECT_EQ(child.Status(), (1 << 6) | signal) << signal;
  }
}

// A signal that ends the tool ends it only once the terminal has its echo and line editing back.
TEST(InCharCommandTest, ASignalThatEndsTheToolRestoresTheTerminalFirst) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    const TerminalChild child;
    ASSERT_TRUE(child.WaitForKeyMode());
    child.Signal(signal);
    EXPECT_EQ(child.EndingSignal(), signal);
    EXPECT_TRUE(child.TerminalAsFound()) << signal;
  }
}

}  // namespace
