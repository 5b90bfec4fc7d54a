// POSIX only. The DOS and BIOS services of one tool run on the host.
#include "platform/posix/posix_services.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "platform/posix/builtins/builtins.h"
#include "platform/posix/control_characters.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/name_record.h"
#include "platform/posix/short_path.h"
#include "platform/posix/start_up.h"
#include "platform/trace/service_trace.h"
#include "toolkit/limit_reason.h"

namespace posix {

namespace {

constexpr Byte kTextVideoMode = 3;  // 80 by 25 colour text, the mode the console reports
constexpr std::size_t kTailTextOffset = toolkit::kCommandTailOffset + 1;
constexpr Byte kDriveC = 2;
constexpr Byte kDriveZ = 25;
// Threads that may read a search's files ahead, fewer on a machine of fewer cores.
constexpr unsigned kReadAheadWorkers = 64;
// The interrupt 20h instruction with which every PSP begins.
constexpr Byte kInt20[] = {0xCD, 0x20};

std::string_view TextOf(const Byte* text) {
  return std::string_view(reinterpret_cast<const char*>(text));
}

// The text of a command tail: behind its length byte, up to its carriage return, never more
// than DOS's 126 characters.
std::string_view TailTextOf(const Byte* tail) {
  std::size_t length = tail[0];
  if (length > kLongestCommandTail) length = kLongestCommandTail;
  const auto* text = reinterpret_cast<const char*>(tail + 1);
  const void* end = std::memchr(text, '\r', length);
  return {text,
          end == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(end) - text)};
}

// A name without drive and directory, which DOS would look for in the current directory.
bool IsBareName(std::string_view path) {
  return std::none_of(path.begin(), path.end(), [](char character) {
    return character == ':' || character == '\\' || character == '/';
  });
}

bool IsExecutableFile(const std::string& hostPath) {
  struct stat status {};
  return stat(hostPath.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
         access(hostPath.c_str(), X_OK) == 0;
}

// The child is handed the 8.3 names shown so far, for any program of ours that it starts.
ProcessEnd RunHostProgram(const DirectoryCache& directories, const std::string& hostPath,
                          std::string_view tailText, const std::function<void()>& started) {
  std::vector<std::string> arguments{hostPath};
  for (std::string& argument : SplitTail(tailText)) arguments.push_back(std::move(argument));
  const ChildEnvironment environment(directories);
  IgnoreInterruptsWhileChildRuns ignoring;
  return SpawnAndWait(hostPath, arguments, started, environment.Entries());
}

// The value of COMSPEC in an environment block, as the launcher looks it up.
std::string_view ShellValue(std::string_view block) {
  constexpr std::string_view kShellEntry = "COMSPEC=";
  while (!block.empty() && block.front() != '\0') {
    const std::string_view entry = block.substr(0, block.find('\0'));
    if (entry.substr(0, kShellEntry.size()) == kShellEntry) return entry.substr(kShellEntry.size());
    block.remove_prefix(std::min(block.size(), entry.size() + 1));
  }
  return {};
}

// A control that a name in the line holds is shown as \xNN, never handed to the terminal.
void WriteErrorLine(const std::string& line) {
  const std::string text = VisibleText(line) + "\n";
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, text.data(), text.size());
}

}  // namespace

std::uint16_t ReturnCodeWord(const ProcessEnd& end) {
  if (end.kind == ProcessEnd::Kind::kSignalled) {
    if (end.value == SIGINT)
      return static_cast<std::uint16_t>(toolkit::TerminationType::kControlC) << 8;
    return static_cast<std::uint16_t>(
        (static_cast<unsigned>(toolkit::TerminationType::kCriticalError) << 8) |
        (static_cast<unsigned>(end.value) & 0xFFU));
  }
  return static_cast<std::uint16_t>(static_cast<unsigned>(end.value) & 0xFFU);
}

PosixServices::PosixServices(std::string_view tailText, std::string environmentBlock,
                             const char* traceFile, int outputDescriptor, std::string toolName)
    : environmentBlock_(std::move(environmentBlock)),
      trace_(traceFile),
      console_(outputDescriptor, toolName),
      toolName_(std::move(toolName)) {
  TakeHandedDownNames(directories_);
  search_.HoldDeliveredFiles(builtins_.heldFile);
  search_.ReadFilesAhead(kReadAheadWorkers, trace_);
  auto& bytes = psp_.bytes;
  std::copy(std::begin(kInt20), std::end(kInt20), bytes.begin());
  const std::size_t length = std::min(tailText.size(), kLongestCommandTail);
  bytes[toolkit::kCommandTailOffset] = static_cast<Byte>(length);
  std::copy_n(tailText.begin(), length, bytes.begin() + kTailTextOffset);
  bytes[kTailTextOffset + length] = '\r';
  psp_.environment = reinterpret_cast<const Byte*>(environmentBlock_.data());
}

