// Real DOS. The toolkit's services through interrupts 21h and 10h, one request each.
#include "platform/dos/dos_services.h"

#include "platform/dos/dos_calls.h"
#include "toolkit/limit_reason.h"

// The paragraph-aligned top of the stack that the start-up code set, from the linker script.
extern "C" toolkit::Byte __stack_top[];

namespace dos {

namespace {

using toolkit::Byte;

constexpr std::uint16_t kEnvironmentWord = 0x2C;
constexpr std::uint16_t kBiosPage = 0;
constexpr std::uint16_t kBiosColour = 7;
constexpr std::uint16_t kFileNotFound = 2;  // the error code of a path that names no program

// DOS's load-and-execute block: the environment segment, then three far references.
struct DosExecBlock {
  std::uint16_t environment;
  std::uint16_t tailOffset, tailSegment;
  std::uint16_t firstFcbOffset, firstFcbSegment;
  std::uint16_t secondFcbOffset, secondFcbSegment;
} __attribute__((packed));

// DOS finds a device under its name in every directory and whatever the extension (NUL,
// C:\BIN\CON.EXE), and load and execute would read the device's bytes as a program and run
// them. Only a path that opens shows it: one that does not is left to the request.
bool NamesDevice(const Byte* path) {
  std::uint16_t handle = 0;
  if (!OpenForReading(path, handle)) return false;
  const bool device = IsDevice(handle);
  CloseHandle(handle);
  return device;
}

// A NUL-ended text on the standard error handle. One call for every piece of a report keeps
// the length count in one place.
[[gnu::noinline]] void WriteError(const void* text) {
  const auto* bytes = static_cast<const Byte*>(text);
  std::uint16_t length = 0;
  while (bytes[length] != 0) ++length;
  WriteHandle(kStandardError, bytes, length);
}

}  // namespace

void CopyEnvironment(std::uint16_t segment, std::array<Byte, kEnvironmentCopySize>& copy) {
  std::size_t kept = 0;
  // A program started without an environment has none to copy. The block is read as far as
  // the copy has room, then closed behind the last entry that lies in it whole with room for
  // the closing NUL, so a block without its end is never read past that room.
  if (segment != 0) {
    CopyFromFar(segment, 0, copy.data(), kEnvironmentCopySize - 1);
    while (copy[kept] != 0) {
      std::size_t end = kept;
      while (end < kEnvironmentCopySize - 2 && copy[end] != 0) ++end;
      if (copy[end] != 0) break;
      kept = end + 1;
    }
  }
  copy[kept] = 0;
}

DosServices::DosServices(const char* toolName) : segment_(CodeSegment()), toolName_(toolName) {
  CopyFromFar(segment_, 0, psp_.bytes.data(), toolkit::kPspSize);
  environmentSegment_ = static_cast<std::uint16_t>(psp_.bytes[kEnvironmentWord] |
                                                   psp_.bytes[kEnvironmentWord + 1] << 8);
  CopyEnvironment(environmentSegment_, environment_);
  psp_.environment = environment_.data();
}

// The services' table keeps a copy of every request out of line in any case; those called
// from several places are never inlined, since a call is smaller than the request written out
// again.
[[gnu::noinline]] void DosServices::DisplayOutput(Byte character) {
  DosRequest(0x0200, 0, 0, character);
}

void DosServices::SelectDisk(Byte drive) {
  DosRequest(0x0E00, 0, 0, drive);
}

[[gnu::noinline]] void DosServices::SetTransferAddress(Byte* area) {
  DosRequest(0x1A00, 0, 0, NearOffset(area));
}

void DosServices::ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) {
  Registers registers;
  registers.ax = 0x4A00;
  registers.bx = paragraphs;
  registers.es = segment;
  DosInterrupt(0x21, &registers);
}

bool DosServices::LoadAndExecute(const Byte* path, const toolkit::ExecParameterBlock& block) {
  if (NamesDevice(path)) {
    starts_.NoteRequest(false);
    execError_ = kFileNotFound;
    return false;
  }
  // The toolkit hands on the environment it was given, which is the copy; the child gets
  // the segment that DOS gave this program.
  const std::uint16_t environment =
      block.environment == environment_.data() ? environmentSegment_ : 0;
  DosExecBlock dosBlock{
      environment, NearOffset(block.commandTail), segment_, NearOffset(block.firstFcb),
      segment_,    NearOffset(block.secondFcb),   segment_};
  // The run time's interrupt call sets the stack and the segments again after the request.
  Registers registers;
  registers.ax = 0x4B00;
  registers.bx = NearOffset(&dosBlock);
  registers.dx = NearOffset(path);
  DosInterrupt(0x21, &registers);
  const std::uint16_t failed = registers.carry;
  const std::uint16_t result = registers.ax;
  starts_.NoteRequest(failed == 0);
  execError_ = failed == 0 ? 0 : result;
  return failed == 0;
}

