// POSIX only. Starting a host program with posix_spawn and waiting for it, and the command tail
// split that hands it its arguments.
#include "platform/posix/host_process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <utility>

#include "platform/shared/tail_words.h"

extern char** environ;

namespace posix {

namespace {

// Frees the spawn attributes on every way out of SpawnAndWait.
class SpawnAttributes {
 public:
  SpawnAttributes() { ready_ = posix_spawnattr_init(&attributes_) == 0; }
  ~SpawnAttributes() {
    if (ready_) {
      posix_spawnattr_destroy(&attributes_);
    }
  }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;

  // SIGINT and SIGQUIT back at their defaults and nothing blocked, whatever this process ignores
  // or blocks while it waits. Gives errno's value on failure, 0 on success.
  int PrepareChildSignals() {
    if (!ready_) {
      return ENOMEM;
    }
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    sigset_t emptyMask;
    sigemptyset(&emptyMask);
    if (int failure = posix_spawnattr_setsigdefault(&attributes_, &defaults); failure != 0) {
      return failure;
    }
    if (int failure = posix_spawnattr_setsigmask(&attributes_, &emptyMask); failure != 0) {
      return failure;
    }
    return posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }

  const posix_spawnattr_t* get() const { return &attributes_; }

 private:
  posix_spawnattr_t attributes_{};
  bool ready_ = false;
};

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
  SpawnAttributes attributes;
  if (int failure = attributes.PrepareChildSignals(); failure != 0) {
    return {ProcessEnd::Kind::kNotStarted, failure};
  }
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);

  pid_t child = 0;
  if (int failure = posix_spawn(&child, hostPath.c_str(), nullptr, attributes.get(), argv.data(),
                                environment != nullptr ? environment : environ);
      failure != 0) {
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
