// Simulated PC. The interface the tests use, over the machine model.
#include "platform/simulated/simulated_pc.h"

#include <stdexcept>

#include "platform/dos_search/bytes.h"
#include "platform/simulated/machine.h"
#include "platform/simulated/program_services.h"

namespace simulated {

namespace {

// The PSP keeps the tail in 128 bytes from 80h: a length byte, up to 126 characters and the
// carriage return, 1 + 126 + 1.
constexpr std::size_t kLongestTail = 126;

// Never returns, so the helpers below can use a pointer or optional right after the check that
// calls this.
[[noreturn]] void SetUpFault(const std::string& what) {
  throw std::invalid_argument(what);
}

// Capitals come first, so 'c' and 'C' both give 2, the index into the machine's drives.
int DriveIndex(char letter) {
  letter = dos::Capital(letter);
  if (letter < 'A' || letter > 'Z') SetUpFault(std::string("no drive letter: ") + letter);
  return letter - 'A';
}

Drive& DriveOf(SimulatedPc::Machine& machine, char letter) {
  auto& drive = machine.drives[static_cast<std::size_t>(DriveIndex(letter))];
  if (!drive) SetUpFault(std::string("drive not created: ") + letter);
  return *drive;
}

// Unwraps the optional for callers that have no use for a bad name; a file name from a test passes
// here before any entry is made for it.
ShortName NameOrFault(std::string_view name) {
  const std::optional<ShortName> shortName = MakeShortName(name);
  if (!shortName) SetUpFault("no 8.3 name: " + std::string(name));
  return *shortName;
}

// The directory that is to hold the last component of a full path such as C:\DOCS\A.DOC,
// with missing directories on the way created; `last` becomes that component.
Directory& ParentOf(SimulatedPc::Machine& machine, std::string_view path, ShortName& last) {
  if (path.size() < 3 || path[1] != ':' || path[2] != '\\') {
    SetUpFault("no full DOS path: " + std::string(path));
  }
  Directory* directory = DriveOf(machine, path[0]).root;
  path.remove_prefix(3);
  std::size_t end = 0;
  // With C:\DOCS\A.DOC the loop sees DOCS\A.DOC, enters or creates DOCS, drops five characters and
  // stops at A.DOC, which holds no backslash. Directories created on the way stay even if a later
  // component throws.
  while ((end = path.find('\\')) != std::string_view::npos) {
    const ShortName name = NameOrFault(path.substr(0, end));
    DirectoryEntry* entry = FindEntry(*directory, name);
    if (entry == nullptr) {
      directory = &CreateDirectory(machine, *directory, name, toolkit::kAttributeDirectory);
    } else if (entry->directory == nullptr) {
      SetUpFault("a file stands where a directory is needed: " + std::string(path));
    } else {
      directory = entry->directory;
    }
    path.remove_prefix(end + 1);
  }
  last = NameOrFault(path);
  return *directory;
}

// Gives an entry with no contents or behaviour, which AddFile or AddProgram then fills. The
// directory attribute is refused because an entry counts as a directory by its directory pointer,
// which stays null here.
DirectoryEntry& PlaceFile(SimulatedPc::Machine& machine, std::string_view path, Byte attributes) {
  if ((attributes & toolkit::kAttributeDirectory) != 0) {
    SetUpFault("a file cannot have the directory attribute: " + std::string(path));
  }
  ShortName name;
  Directory& directory = ParentOf(machine, path, name);
  DirectoryEntry* entry = FindEntry(directory, name);
  if (entry != nullptr && entry->directory != nullptr) {
    SetUpFault("name taken by a directory: " + std::string(path));
  }
  // An existing file's entry is reused, so it keeps its place in the directory's order. The
  // assignment below replaces the whole entry, so nothing of the former file, such as a program's
  // behaviour, survives.
  if (entry == nullptr) entry = &directory.entries.emplace_back();
  *entry = DirectoryEntry{name, attributes, {}, {}, 0, nullptr};
  return *entry;
}

// Each entry ends in a zero byte and one more zero ends the block: "A=1" and "B" give 4 + 2 + 1 =
// 7 bytes. Without entries the block is a single zero.
std::vector<Byte> EnvironmentBlock(const std::vector<std::string>& entries) {
  std::vector<Byte> block;
  for (const std::string& entry : entries) {
    block.insert(block.end(), entry.begin(), entry.end());
    block.push_back(0);
  }
  block.push_back(0);
  return block;
}

}  // namespace

SimulatedPc::Machine::Machine() {
  ClearScreen(screen);
}

Behaviour ToolBehaviour(void (*mainRoutine)(toolkit::Services&)) {
  return [mainRoutine](RunningProgram& program) {
    mainRoutine(program.dos);
    // The exit code travels through the process, where Terminate stores it, not through the status
    // returned below. The cast is by reference, so services of another class would throw
    // std::bad_cast.
    auto& services = dynamic_cast<ProgramServices&>(program.dos);
    if (!services.Terminated()) services.EndWithoutTerminate();
    return ExitStatus{};
  };
}

SimulatedPc::SimulatedPc() : machine_(std::make_unique<Machine>()) {}
// Defined here, where Machine is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
SimulatedPc::~SimulatedPc() = default;

void SimulatedPc::CreateDrive(char letter) {
  const int index = DriveIndex(letter);
  auto& drive = machine_->drives[static_cast<std::size_t>(index)];
  if (drive) SetUpFault(std::string("drive created twice: ") + letter);
  auto root = std::make_unique<Directory>();
  root->drive = index;
  // The machine's directory list owns the root; the drive holds plain pointers to it, as root and
  // as current directory. They must be taken before the move below empties `root`.
  drive = Drive{root.get(), root.get()};
  machine_->directories.push_back(std::move(root));
  // A negative current drive means that none has been created yet.
  if (machine_->currentDrive < 0) machine_->currentDrive = index;
}

void SimulatedPc::SetCurrentDrive(char letter) {
  // Called for its check alone: it throws before the current drive changes.
  DriveOf(*machine_, letter);
  machine_->currentDrive = DriveIndex(letter);
}

char SimulatedPc::CurrentDrive() const {
  return machine_->currentDrive < 0 ? '\0' : static_cast<char>('A' + machine_->currentDrive);
}

void SimulatedPc::SetCurrentDirectory(char drive, std::string_view path) {
  if (path.empty() || path.front() != '\\')
    SetUpFault("no path from the root: " + std::string(path));
  std::string full = std::string(1, drive) + ":" + std::string(path);
  if (full.back() != '\\') full += '\\';
  const ResolvedPath resolved = ResolvePath(*machine_, full);
  if (resolved.error != DosError::kNone) SetUpFault("no such directory: " + full);
  DriveOf(*machine_, drive).current = resolved.directory;
}

std::string SimulatedPc::CurrentDirectory(char drive) const {
  return FullPath(*DriveOf(*machine_, drive).current);
}

// Any entry of that name is a fault here, a directory too. `attributes` goes to the last component
// only; parents created on the way get the plain directory attribute.
void SimulatedPc::MakeDirectory(std::string_view path, Byte attributes) {
  ShortName name;
  Directory& parent = ParentOf(*machine_, path, name);
  if (FindEntry(parent, name) != nullptr) SetUpFault("name taken: " + std::string(path));
  CreateDirectory(*machine_, parent, name, attributes);
}

void SimulatedPc::AddFile(std::string_view path, std::string_view contents, Byte attributes) {
  PlaceFile(*machine_, path, attributes).contents = std::string(contents);
}

void SimulatedPc::AddProgram(std::string_view path, Behaviour behaviour, std::uint16_t paragraphs) {
  // Both checks come before PlaceFile, so a refused call neither creates directories nor replaces
  // a file.
  if (!behaviour) SetUpFault("a program needs a behaviour: " + std::string(path));
  // Layout puts the stack segment 60h paragraphs before the program's end: 200h paragraphs place
  // it 1A0h above the PSP. A smaller program than 60h would have it below its own PSP.
  if (paragraphs < toolkit::kStackSegmentParagraphs) {
    SetUpFault("a program takes at least 60h paragraphs: " + std::string(path));
  }
  DirectoryEntry& entry = PlaceFile(*machine_, path, toolkit::kAttributeArchive);
  entry.behaviour = std::move(behaviour);
  entry.paragraphs = paragraphs;
}

void SimulatedPc::IgnoreSearchAttributes() {
  machine_->searchIgnoresAttributes = true;
}

// Run builds the block afresh from this list, so an entry added between two runs reaches the
// second.
void SimulatedPc::AddEnvironmentEntry(std::string_view entry) {
  machine_->environment.emplace_back(entry);
}

ExitStatus SimulatedPc::Run(std::string_view path, std::string_view tailText) {
  // Cutting first keeps the length within its byte and lets the FCBs be parsed from the same text
  // that the program sees.
  tailText = tailText.substr(0, kLongestTail);
  StartRequest request;
  request.path = std::string(path);
  // The length leaves out the carriage return: the tail " X" becomes 02 20 58 0D.
  request.commandTail.push_back(static_cast<Byte>(tailText.size()));
  request.commandTail.insert(request.commandTail.end(), tailText.begin(), tailText.end());
  request.commandTail.push_back('\r');
  ParseFcbs(tailText, request.fcb1, request.fcb2);
  request.environment = EnvironmentBlock(machine_->environment);
  Process* process = LoadProgram(*machine_, request);
  if (process == nullptr) {
    throw std::invalid_argument("DOS cannot start " + request.path + ": error " +
                                std::to_string(static_cast<int>(machine_->lastError)));
  }
  return RunLoadedProgram(*machine_, *process, request);
}

const std::vector<std::string>& SimulatedPc::Record() const {
  return machine_->record;
}

// Gives copies, which outlast ClearRecord; Record gives a reference to the live list, which grows
// and empties with it. An empty prefix selects every line.
std::vector<std::string> SimulatedPc::RecordOf(std::string_view prefix) const {
  std::vector<std::string> lines;
  for (const std::string& line : machine_->record) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

// Empties the record only; standard output, the screen and the last error stay as they are.
void SimulatedPc::ClearRecord() {
  machine_->record.clear();
}

const std::string& SimulatedPc::StandardOutput() const {
  return machine_->standardOutput;
}

// A row out of range throws std::out_of_range; a negative one becomes a huge index in the cast and
// is caught the same way.
std::string SimulatedPc::ScreenRow(int row) const {
  const auto& cells = machine_->screen.cells.at(static_cast<std::size_t>(row));
  return std::string(cells.begin(), cells.end());
}

int SimulatedPc::CursorRow() const {
  return machine_->screen.row;
}
int SimulatedPc::CursorColumn() const {
  return machine_->screen.column;
}
Byte SimulatedPc::VideoMode() const {
  return machine_->screen.mode;
}
// A load-and-execute that succeeds sets this to kNone after the child has ended, so errors of the
// child's own calls no longer show.
DosError SimulatedPc::LastError() const {
  return machine_->lastError;
}
std::uint16_t SimulatedPc::LargestFreeBlock() const {
  return LargestFreeParagraphs(*machine_);
}
const Byte* SimulatedPc::TransferAddress() const {
  return machine_->transferAddress;
}

}  // namespace simulated