PosixServices::PosixServices(std::string_view tailText, const char* const* hostEnvironment,
                             const char* traceFile, int outputDescriptor, std::string toolName)
    : PosixServices(tailText, std::string(), traceFile, outputDescriptor, std::move(toolName)) {
  environmentBlock_ = BuildEnvironmentBlock(hostEnvironment, directories_);
  psp_.environment = reinterpret_cast<const Byte*>(environmentBlock_.data());
}

void PosixServices::DisplayOutput(Byte character) {
  console_.DisplayOutput(character);
}

void PosixServices::SelectDisk(Byte drive) {
  if (trace_.IsOn()) trace_.Write(trace::SelectDiskLine(drive));
  // Only C: and Z: are drives; selecting any other letter changes nothing.
  if (drive == kDriveC) currentDrive_ = 'C';
  if (drive == kDriveZ) currentDrive_ = 'Z';
}

void PosixServices::SetTransferAddress(Byte* area) {
  if (trace_.IsOn()) trace_.Write(trace::SetTransferAddressLine());
  transferArea_ = area;
}

void PosixServices::ResizeMemoryBlock(std::uint16_t, std::uint16_t paragraphs) {
  // The host gives a child its own memory; the request is accepted and has nothing to free.
  if (trace_.IsOn()) trace_.Write(trace::ResizeLine(paragraphs));
}

// The exec line is traced once the child has started, before its own calls, or once the start
// has failed, so that nested tools sharing the trace file read in the order things happened:
// the trace stays locked from before the start until the line is written.
bool PosixServices::LoadAndExecute(const Byte* path, const toolkit::ExecParameterBlock& block) {
  // The user interrupted the last child: the run starts no further one.
  EndIfInterrupted();
  // The note captures two pointers only, which the function holds without allocating: WORDHUNT
  // makes three requests per file.
  struct Request {
    const Byte* path;
    const toolkit::ExecParameterBlock& block;
    bool traced = false;
  } request{path, block};
  const std::function<void()> noteStart = [this, &request] {
    if (trace_.IsOn()) trace_.Write(trace::ExecLine(request.path, request.block, true));
    trace_.Release();
    request.traced = true;
  };
  // Without a trace there is nothing to hold, and the request is made three times per file.
  const bool holding = trace_.IsOn();
  if (holding) trace_.Hold();
  const bool started = Execute(path, block, noteStart);
  if (!request.traced && trace_.IsOn()) trace_.Write(trace::ExecLine(path, block, started));
  if (holding) trace_.Release();
  starts_.NoteRequest(started);
  return started;
}

bool PosixServices::Execute(const Byte* path, const toolkit::ExecParameterBlock& block,
                            const std::function<void()>& started) {
  const std::string_view dosPath = TextOf(path);
  std::optional<std::string_view> builtin = KnownBuiltin(dosPath);
  std::optional<ResolvedPath> resolved;
  if (!builtin) {
    // The safe form: a bare name never starts a host program of the current directory, which
    // may be a downloaded folder; the launcher goes on along PATH instead.
    if (IsBareName(dosPath) && currentDrive_ == 'C') return false;
    resolved = ResolveDosPath(directories_, dosPath, currentDrive_);
    if (!resolved) return false;
    if (resolved->drive == ResolvedPath::Drive::kSystem) {
      if (resolved->builtinName.empty()) return false;
      builtinPath_ = {std::string(dosPath), currentDrive_, resolved->builtinName};
      builtin = builtinPath_.builtinName;
    }
  }
  const std::string_view tailText = TailTextOf(block.commandTail);
  ProcessEnd end;
  if (builtin) {
    // A built-in command writes to the same console buffer, so nothing is flushed for it.
    started();
    const std::optional<ProcessEnd> builtinEnd = RunBuiltinCommand(builtins_, *builtin, tailText);
    if (!builtinEnd) return false;
    end = *builtinEnd;
  } else {
    if (!IsExecutableFile(resolved->hostPath)) return false;
    console_.Flush();
    end = RunHostProgram(directories_, resolved->hostPath, tailText, started);
  }
  // A start that failed leaves the return code as it was, as under DOS.
  if (end.kind == ProcessEnd::Kind::kNotStarted) return false;
  if (end.kind == ProcessEnd::Kind::kSignalled && (end.value == SIGINT || end.value == SIGQUIT)) {
    interruptedBy_ = end.value;
  }
  returnCode_ = ReturnCodeWord(end);
  return true;
}

