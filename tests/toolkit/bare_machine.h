// Portable. A machine with nothing behind it but a PSP and a memory layout, for the toolkit
// operations that only read or write a program's own data (the tokenizer, start-up); it
// notes what start-up and termination asked of it.
#pragma once

#include <cstdint>

#include "toolkit/services.h"
#include "toolkit/toolkit_state.h"

namespace toolkit_test {

using toolkit::Byte;

class BareMachine : public toolkit::Services {
 public:
  void DisplayOutput(Byte) override {}
  void SelectDisk(Byte) override {}
  void SetTransferAddress(Byte* area) override { transferAddress = area; }
  void ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) override {
    resizedSegment = segment;
    resizedParagraphs = paragraphs;
  }
  bool LoadAndExecute(const Byte*, const toolkit::ExecParameterBlock&) override { return false; }
  void Terminate(Byte returnCode) override { terminatedWith = returnCode; }
  std::uint16_t GetReturnCode() override { return 0; }
  bool FindFirst(const Byte*, Byte) override { return false; }
  bool FindNext() override { return false; }
  bool ShortenPath(const Byte*, std::size_t, Byte*, std::size_t) override { return false; }
  void ReportLimit(toolkit::Limit, const Byte*, std::size_t, const Byte*) override {}
  void TeletypeOutput(Byte) override {}
  Byte GetVideoMode() override { return 3; }
  void SetVideoMode(Byte) override {}
  void SetCursorPosition(Byte, Byte, Byte) override {}
  toolkit::ProgramSegmentPrefix& Psp() override { return psp; }
  toolkit::MemoryLayout Layout() const override { return layout; }

  toolkit::ProgramSegmentPrefix psp;
  toolkit::MemoryLayout layout;
  // What the frame asked of the machine; -1 while it has not asked.
  Byte* transferAddress = nullptr;
  int resizedSegment = -1;
  int resizedParagraphs = -1;
  int terminatedWith = -1;
};

}  // namespace toolkit_test
