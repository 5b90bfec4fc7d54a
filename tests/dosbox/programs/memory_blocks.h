// Real DOS. The memory requests of the test programs that set up a machine's memory before
// they start another program.
#pragma once

#include <cstdint>

namespace test_programs {

// 48h: yes with the new block's segment in `segment`; no with the largest free block's size
// there.
inline bool Allocate(std::uint16_t paragraphs, std::uint16_t& segment) {
  std::uint16_t result = 0x4800;
  bool failed = false;
  asm volatile("int $0x21" : "+a"(result), "+b"(paragraphs), "=@ccc"(failed) : : "memory");
  segment = failed ? paragraphs : result;
  return !failed;
}

// 49h.
inline void Free(std::uint16_t segment) {
  std::uint16_t function = 0x4900;
  asm volatile("pushw %%es\n\tmovw %1, %%es\n\tint $0x21\n\tpopw %%es"
               : "+a"(function)
               : "r"(segment)
               : "cc", "memory");
}

}  // namespace test_programs
