// POSIX only. Ctrl-C, Ctrl-\ and Ctrl-Z as a shell and a terminal deliver them: a child ended
// by an interrupt ends TELLEXIT by the same signal once its line is shown, and INCHAR gives the
// terminal back for a stop and takes it again when the job goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/run_tool.h"
#include "support/temporary_folder.h"

namespace end_to_end {
namespace {

using test_support::TemporaryFolder;

const std::string kTellexit = TELLEXIT_BINARY;

// What the job-control shell of a TerminalJob saw of its job.
struct JobReport {
  char kind = 0;  // 'S' stopped by `value`, 'X' exited with `value`, 'K' ended by `value`
  int value = 0;
};

// A tool run as the foreground job of a small job-control shell on a new pseudo-terminal, as an
// interactive shell runs it: the shell leads the terminal's session, starts the tool in a
// process group of its own in the foreground, reports each stop and the end through a pipe, and
// continues a stopped job when asked.
class TerminalJob {
 public:
  TerminalJob(const std::string& program, const std::string& argument,
              const std::string& directory) {
    int reports[2];
    int control[2];
    if (pipe2(reports, O_CLOEXEC) != 0 || pipe2(control, O_CLOEXEC) != 0) return;
    std::vector<std::string> environment;
    for (const auto& [name, value] : PlainEnvironment()) environment.push_back(name + "=" + value);
    shell_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (shell_ == 0) {
      RunShell(program, argument, directory, environment, reports[1], control[0]);
    }
    close(reports[1]);
    close(control[0]);
    reports_ = reports[0];
    control_ = control[1];
  }
  ~TerminalJob() {
    if (shell_ > 0) {
      kill(shell_, SIGKILL);
      waitpid(shell_, nullptr, 0);
    }
    for (const int fd : {master_, reports_, control_}) {
      if (fd >= 0) close(fd);
    }
  }
  TerminalJob(const TerminalJob&) = delete;
  TerminalJob& operator=(const TerminalJob&) = delete;

  bool Started() const { return shell_ > 0 && master_ >= 0; }

  bool Echoes() const {
    termios mode{};
    return tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
  }

