// POSIX only. Starting a host program and waiting for it; used by load and execute and by the
// built-in command interpreter.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

// How a host program (or a built-in command) ended.
struct ProcessEnd {
  enum class Kind { kExited, kSignalled, kNotStarted };
  Kind kind = Kind::kExited;
  int value = 0;  // the exit status, the signal number, or errno when it was not started
};

// The first argument of a command tail text and the text behind it, unsplit.
struct TailWord {
  bool found = false;     // false when the text holds only blanks and tabs
  std::string word;       // the argument, its double quotes dropped
  std::string_view rest;  // the text behind the argument
};

// Takes the first argument of a command tail text, split as SplitTail splits.
TailWord TakeTailWord(std::string_view tailText);

// Splits a command tail text into arguments: blanks and tabs separate, double quotes group and
// are dropped. Nothing is interpreted beyond that.
std::vector<std::string> SplitTail(std::string_view tailText);

// Starts `hostPath` with `arguments` (argv[0] included), the host environment and the standard
// streams inherited, SIGINT and SIGQUIT at their defaults in the child, and waits for it. The
// caller ignores SIGINT and SIGQUIT meanwhile (see IgnoreInterruptsWhileChildRuns).
// `started`, when given, is called once the child is running, before the wait; `environment`,
// when given, replaces the host environment.
ProcessEnd SpawnAndWait(const std::string& hostPath, const std::vector<std::string>& arguments,
                        const std::function<void()>& started = {},
                        char* const* environment = nullptr);

// Ends this process by `signal` as the signal itself would have: its default action back,
// unblocked, raised. Returns only when the caller made this process ignore that signal.
void EndBySignal(int signal);

// While alive, SIGINT and SIGQUIT are ignored by this process, so that Ctrl-C ends the child
// and the tool goes on; the earlier dispositions come back when it ends.
class IgnoreInterruptsWhileChildRuns {
 public:
  IgnoreInterruptsWhileChildRuns();
  ~IgnoreInterruptsWhileChildRuns();
  IgnoreInterruptsWhileChildRuns(const IgnoreInterruptsWhileChildRuns&) = delete;
  IgnoreInterruptsWhileChildRuns& operator=(const IgnoreInterruptsWhileChildRuns&) = delete;

 private:
  struct Saved;
  Saved* saved_;
};

}  // namespace posix
