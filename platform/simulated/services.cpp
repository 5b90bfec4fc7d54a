// Simulated PC. The DOS and BIOS calls of one program, each recorded as it is made.
#include "platform/simulated/program_services.h"

#include "platform/trace/service_trace.h"

namespace simulated {

void ProgramServices::DisplayOutput(Byte character) {
  machine_.Note(trace::DisplayOutputLine(character));
  machine_.standardOutput += static_cast<char>(character);
}

void ProgramServices::SelectDisk(Byte drive) { machine_.Note(trace::SelectDiskLine(drive)); }

void ProgramServices::SetTransferAddress(Byte* area) {
  machine_.Note(trace::SetTransferAddressLine());
  machine_.transferAddress = area;
}

void ProgramServices::ResizeMemoryBlock(std::uint16_t, std::uint16_t paragraphs) {
  machine_.Note(trace::ResizeLine(paragraphs));
}

bool ProgramServices::LoadAndExecute(const Byte* path, const toolkit::ExecParameterBlock& block) {
  machine_.Note(trace::ExecLine(path, block, false));
  return false;
}

void ProgramServices::Terminate(Byte returnCode) {
  machine_.Note(trace::TerminateLine(returnCode));
  process_.terminated = true;
  process_.terminateCode = returnCode;
}

std::uint16_t ProgramServices::GetReturnCode() {
  const std::uint16_t word = machine_.returnCode;
  machine_.returnCode = 0;
  machine_.Note(trace::ReturnCodeLine(word));
  return word;
}

bool ProgramServices::FindFirst(const Byte* specification, Byte) {
  machine_.Note(trace::FindFirstLine(specification, nullptr));
  return false;
}

bool ProgramServices::FindNext() {
  machine_.Note(trace::FindNextLine(nullptr));
  return false;
}

void ProgramServices::TeletypeOutput(Byte character) {
  machine_.Note(trace::TeletypeLine(character));
}

Byte ProgramServices::GetVideoMode() {
  machine_.Note(trace::GetVideoModeLine(machine_.screen.mode));
  return machine_.screen.mode;
}

void ProgramServices::SetVideoMode(Byte mode) {
  machine_.Note(trace::SetVideoModeLine(mode));
  machine_.screen.mode = mode;
}

void ProgramServices::SetCursorPosition(Byte page, Byte row, Byte column) {
  machine_.Note(trace::SetCursorLine(page, row, column));
}

toolkit::ProgramSegmentPrefix& ProgramServices::Psp() { return process_.psp; }

toolkit::MemoryLayout ProgramServices::Layout() const {
  return {process_.pspSegment, process_.pspSegment};
}

}  // namespace simulated
