// POSIX only. The DOS and BIOS services of one tool run on the host: drives C: and Z:, the
// console on standard output, file searches over host directories, programs started as host
// processes or as the built-in commands of Z:.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/posix/builtins/builtins.h"
#include "platform/posix/console_output.h"
#include "platform/posix/dos_trace.h"
#include "platform/posix/file_search.h"
#include "platform/posix/host_directory.h"
#include "platform/posix/host_process.h"
#include "platform/start_record/start_outcome.h"
#include "toolkit/services.h"

namespace posix {

// The get-return-code word for a child's end: its exit status with type 0; type 1 and code 0
// after SIGINT (DOS's Ctrl-C end); type 2 and the signal's number after another signal.
std::uint16_t ReturnCodeWord(const ProcessEnd& end);

// The paragraphs of the program's PSP and of its stack segment, as StartUp reads them.
inline constexpr std::uint16_t kPspSegment = 0x1000;
inline constexpr std::uint16_t kStackSegment = 0x1040;

class PosixServices final : public toolkit::Services {
 public:
  // `tailText` must fit a DOS command tail (see BuildCommandTail); `environmentBlock` is a
  // block as BuildEnvironmentBlock makes it; `traceFile` may be null.
  // `toolName` begins the lines that the tool writes to standard error.
  PosixServices(std::string_view tailText, std::string environmentBlock, const char* traceFile,
                int outputDescriptor = 1, std::string toolName = "tool");
  // The same with the environment block built from the host's environment, its PATH written
  // through this program's own directory listings, so that the 8.3 names in it are those
  // under which the program resolves them.
  PosixServices(std::string_view tailText, const char* const* hostEnvironment,
                const char* traceFile, int outputDescriptor, std::string toolName);

  void DisplayOutput(Byte character) override;
  void SelectDisk(Byte drive) override;
  void SetTransferAddress(Byte* area) override;
  void ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) override;
  bool LoadAndExecute(const Byte* path, const toolkit::ExecParameterBlock& block) override;
  void Terminate(Byte returnCode) override;
  std::uint16_t GetReturnCode() override;
  std::uint16_t LastExecError() override;
  bool FindFirst(const Byte* specification, Byte attributes) override;
  bool FindNext() override;
  bool ShortenPath(const Byte* path, std::size_t length, Byte* output, std::size_t size) override;
  void ReportLimit(toolkit::Limit limit, const Byte* head, std::size_t headLength,
                   const Byte* rest) override;

  void TeletypeOutput(Byte character) override;
  Byte GetVideoMode() override;
  void SetVideoMode(Byte mode) override;
  void SetCursorPosition(Byte page, Byte row, Byte column) override;

  toolkit::ProgramSegmentPrefix& Psp() override { return psp_; }
  toolkit::MemoryLayout Layout() const override { return {kPspSegment, kStackSegment}; }

  // The exit status for the host: the code given to Terminate, 0 when none was given; 2 in
  // place of 0 when part of the work could not be done and standard error says so: a limit
  // reported, nothing started, or work that a built-in command could not do.
  int ExitStatus() const;
  void FlushOutput() { console_.Flush(); }
  // After a child that Ctrl-C or Ctrl-\ ended, ends this process by the same signal, its output
  // flushed, as a shell expects of a program that waited through the signal; the caller calls
  // it once its own report is out. Returns when no child ended so, or when this process was
  // started with that signal ignored.
  void EndIfInterrupted();
  char CurrentDrive() const { return currentDrive_; }
  // The directories as this program's run has seen them.
  DirectoryCache& Directories() { return directories_; }

 private:
  // The line for a run in which neither the program nor the interpreter could be started.
  void ReportNothingStarted();
  // Runs what the resolved path names, calling `started` once it runs; no when nothing could
  // be started.
  bool Execute(const Byte* path, const toolkit::ExecParameterBlock& block,
               const std::function<void()>& started);
  // The built-in command that `dosPath` named when it last resolved to one with the current
  // drive as it is now; none otherwise.
  std::optional<std::string_view> KnownBuiltin(std::string_view dosPath) const;

  std::string environmentBlock_;
  toolkit::ProgramSegmentPrefix psp_{};
  DosTrace trace_;
  ConsoleOutput console_;
  FileSearch search_;
  // The directory listings through which this program's requests, and the built-in commands
  // that it runs in process, resolve DOS paths.
  DirectoryCache directories_;
  BuiltinContext builtins_{directories_, console_};
  Byte* transferArea_ = nullptr;
  char currentDrive_ = 'C';
  std::uint16_t returnCode_ = 0;
  int exitStatus_ = 0;
  std::string toolName_;
  starts::StartOutcome starts_;  // since the last get-return-code
  // The last DOS path that resolved to a built-in command, and the current drive then: the
  // system drive holds the same commands for the whole run, so a path that names one (WORDHUNT
  // asks for Z:\FIND.COM at every file) resolves once.
  struct BuiltinPath {
    std::string dosPath;
    char drive = 0;
    std::string builtinName;  // empty: none yet
  } builtinPath_;
  bool workNotDone_ = false;
  int interruptedBy_ = 0;  // SIGINT or SIGQUIT, when it ended a child
};

}  // namespace posix
