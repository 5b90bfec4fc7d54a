// Simulated PC. Loading a program as DOS's load-and-execute does, and running it to its end.
#include <algorithm>

#include "platform/dos_search/bytes.h"
#include "platform/simulated/machine.h"
#include "platform/simulated/program_services.h"

namespace simulated {

namespace {

constexpr std::size_t kTopOfMemoryOffset = 0x02;
constexpr std::size_t kEnvironmentSegmentOffset = 0x2C;
constexpr std::size_t kDosCallOffset = 0x50;
constexpr std::size_t kFirstFcbOffset = 0x5C;
constexpr std::size_t kSecondFcbOffset = 0x6C;
constexpr std::size_t kPspFcbBytes = 16;  // the PSP has room for this much of each FCB
constexpr std::size_t kLongestEnvironment = 32768;
// A memory block owned by a program that is still being loaded.
constexpr std::uint16_t kLoadingOwner = 0xFFFF;

using dos::PutWord;

// The path that DOS 3 writes behind the environment: a word count of 1 and the program's
// full path.
std::vector<Byte> WithPathTrailer(std::vector<Byte> environment, const std::string& fullPath) {
  environment.push_back(1);
  environment.push_back(0);
  environment.insert(environment.end(), fullPath.begin(), fullPath.end());
  environment.push_back(0);
  return environment;
}

std::vector<std::string> EnvironmentEntries(const std::vector<Byte>& block) {
  std::vector<std::string> entries;
  std::size_t at = 0;
  while (at < block.size() && block[at] != 0) {
    const auto end = std::find(block.begin() + static_cast<std::ptrdiff_t>(at), block.end(), 0);
    entries.emplace_back(block.begin() + static_cast<std::ptrdiff_t>(at), end);
    at = static_cast<std::size_t>(end - block.begin()) + 1;
  }
  return entries;
}

void FillPsp(Process& process, const StartRequest& request, std::uint16_t topOfMemory) {
  auto& bytes = process.psp.bytes;
  bytes[0] = 0xCD;  // INT 20h, the old way back to DOS
  bytes[1] = 0x20;
  PutWord(&bytes[kTopOfMemoryOffset], topOfMemory);
  PutWord(&bytes[kEnvironmentSegmentOffset], process.environmentSegment);
  bytes[kDosCallOffset] = 0xCD;  // INT 21h, RETF
  bytes[kDosCallOffset + 1] = 0x21;
  bytes[kDosCallOffset + 2] = 0xCB;
  std::copy_n(request.fcb1.begin(), kPspFcbBytes, bytes.begin() + kFirstFcbOffset);
  std::copy_n(request.fcb2.begin(), kPspFcbBytes, bytes.begin() + kSecondFcbOffset);
  const std::size_t tailBytes =
      std::min(request.commandTail.size(), toolkit::kPspSize - toolkit::kCommandTailOffset);
  std::copy_n(request.commandTail.begin(), tailBytes, bytes.begin() + toolkit::kCommandTailOffset);
  process.psp.environment = process.environment.data();
}

// DOS's file name parsing stops at these characters.
bool EndsFcbName(char character) {
  constexpr std::string_view kTerminators = ".\"/[]|<>+=;,:\\";
  return static_cast<unsigned char>(character) <= 0x20 ||
         kTerminators.find(character) != std::string_view::npos;
}

// One field of an FCB name; "*" fills the rest of the field with "?", and characters beyond
// the field's length are passed over.
void ParseFcbField(std::string_view text, std::size_t& at, Byte* field, std::size_t length) {
  std::size_t filled = 0;
  for (; at < text.size() && !EndsFcbName(text[at]); ++at) {
    if (text[at] == '*') {
      std::fill(field + filled, field + length, Byte{'?'});
      filled = length;
    } else if (filled < length) {
      field[filled++] = static_cast<Byte>(dos::Capital(text[at]));
    }
  }
}

void ParseFcbWord(std::string_view text, std::size_t& at, toolkit::FileControlBlock& fcb) {
  fcb = toolkit::BlankFcb();
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at + 1 < text.size() && text[at + 1] == ':') {
    const char letter = dos::Capital(text[at]);
    if (letter >= 'A' && letter <= 'Z') {
      fcb[0] = static_cast<Byte>(letter - 'A' + 1);
      at += 2;
    }
  }
  ParseFcbField(text, at, &fcb[1], 8);
  if (at < text.size() && text[at] == '.') ParseFcbField(text, ++at, &fcb[9], 3);
  while (at < text.size() && text[at] != ' ' && text[at] != '\t') ++at;
}

}  // namespace

