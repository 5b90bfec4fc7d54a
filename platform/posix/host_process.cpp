// POSIX only. Starting a host program and waiting for it, and the command tail
// split that hands it its arguments.
#include "platform/posix/host_process.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "toolkit/tail_words.h"

extern char** environ;

namespace posix {

namespace {

// Starts the program in a child that shares this process's memory until it executes the
// program, as posix_spawn does, but sets only the signal state that the child needs: SIGINT and
// SIGQUIT, which this process ignores while it waits, back at their defaults, and nothing
// blocked. (The library's posix_spawn asks after and resets every signal, some 125 calls per
// start.) Every signal stays blocked from before the child is made until it has its defaults,
// so no handler of this process runs in it; this process installs no handler of its own while
// it starts a child, and execution gives every other handled signal its default. Gives the
// child, or -1 with `failure` set.
pid_t StartChild(const char* path, char* const* argv, char* const* environment, int& failure) {
  sigset_t everything;
  sigfillset(&everything);
  sigset_t callerMask;
  pthread_sigmask(SIG_SETMASK, &everything, &callerMask);
  // Written by the child before it ends, when the program could not be executed; the parent
  // reads it only after the child has executed or ended.
  volatile int executeFailure = 0;
  const pid_t child = vfork();
  if (child == 0) {
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGINT, &byDefault, nullptr);
    sigaction(SIGQUIT, &byDefault, nullptr);
    sigset_t nothing;
    sigemptyset(&nothing);
    sigprocmask(SIG_SETMASK, &nothing, nullptr);
    execve(path, argv, environment);
    executeFailure = errno;
    _exit(127);
  }
  failure = child < 0 ? errno : executeFailure;
  pthread_sigmask(SIG_SETMASK, &callerMask, nullptr);
  if (child > 0 && failure != 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return -1;
  }
  return child;
}

}  // namespace

TailWord TakeTailWord(std::string_view tailText) {
  TailWord taken;
  taken.rest = tailText;
  taken.found = tail_words::TakeWord(taken.rest,
                                     [&taken](char character) { taken.word.push_back(character); });
  return taken;
}

std::vector<std::string> SplitTail(std::string_view tailText) {
  std::vector<std::string> arguments;
  for (TailWord taken = TakeTailWord(tailText); taken.found; taken = TakeTailWord(taken.rest)) {
    arguments.push_back(std::move(taken.word));
  }
  return arguments;
}

ProcessEnd SpawnAndWait(const std::string& hostPath, const std::vector<std::string>& arguments,
                        const std::function<void()>& started, char* const* environment) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  int failure = 0;
  const pid_t child = StartChild(hostPath.c_str(), argv.data(),
                                 environment != nullptr ? environment : environ, failure);
  if (child < 0) {
    return {ProcessEnd::Kind::kNotStarted, failure};
  }
  if (started) {
    started();
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      return {ProcessEnd::Kind::kNotStarted, errno};
    }
  }
  if (WIFSIGNALED(status)) {
    return {ProcessEnd::Kind::kSignalled, WTERMSIG(status)};
  }
  return {ProcessEnd::Kind::kExited, WEXITSTATUS(status)};
}

void EndBySignal(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
    return;
  }
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

struct IgnoreInterruptsWhileChildRuns::Saved {
  struct sigaction interrupt {};
  struct sigaction quit {};
};

IgnoreInterruptsWhileChildRuns::IgnoreInterruptsWhileChildRuns() : saved_(new Saved) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &saved_->interrupt);
  sigaction(SIGQUIT, &ignore, &saved_->quit);
}

IgnoreInterruptsWhileChildRuns::~IgnoreInterruptsWhileChildRuns() {
  sigaction(SIGINT, &saved_->interrupt, nullptr);
  sigaction(SIGQUIT, &saved_->quit, nullptr);
  delete saved_;
}

}  // namespace posix