std::uint16_t DosServices::LastExecError() {
  return execError_;
}

// A run that left work undone, and said so, does not end as one that did it all.
void DosServices::Terminate(Byte returnCode) {
  Exit(returnCode == 0 && workNotDone_ ? 2 : returnCode);
}

// When none of the requests since the last fetch started anything, not even the command
// interpreter, DOS's word is still that of an earlier child. The caller is given COMMAND's
// "not found" instead; the launcher has said on standard error why nothing started.
std::uint16_t DosServices::GetReturnCode() {
  const std::uint16_t word = DosRequest(0x4D00).ax;
  const starts::FetchOutcome outcome = starts_.TakeAtFetch();
  workNotDone_ = workNotDone_ || outcome.nothingRan;
  return outcome.nothingRan ? starts::kNotStartedWord : word;
}

bool DosServices::FindFirst(const Byte* specification, Byte attributes) {
  return DosRequest(0x4E00, 0, attributes, NearOffset(specification)).carry == 0;
}

// Every name on DOS is 8.3 already: there is no shorter form.
bool DosServices::ShortenPath(const toolkit::Byte*, std::size_t, toolkit::Byte*, std::size_t) {
  return false;
}

// One line on the standard error handle, which DOS sends to the console, in the form of DOS's
// own messages: the tool that speaks (WORDHUNT's lines stand among FIND's), the reason, then
// the name. A refusal for memory is said once a run: it holds for every file that WORDHUNT
// would hand to FIND.
void DosServices::ReportLimit(toolkit::Limit limit, const toolkit::Byte* head,
                              std::size_t headLength, const toolkit::Byte* rest) {
  starts_.NoteLimit(limit);
  workNotDone_ = true;
  if (limit == toolkit::Limit::kMemory) {
    if (memoryReported_) return;
    memoryReported_ = true;
  }
  WriteError(toolName_);
  WriteError(": ");
  WriteError(limits::DosLimitReason(limit));
  WriteError(" - ");
  WriteHandle(kStandardError, head, static_cast<std::uint16_t>(headLength));
  WriteError(rest);
  WriteError("\r\n");
}

[[gnu::noinline]] bool DosServices::FindNext() {
  return DosRequest(0x4F00).carry == 0;
}

// Some BIOSes change BP while they scroll; the run time's interrupt call keeps it.
[[gnu::noinline]] void DosServices::TeletypeOutput(Byte character) {
  Request(0x10, static_cast<std::uint16_t>(0x0E00 | character),
          static_cast<std::uint16_t>(kBiosPage << 8 | kBiosColour));
}

[[gnu::noinline]] Byte DosServices::GetVideoMode() {
  return static_cast<Byte>(Request(0x10, 0x0F00).ax & 0xFF);
}

void DosServices::SetVideoMode(Byte mode) {
  Request(0x10, mode);
}

[[gnu::noinline]] void DosServices::SetCursorPosition(Byte page, Byte row, Byte column) {
  Request(0x10, 0x0200, static_cast<std::uint16_t>(page << 8), 0,
          static_cast<std::uint16_t>(row << 8 | column));
}

toolkit::MemoryLayout DosServices::Layout() const {
  // The stack is the image's last part and its top the image's end, so StartUp, which keeps
  // 60h paragraphs from the stack segment on, keeps the whole image and nothing more.
  const auto top = static_cast<std::uint16_t>(NearOffset(__stack_top) >> 4);
  return {segment_, static_cast<std::uint16_t>(segment_ + top - toolkit::kStackSegmentParagraphs)};
}

// A tail of "/?" alone, blanks around it, asks for the usage, as DOS's own commands read it:
// the tool is shown an empty tail, on which it prints its usage. A quoted "/?" is a word like
// any other.
void DosServices::TakeHelpRequest() {
  Byte* tail = psp_.bytes.data() + toolkit::kCommandTailOffset;
  const Byte* at = tail + 1;
  const Byte* end = at + (tail[0] > 126 ? 126 : tail[0]);
  while (at < end && *at == ' ') ++at;
  if (end - at < 2 || at[0] != '/' || at[1] != '?') return;
  for (at += 2; at < end && *at == ' ';) ++at;
  if (at != end) return;
  tail[0] = 0;
  tail[1] = '\r';
}

void RunTool(const char* name, void (*mainRoutine)(toolkit::Services&)) {
  DosServices services(name);
  services.TakeHelpRequest();
  mainRoutine(services);
  // Both tools end through the terminate service; this only guards a routine that returns.
  Exit(0);
}

}  // namespace dos