void ParseFcbs(std::string_view tailText, toolkit::FileControlBlock& fcb1,
               toolkit::FileControlBlock& fcb2) {
  std::size_t at = 0;
  ParseFcbWord(tailText, at, fcb1);
  ParseFcbWord(tailText, at, fcb2);
}

std::optional<std::vector<Byte>> CopyEnvironment(toolkit::FarText block) {
  std::size_t at = 0;
  while (at < kLongestEnvironment) {
    if (block[at] == 0) return std::vector<Byte>(block, block + at + 1);
    while (at < kLongestEnvironment && block[at] != 0) ++at;
    ++at;
  }
  return std::nullopt;
}

Process* LoadProgram(SimulatedPc::Machine& machine, const StartRequest& request) {
  const ResolvedPath resolved = ResolvePath(machine, request.path);
  if (resolved.error != DosError::kNone) {
    machine.lastError = resolved.error;
    return nullptr;
  }
  const std::optional<ShortName> name = MakeShortName(resolved.name);
  DirectoryEntry* entry = name ? FindEntry(*resolved.directory, *name) : nullptr;
  constexpr Byte kNoFile = toolkit::kAttributeDirectory | toolkit::kAttributeVolumeLabel;
  if (entry == nullptr || (entry->attributes & kNoFile) != 0) {
    machine.lastError = DosError::kFileNotFound;
    return nullptr;
  }
  if (!entry->behaviour) {
    machine.lastError = DosError::kInvalidFormat;
    return nullptr;
  }

  auto process = std::make_unique<Process>();
  const std::string directory = FullPath(*resolved.directory);
  const std::string fullPath = std::string(1, static_cast<char>('A' + resolved.drive)) + ":" +
                               directory + (directory == "\\" ? "" : "\\") +
                               DisplayName(entry->name);
  process->environment = WithPathTrailer(request.environment, fullPath);

  // DOS gives the environment copy the first block that fits and the program the largest
  // one; the program needs at least the paragraphs of its image and stack.
  const auto environmentParagraphs =
      static_cast<std::uint16_t>((process->environment.size() + 15) / 16);
  const std::optional<std::uint16_t> environmentSegment =
      AllocateFirstFit(machine, environmentParagraphs, kLoadingOwner);
  const std::optional<MemoryBlock> programBlock =
      environmentSegment ? AllocateLargest(machine, kLoadingOwner) : std::nullopt;
  if (!programBlock || programBlock->paragraphs < entry->paragraphs) {
    FreeBlocksOf(machine, kLoadingOwner);
    machine.lastError = DosError::kNotEnoughMemory;
    return nullptr;
  }
  SetOwner(machine, *environmentSegment, programBlock->segment);
  SetOwner(machine, programBlock->segment, programBlock->segment);

  process->path = request.path;
  process->behaviour = entry->behaviour;
  process->pspSegment = programBlock->segment;
  process->environmentSegment = *environmentSegment;
  process->programParagraphs = entry->paragraphs;
  FillPsp(*process, request,
          static_cast<std::uint16_t>(programBlock->segment + programBlock->paragraphs));
  process->services = std::make_unique<ProgramServices>(machine, *process);
  machine.transferAddress = process->psp.bytes.data() + toolkit::kCommandTailOffset;
  machine.lastError = DosError::kNone;
  machine.processes.push_back(std::move(process));
  return machine.processes.back().get();
}

ExitStatus RunLoadedProgram(SimulatedPc::Machine& machine, Process& process,
                            const StartRequest& request) {
  RunningProgram running{process.path,
                         request.commandTail,
                         request.fcb1,
                         request.fcb2,
                         EnvironmentEntries(request.environment),
                         *process.services};
  ExitStatus status = process.behaviour(running);
  // Terminate is a normal end with its own code, whatever the behaviour returns after it.
  if (process.terminated) status = {process.terminateCode, toolkit::TerminationType::kNormal};
  FreeBlocksOf(machine, process.pspSegment);
  // DOS leaves the transfer address in the ended child's program segment. The PSP stays
  // where it was (the process record is kept), while buffers of the child's own are gone.
  machine.transferAddress = process.psp.bytes.data() + toolkit::kCommandTailOffset;
  machine.returnCode =
      static_cast<std::uint16_t>((static_cast<unsigned>(status.type) << 8) | status.code);
  return status;
}

}  // namespace simulated
