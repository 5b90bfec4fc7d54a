// POSIX only. INCHAR, the key reader of the system drive: waits for one key and ends with its
// code, the example command of TELLEXIT's usage. On a terminal it reads the key without echo or
// line editing and puts the terminal back as it found it on every way out: Ctrl-C or Ctrl-\ end
// the wait as an interrupted command, SIGTERM or SIGHUP end the tool by that signal once the
// terminal is back, and Ctrl-Z stops it with the terminal given back, as a full-screen program
// does, and sets INCHAR's mode again once it goes on. From a pipe or a file it reads one byte;
// the end of the input gives 0.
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

// The signals that the wait for the key takes: the two interrupts, and SIGTERM and SIGHUP
// unless the caller made this process ignore them, which end it; SIGTSTP unless ignored, which
// stops it with the terminal given back; SIGCONT, after which the key is read as before.
sigset_t WaitSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGQUIT);
  sigaddset(&signals, SIGCONT);
  for (const int ending : {SIGTERM, SIGHUP, SIGTSTP}) {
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

// Stops this process as SIGTSTP's default action would have: the signal, held back while the
// key is awaited, is raised again and let through for a moment. Returns once the process goes
// on.
void StopAsAsked() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  raise(SIGTSTP);
  pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
}

struct TakenSignals {
  int ending = 0;        // the signal that ends the wait, if one came
  bool stop = false;     // SIGTSTP came
  bool resumed = false;  // SIGCONT came
};

// While alive, the signals that end the wait are blocked and arrive through a descriptor
// instead, so the wait for the key can see them without a handler; the earlier mask comes
// back at the end. Signals taken through the descriptor are not delivered again.
class InterruptsAsDescriptor {
 public:
  InterruptsAsDescriptor() {
    const sigset_t interrupts = WaitSignals();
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

  // What the pending signals ask for: the first that ends the wait, unless one that ends the
  // tool came too, which outranks an interrupt; a stop; a continue. All of them are taken, so
  // that none of them acts again after the mask comes back.
  TakenSignals TakeSignals() const {
    TakenSignals taken;
    signalfd_siginfo information{};
    while (read(fd_, &information, sizeof information) == sizeof information) {
      const int signal = static_cast<int>(information.ssi_signo);
      if (signal == SIGTSTP) {
        taken.stop = true;
      } else if (signal == SIGCONT) {
        taken.resumed = true;
      } else if (taken.ending == 0 || (IsInterrupt(taken.ending) && !IsInterrupt(signal))) {
        taken.ending = signal;
      }
    }
    return taken;
  }

 private:
  sigset_t savedMask_{};
  bool masked_ = false;
  int fd_ = -1;
};

// Reads keys without echo or line editing while alive, and puts the terminal back as it was on
// every way out; in between it gives the terminal back for a stop and takes it again after.
class RawKeyboard {
 public:
  RawKeyboard(int fd, const termios& saved) : fd_(fd), saved_(saved), raw_(saved) {
    // Ctrl-C, Ctrl-\ and Ctrl-Z keep their meaning, so that the wait can be interrupted or
    // stopped.
    raw_.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw_.c_cc[VMIN] = 1;
    raw_.c_cc[VTIME] = 0;
    TakeAgain();
  }
  ~RawKeyboard() { GiveBack(); }
  RawKeyboard(const RawKeyboard&) = delete;
  RawKeyboard& operator=(const RawKeyboard&) = delete;

  void GiveBack() const { tcsetattr(fd_, TCSANOW, &saved_); }
  void TakeAgain() const { tcsetattr(fd_, TCSANOW, &raw_); }

 private:
  int fd_;
  termios saved_;
  termios raw_;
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
      const TakenSignals taken = interrupts.TakeSignals();
      if (taken.ending != 0) {
        return {ProcessEnd::Kind::kSignalled, taken.ending};
      }
      // A stop leaves the terminal as the shell expects it; the shell may change it while the
      // job is stopped, so INCHAR's mode is set again once it goes on.
      if (taken.stop) {
        keyboard.GiveBack();
        StopAsAsked();
      }
      if (taken.stop || taken.resumed) {
        keyboard.TakeAgain();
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
