// Simulated PC. A model of DOS and the PC BIOS on which the tests run programs.
//
// Drives A to Z (a test creates some), directories and files with DOS attributes, one
// environment block, a PSP and a memory block for each program, find-first and find-next that
// keep their state in the first 21 bytes of the transfer area, a text screen of 80 by 25 with
// a cursor, captured standard output, and a record of every service call. A program is a file
// on the disk with a behaviour attached; it runs nested inside the load-and-execute call of
// its parent, with services of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/services.h"
#include "toolkit/toolkit_state.h"

namespace simulated {

using toolkit::Byte;

// The DOS error codes that the simulated DOS gives for a failed call.
enum class DosError : std::uint16_t {
  kNone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kNotEnoughMemory = 8,
  kInvalidMemoryBlock = 9,
  kBadEnvironment = 10,
  kInvalidFormat = 11,
  kInvalidDrive = 15,
  kNoMoreFiles = 18,
};

// How a program ended: the two bytes of the get-return-code word.
struct ExitStatus {
  Byte code = 0;
  toolkit::TerminationType type = toolkit::TerminationType::kNormal;
};

// What a program's behaviour sees while it runs.
struct RunningProgram {
  std::string path;               // the path it was started under, as requested
  std::vector<Byte> commandTail;  // from the length byte at 80h through the carriage return
  toolkit::FileControlBlock fcb1{};
  toolkit::FileControlBlock fcb2{};
  std::vector<std::string> environment;  // its environment block's entries, in order
  toolkit::Services& dos;                // its own DOS and BIOS services
};

using Behaviour = std::function<ExitStatus(RunningProgram&)>;

// A behaviour that runs a tool's main routine; it ends with the code given to Terminate. A
// routine that returns without Terminate ends as a DOS program that returns to its PSP does
// (exit code 0, normal end), and the record shows "return-without-terminate".
// Whatever a behaviour returns, a program that called Terminate ends with that code.
Behaviour ToolBehaviour(void (*mainRoutine)(toolkit::Services&));

class SimulatedPc {
 public:
  SimulatedPc();
  ~SimulatedPc();
  SimulatedPc(const SimulatedPc&) = delete;
  SimulatedPc& operator=(const SimulatedPc&) = delete;

  // Disks. Paths are DOS paths with a drive, such as C:\DOCS\A.DOC; names are 8.3 and are
  // compared without case. The first drive created becomes the current one.
  // These set-up calls throw std::invalid_argument for a mistake in the test's set-up (a drive
  // that was not created, a name that is no 8.3 name, a name already taken); missing parent
  // directories of a new file or directory are created. A file or program added under the
  // name of an existing file replaces it in its place, as copying over a file does.
  void CreateDrive(char letter);
  void SetCurrentDrive(char letter);
  char CurrentDrive() const;
  void SetCurrentDirectory(char drive, std::string_view path);  // such as \DOCS
  std::string CurrentDirectory(char drive) const;
  void MakeDirectory(std::string_view path, Byte attributes = toolkit::kAttributeDirectory);
  void AddFile(std::string_view path, std::string_view contents = {},
               Byte attributes = toolkit::kAttributeArchive);
  // A program file: `paragraphs` is the memory its image and stack take once it has shrunk,
  // at least 60h (the stack segment's share).
  void AddProgram(std::string_view path, Behaviour behaviour, std::uint16_t paragraphs = 0x200);

  // Find-first and find-next report every entry whose name matches, whatever the attribute
  // mask asks for, as DOSBox-X's do.
  void IgnoreSearchAttributes();

  // The environment block, written entry by entry in order; an entry need not hold "=".
  void AddEnvironmentEntry(std::string_view entry);

  // Starts a program as the command prompt would, with the tail text (without length byte
  // and carriage return, cut at 126 characters), the FCBs parsed from it and the environment
  // above, and runs it to its end. Throws std::invalid_argument when DOS cannot start it.
  ExitStatus Run(std::string_view path, std::string_view tailText);

  // Evidence. Every service call of every program, in order, one line each.
  const std::vector<std::string>& Record() const;
  std::vector<std::string> RecordOf(std::string_view prefix) const;  // lines that begin so
  void ClearRecord();
  const std::string& StandardOutput() const;  // what DOS display output wrote, byte for byte
  std::string ScreenRow(int row) const;       // the 80 characters of row 0 to 24
  int CursorRow() const;
  int CursorColumn() const;
  Byte VideoMode() const;
  DosError LastError() const;              // of the last DOS call that can fail
  std::uint16_t LargestFreeBlock() const;  // paragraphs, as a program started now would get
  const Byte* TransferAddress() const;     // the current DOS transfer area

  struct Machine;  // the model behind the interface

 private:
  std::unique_ptr<Machine> machine_;
};

}  // namespace simulated
