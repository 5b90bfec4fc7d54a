// Simulated PC. The model behind SimulatedPc: disks, memory, programs, screen and record.
//
// One `Machine` is the whole PC. Everything a program can reach lives here, owned by the PC
// for its lifetime: directories are never removed and every process record (with its PSP and
// environment copy) is kept after the program ends, so a transfer address that DOS leaves
// pointing into an ended child's PSP stays valid.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_search/search_record.h"
#include "platform/simulated/simulated_pc.h"

namespace simulated {

// A name as a directory entry holds it, and a search template.
using ShortName = dos::FcbName;

struct Directory;

struct DirectoryEntry {
  ShortName name{};
  Byte attributes = 0;
  std::string contents;
  Behaviour behaviour;             // empty for a file that is no program
  std::uint16_t paragraphs = 0;    // a program's size
  Directory* directory = nullptr;  // what a directory entry (also "." and "..") stands for
};

struct Directory {
  int drive = 0;  // 0 = A
  std::uint16_t cluster = 0;
  Directory* parent = nullptr;          // none for the root
  std::string name;                     // as shown in a path; empty for the root
  std::vector<DirectoryEntry> entries;  // in the order they were created
};

struct Drive {
  Directory* root = nullptr;
  Directory* current = nullptr;
};

// Where a DOS path leads: the directory that holds its last component, and that component as
// written. `name` is empty when the path ends at a directory separator or names only a drive;
// it may be "." or "..", which a subdirectory holds as entries and the root does not.
struct ResolvedPath {
  DosError error = DosError::kNone;
  int drive = 0;
  Directory* directory = nullptr;
  std::string name;
};

struct MemoryBlock {
  std::uint16_t segment = 0;  // the first paragraph behind its control block
  std::uint16_t paragraphs = 0;
  std::uint16_t owner = 0;  // PSP segment of the program it belongs to
};

class ProgramServices;

// One program run: its PSP, its copy of the environment, its memory and how it ended.
struct Process {
  std::string path;  // as the start request gave it
  Behaviour behaviour;
  toolkit::ProgramSegmentPrefix psp{};
  std::vector<Byte> environment;  // NUL-ended entries, an empty entry, then DOS's path trailer
  std::uint16_t pspSegment = 0;
  std::uint16_t environmentSegment = 0;
  std::uint16_t programParagraphs = 0;
  bool terminated = false;
  Byte terminateCode = 0;
  std::unique_ptr<ProgramServices> services;
};

struct Screen {
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  std::array<std::array<char, kColumns>, kRows> cells{};
  int row = 0;
  int column = 0;
  Byte mode = 3;
};

struct SimulatedPc::Machine {
  Machine();

  // Disks.
  std::array<std::optional<Drive>, 26> drives;
  std::vector<std::unique_ptr<Directory>> directories;  // every directory of every drive
  std::uint16_t nextCluster = 2;
  int currentDrive = -1;

  // The environment that the prompt hands to a program it starts.
  std::vector<std::string> environment;

  // Memory and programs.
  std::vector<MemoryBlock> blocks;  // sorted by segment
  std::vector<std::unique_ptr<Process>> processes;
  Byte* transferAddress = nullptr;
  bool searchIgnoresAttributes = false;  // find-first and find-next report every entry
  std::uint16_t returnCode = 0;
  DosError lastError = DosError::kNone;

  Screen screen;
  std::string standardOutput;
  std::vector<std::string> record;

  void Note(std::string line) { record.push_back(std::move(line)); }
};

// Paths and directories (disk.cpp).
std::optional<ShortName> MakeShortName(std::string_view name);   // none for no 8.3 name
std::optional<ShortName> SearchTemplate(std::string_view name);  // none: matches nothing
std::string DisplayName(const ShortName& name);
ResolvedPath ResolvePath(const SimulatedPc::Machine& machine, std::string_view path);
DirectoryEntry* FindEntry(Directory& directory, const ShortName& name);
std::string FullPath(const Directory& directory);
Directory* DirectoryOfCluster(const SimulatedPc::Machine& machine, int drive,
                              std::uint16_t cluster);
Directory& CreateDirectory(SimulatedPc::Machine& machine, Directory& parent, const ShortName& name,
                           Byte attributes);

// Find-first and find-next over the state in the transfer area (find.cpp).
bool FindFirstFile(SimulatedPc::Machine& machine, std::string_view specification, Byte attributes);
bool FindNextFile(SimulatedPc::Machine& machine);

// Conventional memory (memory.cpp).
std::uint16_t LargestFreeParagraphs(const SimulatedPc::Machine& machine);
std::optional<std::uint16_t> AllocateFirstFit(SimulatedPc::Machine& machine,
                                              std::uint16_t paragraphs, std::uint16_t owner);
std::optional<MemoryBlock> AllocateLargest(SimulatedPc::Machine& machine, std::uint16_t owner);
DosError ResizeBlock(SimulatedPc::Machine& machine, std::uint16_t segment,
                     std::uint16_t paragraphs);
void SetOwner(SimulatedPc::Machine& machine, std::uint16_t segment, std::uint16_t owner);
void FreeBlocksOf(SimulatedPc::Machine& machine, std::uint16_t owner);

// The BIOS text screen (screen.cpp).
void ClearScreen(Screen& screen);
void WriteTeletype(Screen& screen, Byte character);
void PlaceCursor(Screen& screen, Byte page, Byte row, Byte column);

// Starting programs (programs.cpp). The parent is null for a start from the prompt.
struct StartRequest {
  std::string path;
  std::vector<Byte> commandTail;  // length byte, text, carriage return
  toolkit::FileControlBlock fcb1 = toolkit::BlankFcb();
  toolkit::FileControlBlock fcb2 = toolkit::BlankFcb();
  std::vector<Byte> environment;  // NUL-ended entries closed by an empty one
};
// The DOS load: null when DOS cannot start the program, with lastError saying why.
Process* LoadProgram(SimulatedPc::Machine& machine, const StartRequest& request);
// Runs a loaded program to its end, frees its memory and leaves its word for get-return-code.
ExitStatus RunLoadedProgram(SimulatedPc::Machine& machine, Process& process,
                            const StartRequest& request);
// The FCBs that DOS's file name parsing gives for the first two words of a tail text.
void ParseFcbs(std::string_view tailText, toolkit::FileControlBlock& fcb1,
               toolkit::FileControlBlock& fcb2);
// The entries of an environment block, which ends at its first empty entry; none when no
// empty entry closes it within DOS's 32,768 bytes.
std::optional<std::vector<Byte>> CopyEnvironment(toolkit::FarText block);

}  // namespace simulated