std::optional<std::string_view> PosixServices::KnownBuiltin(std::string_view dosPath) const {
  if (builtinPath_.builtinName.empty() || builtinPath_.drive != currentDrive_ ||
      builtinPath_.dosPath != dosPath) {
    return std::nullopt;
  }
  return builtinPath_.builtinName;
}

void PosixServices::EndIfInterrupted() {
  if (interruptedBy_ == 0) return;
  console_.Flush();
  EndBySignal(interruptedBy_);
}

int PosixServices::ExitStatus() const {
  const bool notDone = workNotDone_ || builtins_.workNotDone;
  return exitStatus_ == 0 && notDone ? 2 : exitStatus_;
}

void PosixServices::Terminate(Byte returnCode) {
  if (trace_.IsOn()) trace_.Write(trace::TerminateLine(returnCode));
  exitStatus_ = returnCode;
}

// A caller fetches the return code when its requests are over. When none of them started
// anything, not even the command interpreter, nothing ran: the word is COMMAND's "not found",
// and standard error says why (unless a refused name has said so already), since the caller
// itself reports no failure.
std::uint16_t PosixServices::GetReturnCode() {
  const starts::FetchOutcome outcome = starts_.TakeAtFetch();
  if (outcome.nothingRan) {
    if (!outcome.alreadyReported) ReportNothingStarted();
    returnCode_ = starts::kNotStartedWord;
    workNotDone_ = true;
  }
  const std::uint16_t word = returnCode_;
  // DOS hands the word out once; a second read gives 0.
  returnCode_ = 0;
  if (trace_.IsOn()) trace_.Write(trace::ReturnCodeLine(word));
  return word;
}

// The POSIX personality never refuses a program for memory.
std::uint16_t PosixServices::LastExecError() {
  return 0;
}

// A directory whose reading an error ended early is searched for the names read before it;
// standard error says that the others are not, and the run ends with 2.
bool PosixServices::FindFirst(const Byte* specification, Byte attributes) {
  const bool found = transferArea_ != nullptr &&
                     search_.FindFirst(directories_, transferArea_, TextOf(specification),
                                       attributes, currentDrive_);
  if (const int cutBy = search_.ListingCutBy(); cutBy != 0) {
    console_.Flush();
    WriteErrorLine(toolName_ + ": " + std::string(TextOf(specification)) +
                   ": the directory's listing broke off: " + std::strerror(cutBy) +
                   "; the names after the break not searched");
    workNotDone_ = true;
  }
  if (trace_.IsOn()) {
    trace_.Write(trace::FindFirstLine(specification,
                                      found ? transferArea_ + toolkit::kFoundNameOffset : nullptr));
  }
  return found;
}

bool PosixServices::FindNext() {
  const bool found = transferArea_ != nullptr && search_.FindNext(transferArea_);
  if (trace_.IsOn()) {
    trace_.Write(trace::FindNextLine(found ? transferArea_ + toolkit::kFoundNameOffset : nullptr));
  }
  return found;
}

bool PosixServices::ShortenPath(const Byte* path, std::size_t length, Byte* output,
                                std::size_t size) {
  const std::string_view head(reinterpret_cast<const char*>(path), length);
  const std::optional<std::string> shortHead = ShortDosPath(directories_, head, currentDrive_);
  if (!shortHead || shortHead->size() >= length) return false;
  const std::string whole = *shortHead + std::string(TextOf(path + length));
  if (whole.size() >= size) return false;
  std::copy_n(whole.c_str(), whole.size() + 1, output);
  return true;
}

void PosixServices::ReportNothingStarted() {
  console_.Flush();
  WriteErrorLine(toolName_ + ": neither the program nor the command interpreter (COMSPEC=" +
                 std::string(ShellValue(environmentBlock_)) + ") could be started");
}

void PosixServices::ReportLimit(toolkit::Limit limit, const Byte* head, std::size_t headLength,
                                const Byte* rest) {
  if (limit == toolkit::Limit::kNotStarted) {
    ReportNothingStarted();
    starts_.NoteLimit(limit);
    return;
  }
  console_.Flush();
  WriteErrorLine(toolName_ + ": " + std::string(reinterpret_cast<const char*>(head), headLength) +
                 std::string(TextOf(rest)) + ": " + limits::LimitReason(limit));
  workNotDone_ = true;
  starts_.NoteLimit(limit);
}

void PosixServices::TeletypeOutput(Byte character) {
  console_.TeletypeOutput(character);
}

Byte PosixServices::GetVideoMode() {
  return kTextVideoMode;
}

void PosixServices::SetVideoMode(Byte) {
  console_.ClearScreen();
}

void PosixServices::SetCursorPosition(Byte, Byte row, Byte column) {
  console_.PlaceCursor(row, column);
}

}  // namespace posix