  // Waits up to five seconds for the terminal's echo to be on or off.
  bool WaitForEcho(bool on) {
    for (int waited = 0; waited < 5000; waited += 5) {
      if (Echoes() == on) return true;
      Drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

  void Type(const std::string& keys) {
    [[maybe_unused]] const ssize_t written = write(master_, keys.data(), keys.size());
  }

  // The next thing the shell saw of the job, within five seconds.
  std::optional<JobReport> NextReport() {
    for (int waited = 0; waited < 5000; waited += 5) {
      pollfd wait{reports_, POLLIN, 0};
      if (poll(&wait, 1, 5) == 1) {
        JobReport report;
        if (read(reports_, &report, sizeof report) != sizeof report) return std::nullopt;
        return report;
      }
      Drain();
    }
    return std::nullopt;
  }

  // Has the shell continue the stopped job, as `fg` does.
  void Continue() { [[maybe_unused]] const ssize_t written = write(control_, "c", 1); }

  // What the terminal has shown so far.
  const std::string& Screen() {
    Drain();
    return screen_;
  }

 private:
  [[noreturn]] static void RunShell(const std::string& program, const std::string& argument,
                                    const std::string& directory,
                                    std::vector<std::string>& environment, int reports,
                                    int control) {
    int foreground[2];
    if (pipe(foreground) != 0) _exit(1);
    const pid_t job = fork();
    if (job == 0) {
      setpgid(0, 0);
      char ready = 0;
      if (read(foreground[0], &ready, 1) != 1 || chdir(directory.c_str()) != 0) _exit(126);
      std::vector<char*> envp;
      for (std::string& entry : environment) envp.push_back(entry.data());
      envp.push_back(nullptr);
      char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument.c_str()),
                      nullptr};
      execve(program.c_str(), argv, envp.data());
      _exit(126);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    [[maybe_unused]] const ssize_t ready = write(foreground[1], "r", 1);
    for (;;) {
      int status = 0;
      if (waitpid(job, &status, WUNTRACED) < 0) _exit(1);
      JobReport report;
      if (WIFSTOPPED(status)) {
        report = {'S', WSTOPSIG(status)};
      } else if (WIFEXITED(status)) {
        report = {'X', WEXITSTATUS(status)};
      } else {
        report = {'K', WTERMSIG(status)};
      }
      [[maybe_unused]] const ssize_t sent = write(reports, &report, sizeof report);
      if (report.kind != 'S') _exit(0);
      char go = 0;
      if (read(control, &go, 1) != 1) kill(-job, SIGKILL);
      kill(-job, SIGCONT);
    }
  }

  void Drain() {
    char buffer[4096];
    pollfd wait{master_, POLLIN, 0};
    while (poll(&wait, 1, 0) == 1 && (wait.revents & POLLIN) != 0) {
      const ssize_t got = read(master_, buffer, sizeof buffer);
      if (got <= 0) break;
      screen_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  pid_t shell_ = -1;
  int master_ = -1;
  int reports_ = -1;
  int control_ = -1;
  std::string screen_;
};

TEST(TerminalJob, CtrlZDuringInCharGivesTheTerminalBackAndFgTakesItAgain) {
  TemporaryFolder folder;
  TerminalJob job(kTellexit, "INCHAR", folder.Path());
  ASSERT_TRUE(job.Started());
  ASSERT_TRUE(job.WaitForEcho(false)) << "INCHAR never turned echo off";
  job.Type("\x1a");
  const std::optional<JobReport> stopped = job.NextReport();
  ASSERT_TRUE(stopped.has_value());
  EXPECT_EQ(stopped->kind, 'S');
  EXPECT_EQ(stopped->value, SIGTSTP);
  EXPECT_TRUE(job.Echoes()) << "the job stopped with the terminal still without echo";
  job.Continue();
  EXPECT_TRUE(job.WaitForEcho(false)) << "INCHAR's mode was not set again after the stop";
  job.Type("a");
  const std::optional<JobReport> ended = job.NextReport();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->kind, 'X');
  EXPECT_EQ(ended->value, 0);
  EXPECT_NE(job.Screen().find("Exit code returned by INCHAR is 97, by golly."), std::string::npos)
      << job.Screen();
  EXPECT_TRUE(job.Echoes());
}

TEST(TerminalJob, CtrlCDuringInCharShowsTheLineThenEndsTellexitByTheSignal) {
  TemporaryFolder folder;
  TerminalJob job(kTellexit, "INCHAR", folder.Path());
  ASSERT_TRUE(job.Started());
  ASSERT_TRUE(job.WaitForEcho(false)) << "INCHAR never turned echo off";
  job.Type("\x03");
  const std::optional<JobReport> ended = job.NextReport();
  ASSERT_TRUE(ended.has_value());
  EXPECT_EQ(ended->kind, 'K');
  EXPECT_EQ(ended->value, SIGINT);
  EXPECT_NE(job.Screen().find("Exit code returned by INCHAR is 256, by golly."), std::string::npos)
      << job.Screen();
  EXPECT_TRUE(job.Echoes());
}

// A shell that runs tellexit learns from its end that the child was interrupted, and so stops a
// loop or script as it would had it run the child itself; a tellexit started with the signal
// ignored ends normally.
TEST(Interrupts, AChildEndedByAnInterruptEndsTellexitBySignalAfterItsLine) {
  TemporaryFolder folder;
  folder.Write("int.sh", "#!/bin/sh\nkill -INT $$\nexit 9\n", 0755);
  folder.Write("quit.sh", "#!/bin/sh\nkill -QUIT $$\nexit 9\n", 0755);
  folder.Write("term.sh", "#!/bin/sh\nkill -TERM $$\nexit 9\n", 0755);
  struct Case {
    std::string script;
    std::string before;  // shell commands ahead of tellexit
    int code;            // what tellexit shows
    int status;          // what the shell sees: 128 plus the signal that ended tellexit
  };
  const std::vector<Case> cases = {
      {"./int.sh", "", 256, 128 + SIGINT},
      {"./quit.sh", "ulimit -c 0; ", 512 + SIGQUIT, 128 + SIGQUIT},
      {"./term.sh", "", 512 + SIGTERM, 0},
      {"./int.sh", "trap '' INT; ", 256, 0},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(
        "/bin/sh", {"-c", c.before + "\"$0\" \"$1\"; echo \"status $?\"", kTellexit, c.script},
        folder.Path(), PlainEnvironment());
    EXPECT_EQ(run.standardOutput, "Exit code returned by " + c.script + " is " +
                                      std::to_string(c.code) + ", by golly.\n\rstatus " +
                                      std::to_string(c.status) + "\n")
        << c.before << c.script;
  }
}

}  // namespace
}  // namespace end_to_end
