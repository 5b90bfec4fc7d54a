// Real DOS. The memory requests of the test programs that set up a machine's memory before
// they start another program.
#pragma once

#include <cstdint>

#include "platform/dos/dos_calls.h"

namespace test_programs {

// 48h: yes with the new block's segment in `segment`; no with the largest free block's size
// there.
inline bool Allocate(std::uint16_t paragraphs, std::uint16_t& segment) {
  const dos::Registers registers = dos::DosRequest(0x4800, paragraphs);
  const bool failed = registers.carry != 0;
  segment = failed ? registers.bx : registers.ax;
  return !failed;
}

// 49h.
inline void Free(std::uint16_t segment) {
  dos::Registers registers;
  registers.ax = 0x4900;
  registers.es = segment;
  dos::DosInterrupt(0x21, &registers);
}

}  // namespace test_programs
