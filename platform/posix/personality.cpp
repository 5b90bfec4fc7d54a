// POSIX only. Runs a tool's main routine on the POSIX personality.
#include "platform/posix/personality.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/console_output.h"
#include "platform/posix/control_characters.h"
#include "platform/posix/host_options.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/project_version.h"
#include "platform/posix/stack_room.h"
#include "platform/posix/start_up.h"

extern char** environ;

namespace posix {

namespace {

constexpr int kRefusedStatus = 2;

// How many of these tools may run one inside the other. A chain of them (COMSPEC naming a
// tool, say, which hands "/C" on to itself) would otherwise never end; real nesting is a few
// levels deep.
constexpr long kDeepestNesting = 16;
constexpr const char* kNestingVariable = "DOSNESTING";

// The name that begins the tool's lines on standard error: the last component of its path.
std::string ToolName(const char* argument0) {
  const std::string path = argument0 == nullptr ? "tool" : argument0;
  const std::size_t slash = path.rfind('/');
  return VisibleText(slash == std::string::npos ? path : path.substr(slash + 1));
}

// A closed standard output must end the tool as it ends other Unix tools, whatever the
// caller left SIGPIPE set to; the children inherit the default too.
void RestoreBrokenPipeDefault() {
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t pipeSignal;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  sigprocmask(SIG_UNBLOCK, &pipeSignal, nullptr);
}

// A standard stream that the caller closed gets a stand-in before anything is opened, so that
// no file the tool opens (the trace, a searched file) takes its number and receives what was
// meant for the stream. The stand-in is /dev/null opened the other way round, so reading or
// writing it fails as on a closed stream, for the tool and for its children.
void ReserveClosedStandardStreams() {
  for (int stream = STDIN_FILENO; stream <= STDERR_FILENO; ++stream) {
    if (fcntl(stream, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower streams are open, so the lowest free number is this one.
    [[maybe_unused]] const int standIn =
        open("/dev/null", stream == STDIN_FILENO ? O_WRONLY : O_RDONLY);
  }
}

// What --help adds to each tool's usage: how the tool sees Linux, in short.
constexpr const char* kDosViewNote =
    "\n"
    "The tool sees Linux as DOS. C: is the root of the file system, and its\n"
    "current directory is the one the tool started in; Z: holds the built-in\n"
    "commands FIND, COMMAND and INCHAR. A name that is not a DOS name shows\n"
    "through an 8.3 alias such as LONGFI~1.TXT. PATH is seen as Z:\\ followed by\n"
    "its absolute directories on C:, and COMSPEC is Z:\\COMMAND.COM unless it is\n"
    "set. A bare program name never runs from the current directory; write .\\NAME\n"
    "for that. The arguments travel as a DOS command tail of at most 126\n"
    "characters. A path longer than DOS's 63 characters is used in its 8.3 form\n"
    "when that fits; a file or program that still does not fit is named on\n"
    "standard error and the tool ends with 2, as it does when the current\n"
    "directory that a name needs has gone or cannot be read. DOSTRACE=FILE\n"
    "records the DOS calls made, in that one file for nested tools too; a trace\n"
    "that fails or stalls for a second is given up with a warning, and the work\n"
    "goes on.\n"

    "\n"
    "--help or --version alone prints this text or the version; write -- in\n"
    "front of it to pass it on as an argument. The manual pages\n" TOOL_MANUAL_PAGES
    " tell more.\n";

// Prints a text that the host arguments asked for, ending the tool as a failed write to
// its output does.
int PrintRequestedText(const std::string& text, std::string_view toolName) {
  RestoreBrokenPipeDefault();
  WriteAllOrEnd(STDOUT_FILENO, text.data(), text.size(), toolName);
  return 0;
}

// The nesting level that this tool's parent left in the environment, and the next one written
// there for this tool's children. No value when the chain is already as deep as it may go.
std::optional<long> EnterNesting() {
  const char* inherited = std::getenv(kNestingVariable);
  char* end = nullptr;
  long level = inherited == nullptr ? 0 : std::strtol(inherited, &end, 10);
  if (inherited != nullptr && (end == inherited || *end != 0 || level < 0)) level = 0;
  if (level >= kDeepestNesting) return std::nullopt;
  setenv(kNestingVariable, std::to_string(level + 1).c_str(), 1);
  return level + 1;
}

// The tool's run as RunTool was asked for it.
struct ToolCall {
  int argc;
  char** argv;
  const ToolDescription& tool;
  void (*mainRoutine)(toolkit::Services&);
};

// The line for a run that memory ran out under, written without asking for more of it.
void ReportNoMemory() {
  constexpr char kReason[] = ": not enough memory; the run stops here\n";
  char name[256];
  const std::size_t nameLength = WriteVisibleText(program_invocation_short_name, name, sizeof name);
  iovec parts[] = {{name, nameLength}, {const_cast<char*>(kReason), sizeof kReason - 1}};
  [[maybe_unused]] const ssize_t ignored = writev(STDERR_FILENO, parts, 2);
}

// A run whose memory is short from its start has none for the exception that says so either:
// throwing it ends the run here, without an active exception. Any other end keeps the usual
// report.
[[noreturn]] void EndWithoutException() {
  if (!std::current_exception()) {
    ReportNoMemory();
    _exit(kRefusedStatus);
  }
  __gnu_cxx::__verbose_terminate_handler();
  std::abort();
}

int RunCall(const ToolCall& call) {
  const int argc = call.argc;
  char** const argv = call.argv;
  const ToolDescription& tool = call.tool;
  const std::string toolName = ToolName(argc > 0 ? argv[0] : nullptr);
  const HostRequest request =
      ReadHostRequest(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (request.kind == HostRequest::Kind::kHelp) {
    return PrintRequestedText(std::string(tool.usage) + kDosViewNote, toolName);
  }
  if (request.kind == HostRequest::Kind::kVersion) {
    return PrintRequestedText(std::string(tool.name) + " " + kProjectVersion + "\n", toolName);
  }
  if (!EnterNesting()) {
    std::fprintf(stderr,
                 "%s: %ld of these tools already run one inside the other; no further one starts\n",
                 toolName.c_str(), kDeepestNesting);
    return kRefusedStatus;
  }
  const CommandTail tail = BuildCommandTail(request.arguments);
  // Nothing runs when the arguments cannot reach the tool whole: a cut or re-split command
  // line would make it act on something other than what the user named.
  if (tail.outcome == CommandTail::Outcome::kTooLong) {
    std::fprintf(stderr,
                 "%s: the command line has %zu characters; a DOS command tail holds at most %zu\n",
                 toolName.c_str(), tail.text.size(), kLongestCommandTail);
    return kRefusedStatus;
  }
  if (tail.outcome == CommandTail::Outcome::kUnpassable) {
    std::fprintf(stderr,
                 "%s: an argument holds a carriage return, or needs quotes and holds both \" "
                 "and ', which a DOS command tail cannot pass\n",
                 toolName.c_str());
    return kRefusedStatus;
  }
  RestoreBrokenPipeDefault();
  PosixServices services(tail.text, environ, std::getenv("DOSTRACE"), STDOUT_FILENO, toolName);
  call.mainRoutine(services);
  services.FlushOutput();
  services.EndIfInterrupted();
  return services.ExitStatus();
}

// Memory that runs out anywhere in the run ends it with one line and status 2, after what the
// run had printed: the services go, and flush their output, before the line is written.
int RunGuarded(void* data) {
  const ToolCall& call = *static_cast<const ToolCall*>(data);
  try {
    return RunCall(call);
  } catch (const std::bad_alloc&) {
    ReportNoMemory();
    return kRefusedStatus;
  }
}

}  // namespace

int RunTool(int argc, char** argv, const ToolDescription& tool,
            void (*mainRoutine)(toolkit::Services&)) {
  ReserveClosedStandardStreams();
  std::set_terminate(EndWithoutException);
  ToolCall call{argc, argv, tool, mainRoutine};
  return RunWithStackRoom(RunGuarded, &call);
}

}  // namespace posix
