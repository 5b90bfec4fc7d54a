// Portable. A machine with nothing behind it but a PSP and a memory layout, for the toolkit
// operations that only read or write a program's own data (the tokenizer, start-up); it
// notes what start-up and termination asked of it.
#pragma once

#include <cstdint>

#include "support/idle_machine.h"
#include "toolkit/toolkit_state.h"

namespace toolkit_test {

using toolkit::Byte;

class BareMachine : public test_support::IdleMachine {
 public:
  void SetTransferAddress(Byte* area) override { transferAddress = area; }
  void ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) override {
    resizedSegment = segment;
    resizedParagraphs = paragraphs;
  }
  void Terminate(Byte returnCode) override { terminatedWith = returnCode; }

  // What the frame asked of the machine; -1 while it has not asked.
  Byte* transferAddress = nullptr;
  int resizedSegment = -1;
  int resizedParagraphs = -1;
  int terminatedWith = -1;
};

}  // namespace toolkit_test
