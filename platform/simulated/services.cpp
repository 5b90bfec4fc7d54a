// Simulated PC. The DOS and BIOS calls of one program, each recorded as it is made.
#include <algorithm>
#include <string>

#include "platform/simulated/program_services.h"
#include "platform/trace/service_trace.h"
#include "toolkit/limit_reason.h"

namespace simulated {

namespace {

toolkit::FileControlBlock FcbAt(const Byte* fcb) {
  toolkit::FileControlBlock copy = toolkit::BlankFcb();
  if (fcb != nullptr) std::copy_n(fcb, copy.size(), copy.begin());
  return copy;
}

const Byte* FoundName(const SimulatedPc::Machine& machine, bool found) {
  return found ? machine.transferAddress + toolkit::kFoundNameOffset : nullptr;
}

}  // namespace

void ProgramServices::DisplayOutput(Byte character) {
  machine_.Note(trace::DisplayOutputLine(character));
  machine_.standardOutput += static_cast<char>(character);
}

// A drive that was not created changes nothing, as under DOS.
void ProgramServices::SelectDisk(Byte drive) {
  machine_.Note(trace::SelectDiskLine(drive));
  if (drive < machine_.drives.size() && machine_.drives[drive]) machine_.currentDrive = drive;
}

void ProgramServices::SetTransferAddress(Byte* area) {
  machine_.Note(trace::SetTransferAddressLine());
  machine_.transferAddress = area;
}

void ProgramServices::ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) {
  machine_.Note(trace::ResizeLine(paragraphs));
  machine_.lastError = ResizeBlock(machine_, segment, paragraphs);
}

// The exec line is recorded once DOS has loaded the child or refused it, before the child's
// own calls, so the record reads in the order things happened.
bool ProgramServices::LoadAndExecute(const Byte* path, const toolkit::ExecParameterBlock& block) {
  StartRequest request;
  request.path = reinterpret_cast<const char*>(path);
  request.commandTail.assign(block.commandTail,
                             block.commandTail + trace::CommandTailBytes(block.commandTail));
  request.fcb1 = FcbAt(block.firstFcb);
  request.fcb2 = FcbAt(block.secondFcb);
  // No environment given: the child gets a copy of the parent's own.
  const std::optional<std::vector<Byte>> environment =
      CopyEnvironment(block.environment != nullptr ? block.environment : process_.psp.environment);
  Process* child = nullptr;
  if (environment) {
    request.environment = *environment;
    child = LoadProgram(machine_, request);
  } else {
    machine_.lastError = DosError::kBadEnvironment;
  }
  machine_.Note(trace::ExecLine(path, block, child != nullptr));
  if (child == nullptr) return false;
  RunLoadedProgram(machine_, *child, request);
  machine_.lastError = DosError::kNone;
  return true;
}

void ProgramServices::Terminate(Byte returnCode) {
  machine_.Note(trace::TerminateLine(returnCode));
  process_.terminated = true;
  process_.terminateCode = returnCode;
}

// DOS clears the word once it has been read.
std::uint16_t ProgramServices::GetReturnCode() {
  const std::uint16_t word = machine_.returnCode;
  machine_.returnCode = 0;
  machine_.Note(trace::ReturnCodeLine(word));
  return word;
}

// Kept from the request, not a call of its own: the record does not show it.
std::uint16_t ProgramServices::LastExecError() {
  return static_cast<std::uint16_t>(machine_.lastError);
}

// The simulated DOS knows 8.3 names only: there is no longer form to shorten.
bool ProgramServices::ShortenPath(const Byte* path, std::size_t length, Byte*, std::size_t) {
  machine_.Note("shorten-path \"" + std::string(reinterpret_cast<const char*>(path), length) +
                "\" -> no");
  return false;
}

void ProgramServices::ReportLimit(toolkit::Limit limit, const Byte* head, std::size_t headLength,
                                  const Byte* rest) {
  const std::string name = std::string(reinterpret_cast<const char*>(head), headLength) +
                           reinterpret_cast<const char*>(rest);
  machine_.Note("limit \"" + name + "\": " + limits::LimitReason(limit));
}

bool ProgramServices::FindFirst(const Byte* specification, Byte attributes) {
  const bool found =
      FindFirstFile(machine_, reinterpret_cast<const char*>(specification), attributes);
  machine_.Note(trace::FindFirstLine(specification, FoundName(machine_, found)));
  return found;
}

bool ProgramServices::FindNext() {
  const bool found = FindNextFile(machine_);
  machine_.Note(trace::FindNextLine(FoundName(machine_, found)));
  return found;
}

void ProgramServices::TeletypeOutput(Byte character) {
  machine_.Note(trace::TeletypeLine(character));
  WriteTeletype(machine_.screen, character);
}

Byte ProgramServices::GetVideoMode() {
  machine_.Note(trace::GetVideoModeLine(machine_.screen.mode));
  return machine_.screen.mode;
}

void ProgramServices::SetVideoMode(Byte mode) {
  machine_.Note(trace::SetVideoModeLine(mode));
  machine_.screen.mode = mode;
  ClearScreen(machine_.screen);
}

void ProgramServices::SetCursorPosition(Byte page, Byte row, Byte column) {
  machine_.Note(trace::SetCursorLine(page, row, column));
  PlaceCursor(machine_.screen, page, row, column);
}

toolkit::ProgramSegmentPrefix& ProgramServices::Psp() {
  return process_.psp;
}

// The stack segment is the last part of the program: its share of the paragraphs is 60h.
toolkit::MemoryLayout ProgramServices::Layout() const {
  return {process_.pspSegment,
          static_cast<std::uint16_t>(process_.pspSegment + process_.programParagraphs -
                                     toolkit::kStackSegmentParagraphs)};
}

void ProgramServices::EndWithoutTerminate() {
  machine_.Note("return-without-terminate");
}

}  // namespace simulated
