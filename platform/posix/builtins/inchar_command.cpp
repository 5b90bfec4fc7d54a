// POSIX only. INCHAR, the key reader of the system drive: waits for one key and ends with its
// code, the example command of TELLEXIT's usage. On a terminal it reads the key without echo or
// line editing and puts the terminal back as it found it on every way out: Ctrl-C or Ctrl-\ end
// the wait as an interrupted command, and SIGTERM or SIGHUP end the tool by that signal once the
// terminal is back. From a pipe or a file it reads one byte; the end of the input gives 0.
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string_view>

#include "platform/posix/builtins/builtins.h"

namespace posix {

namespace {

ProcessEnd KeyEnd(unsigned char key) {
  return {ProcessEnd::Kind::kExited, key};
}

ProcessEnd ReadOneByte(int fd) {
  unsigned char key = 0;
  ssize_t got = 0;
  do {
    got = read(fd, &key, 1);
  } while (got < 0 && errno == EINTR);
  return KeyEnd(got == 1 ? key : 0);
}

// The signals that end the wait for the key: the two interrupts, and SIGTERM and SIGHUP unless
// the caller made this process ignore them.
sigset_t WaitEndingSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGQUIT);
  for (const int ending : {SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(ending, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      sigaddset(&signals, ending);
    }
  }
  return signals;
}

bool IsInterrupt(int signal) {
  return signal == SIGINT || signal == SIGQUIT;
}

// Ends the process by `signal`, as it would have ended had the signal not been held back.
[[noreturn]] void EndBySignal(int signal) {
  std::signal(signal, SIG_DFL);
  raise(signal);
  _exit(128 + signal);
}

// While alive, the signals that end the wait are blocked and arrive through a descriptor
// instead, so the wait for the key can see them without a handler; the earlier mask comes
// back at the end. Signals taken through the descriptor are not delivered again.
class InterruptsAsDescriptor {
 public:
  InterruptsAsDescriptor() {
    const sigset_t interrupts = WaitEndingSignals();
    masked_ = pthread_sigmask(SIG_BLOCK, &interrupts, &savedMask_) == 0;
    if (masked_) {
      fd_ = signalfd(-1, &interrupts, SFD_NONBLOCK | SFD_CLOEXEC);
    }
  }
  ~InterruptsAsDescriptor() {
    if (fd_ >= 0) {
      close(fd_);
    }
    if (masked_) {
      pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    }
  }
  InterruptsAsDescriptor(const InterruptsAsDescriptor&) = delete;
  InterruptsAsDescriptor& operator=(const InterruptsAsDescriptor&) = delete;

  int fd() const { return fd_; }

  // The first signal that arrived, unless one that ends the tool came too, which outranks an
  // interrupt; the others that are pending are taken as well, so that none of them ends the
  // tool after the mask comes back.
  int TakeSignals() const {
    int chosen = 0;
    signalfd_siginfo information{};
    while (read(fd_, &information, sizeof information) == sizeof information) {
      const int taken = static_cast<int>(information.ssi_signo);
      if (chosen == 0 || (IsInterrupt(chosen) && !IsInterrupt(taken))) chosen = taken;
    }
    return chosen;
  }

 private:
  sigset_t savedMask_{};
  bool masked_ = false;
  int fd_ = -1;
};

// Puts the terminal back as it was on every way out.
class RawKeyboard {
 public:
  RawKeyboard(int fd, const termios& saved) : fd_(fd), saved_(saved) {
    termios raw = saved;
    // Ctrl-C and Ctrl-\ keep their meaning, so that the wait can be interrupted.
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd_, TCSANOW, &raw);
  }
  ~RawKeyboard() { tcsetattr(fd_, TCSANOW, &saved_); }
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

 private:
  int fd_;
  termios saved_;
};

ProcessEnd ReadOneKey(int fd, const termios& saved) {
  const InterruptsAsDescriptor interrupts;
  const RawKeyboard keyboard(fd, saved);
  if (interrupts.fd() < 0) {
    return ReadOneByte(fd);
  }
  pollfd waits[2] = {{fd, POLLIN, 0}, {interrupts.fd(), POLLIN, 0}};
  for (;;) {
    if (poll(waits, 2, -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      return KeyEnd(0);
    }
    if (waits[1].revents != 0) {
      if (const int interruption = interrupts.TakeSignals(); interruption != 0) {
        return {ProcessEnd::Kind::kSignalled, interruption};
      }
    }
    if (waits[0].revents != 0) {
      return ReadOneByte(fd);
    }
  }
}

}  // namespace

ProcessEnd InCharCommand(std::string_view /*tailText*/) {
  termios saved{};
  if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &saved) != 0) {
    return ReadOneByte(STDIN_FILENO);
  }
  const ProcessEnd end = ReadOneKey(STDIN_FILENO, saved);
  // The terminal and the signal mask are back by now.
  if (end.kind == ProcessEnd::Kind::kSignalled && !IsInterrupt(end.value)) EndBySignal(end.value);
  return end;
}

}  // namespace posix
