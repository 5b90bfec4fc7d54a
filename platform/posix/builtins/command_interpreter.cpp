// POSIX only. COMMAND, the command interpreter of the system drive: COMMAND /C name arguments
// runs one program and ends with its return code. It interprets nothing itself and hands no
// text to a shell: a batch file is given to /bin/sh as a script file, its arguments as words.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_search/bytes.h"
#include "platform/posix/builtins/builtins.h"
#include "platform/posix/console_output.h"
#include "platform/posix/control_characters.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/name_record.h"
#include "platform/posix/short_names.h"

namespace posix {

namespace {

constexpr int kNotFound = 127;
constexpr int kCannotRun = 126;
constexpr int kUsageError = 1;
constexpr const char* kScriptShell = "/bin/sh";

bool IsBlank(char character) {
  return character == ' ' || character == '\t';
}

// A control that the typed name holds is shown as \xNN, never handed to the terminal.
void WriteErrorLine(std::string_view text) {
  std::string line = VisibleText(text);
  line.push_back('\n');
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
}

ProcessEnd Exited(int code) {
  return {ProcessEnd::Kind::kExited, code};
}

ProcessEnd ReportNotFound(std::string_view name) {
  WriteErrorLine("COMMAND: " + std::string(name) + ": not found");
  return Exited(kNotFound);
}

// A name that leads nowhere is not found, unless a fault of the host kept it from resolving:
// then that is said, and the program's run ends as one whose work was not done, since the
// program may well be there.
ProcessEnd ReportUnresolved(BuiltinContext& context, std::string_view name) {
  const std::optional<std::string> fault = UnresolvedFault(context.directories, name);
  if (!fault) {
    return ReportNotFound(name);
  }
  WriteErrorLine("COMMAND: " + std::string(name) + ": " + *fault);
  context.workNotDone = true;
  return Exited(kNotFound);
}

ProcessEnd ReportCannotRun(std::string_view name, int error) {
  WriteErrorLine("COMMAND: " + std::string(name) + ": cannot be run: " + std::strerror(error));
  return Exited(kCannotRun);
}

// The host lacked the memory or the processes to start the program: it may well run another
// time, so it is no "cannot be run" of the program's own, and the program's run ends as one
// whose work was not done.
bool IsShortageOfTheHost(int error) {
  return error == ENOMEM || error == EAGAIN;
}

ProcessEnd ReportNotStarted(BuiltinContext& context, std::string_view name, int error) {
  WriteErrorLine("COMMAND: " + std::string(name) +
                 ": could not be started: " + std::strerror(error));
  context.workNotDone = true;
  return Exited(kNotFound);
}

// The text behind "/C" (or "/c") and a blank; no value for any other tail.
std::optional<std::string_view> CommandLineOf(std::string_view tailText) {
  std::string_view tail = tailText.substr(0, tailText.find('\r'));
  while (!tail.empty() && IsBlank(tail.front())) {
    tail.remove_prefix(1);
  }
  if (tail.size() < 2 || tail[0] != '/' || (tail[1] != 'C' && tail[1] != 'c')) {
    return std::nullopt;
  }
  // "/CALL" is no "/C" followed by ALL.
  if (tail.size() > 2 && !IsBlank(tail[2])) {
    return std::nullopt;
  }
  return tail.substr(2);
}

// A name that holds a drive or a directory names a file; a bare one is looked for along PATH.
bool NamesAPlace(std::string_view name) {
  return name.find_first_of(":\\/") != std::string_view::npos;
}

// The last component of a name, behind its drive and directories.
std::string_view LastComponent(std::string_view name) {
  const std::size_t lastSeparator = name.find_last_of(":\\/");
  return lastSeparator == std::string_view::npos ? name : name.substr(lastSeparator + 1);
}

// The extension of the name's last component.
bool IsBatchName(std::string_view name) {
  return HasBatchExtension(LastComponent(name));
}

// The spellings under which a program name is looked for: the name as it is, which is how a
// host program is named, then, when its last component has no extension, with each extension
// that DOS's interpreter tries for such a name, in its order.
std::vector<std::string> ProgramSpellings(const std::string& name) {
  std::vector<std::string> spellings{name};
  if (LastComponent(name).find('.') == std::string_view::npos) {
    for (const char* extension : {".COM", ".EXE", ".BAT"}) spellings.push_back(name + extension);
  }
  return spellings;
}

// Gives errno's value when the file is not a regular file that could be run, else 0.
int CheckRunnableFile(const std::string& hostPath) {
  struct stat status {};
  if (stat(hostPath.c_str(), &status) != 0) {
    return errno;
  }
  if (S_ISDIR(status.st_mode)) {
    return EISDIR;
  }
  return S_ISREG(status.st_mode) ? 0 : EACCES;
}

// The program is handed the 8.3 names shown so far, for any program of ours that it starts.
ProcessEnd RunHostFile(BuiltinContext& context, std::string_view name, const std::string& hostPath,
                       std::string_view argumentText) {
  if (const int error = CheckRunnableFile(hostPath); error != 0) {
    return error == ENOENT ? ReportNotFound(name) : ReportCannotRun(name, error);
  }
  std::vector<std::string> arguments;
  if (IsBatchName(name)) {
    arguments.emplace_back(kScriptShell);
  }
  arguments.push_back(hostPath);
  for (std::string& argument : SplitTail(argumentText)) {
    arguments.push_back(std::move(argument));
  }
  const ChildEnvironment environment(context.directories);
  const IgnoreInterruptsWhileChildRuns whileChildRuns;
  const ProcessEnd end = SpawnAndWait(arguments.front(), arguments, {}, environment.Entries());
  if (end.kind != ProcessEnd::Kind::kNotStarted) {
    return end;
  }
  if (IsShortageOfTheHost(end.value)) {
    return ReportNotStarted(context, name, end.value);
  }
  // A script whose interpreter is missing fails to start with ENOENT, as a missing program.
  return end.value == ENOENT ? ReportNotFound(name) : ReportCannotRun(name, end.value);
}

}  // namespace

ProcessEnd CommandInterpreter(BuiltinContext& context, std::string_view tailText) {
  // What the program printed so far comes before COMMAND's messages and its program's output.
  context.output.Flush();
  DirectoryCache& directories = context.directories;
  const std::optional<std::string_view> commandLine = CommandLineOf(tailText);
  const TailWord program = commandLine ? TakeTailWord(*commandLine) : TailWord{};
  if (!program.found || program.word.empty()) {
    WriteErrorLine("COMMAND: usage: COMMAND /C name [arguments]");
    return Exited(kUsageError);
  }
  const std::string& typed = program.word;
  const std::vector<std::string> spellings = ProgramSpellings(typed);
  if (!NamesAPlace(typed)) {
    for (const std::string& name : spellings) {
      if (const std::optional<std::string> found = FindOnHostPath(directories, name)) {
        return RunHostFile(context, name, *found, program.rest);
      }
    }
    return ReportNotFound(typed);
  }
  std::optional<ResolvedPath> resolved;
  std::string name;
  for (const std::string& spelling : spellings) {
    resolved = ResolveDosPath(directories, spelling);
    if (resolved) {
      name = spelling;
      break;
    }
  }
  if (!resolved) {
    return ReportUnresolved(context, typed);
  }
  if (resolved->drive == ResolvedPath::Drive::kSystem) {
    if (resolved->builtinName.empty()) {
      return ReportCannotRun(name, EISDIR);
    }
    const std::optional<ProcessEnd> end =
        RunBuiltinCommand(context, resolved->builtinName, program.rest);
    return end ? *end : ReportNotFound(name);
  }
  return RunHostFile(context, name, resolved->hostPath, program.rest);
}

std::optional<ProcessEnd> RunBuiltinCommand(BuiltinContext& context, std::string_view builtinName,
                                            std::string_view tailText) {
  // Compared as the name comes, without a folded copy: WORDHUNT runs FIND at every file.
  const auto named = [builtinName](std::string_view builtin) {
    return std::equal(builtinName.begin(), builtinName.end(), builtin.begin(), builtin.end(),
                      [](char given, char capital) { return dos::Capital(given) == capital; });
  };
  if (named("FIND.COM")) {
    return FindCommand(context, tailText);
  }
  if (named("COMMAND.COM")) {
    return CommandInterpreter(context, tailText);
  }
  if (named("INCHAR.COM")) {
    // Whatever asks for the key is on the screen before the wait.
    context.output.Flush();
    return InCharCommand(tailText);
  }
  return std::nullopt;
}

}  // namespace posix
