// Simulated PC. Conventional memory as DOS hands it out: blocks of paragraphs, each behind a
// one-paragraph control block, between the end of DOS and the resident command interpreter
// and the 640 KB line.
#include <algorithm>

#include "platform/simulated/machine.h"

namespace simulated {

namespace {

constexpr std::uint16_t kFirstParagraph = 0x0800;  // above DOS and the prompt's resident part
constexpr std::uint16_t kEndParagraph = 0xA000;    // 640 KB

struct Gap {
  std::uint16_t start = 0;  // the paragraph that would hold the control block
  std::uint16_t usable = 0;
};

// The free stretches between blocks, each less the paragraph of its own control block.
std::vector<Gap> FreeGaps(const SimulatedPc::Machine& machine) {
  std::vector<Gap> gaps;
  std::uint32_t free = kFirstParagraph;
  const auto addGap = [&gaps, &free](std::uint32_t end) {
    if (end > free + 1) {
      gaps.push_back(
          {static_cast<std::uint16_t>(free), static_cast<std::uint16_t>(end - free - 1)});
    }
  };
  for (const MemoryBlock& block : machine.blocks) {
    addGap(block.segment - 1u);
    free = std::uint32_t{block.segment} + block.paragraphs;
  }
  addGap(kEndParagraph);
  return gaps;
}

std::uint16_t Place(SimulatedPc::Machine& machine, const Gap& gap, std::uint16_t paragraphs,
                    std::uint16_t owner) {
  const auto segment = static_cast<std::uint16_t>(gap.start + 1);
  const MemoryBlock block{segment, paragraphs, owner};
  const auto at = std::lower_bound(
      machine.blocks.begin(), machine.blocks.end(), segment,
      [](const MemoryBlock& existing, std::uint16_t value) { return existing.segment < value; });
  machine.blocks.insert(at, block);
  return segment;
}

}  // namespace

std::uint16_t LargestFreeParagraphs(const SimulatedPc::Machine& machine) {
  std::uint16_t largest = 0;
  for (const Gap& gap : FreeGaps(machine)) largest = std::max(largest, gap.usable);
  return largest;
}

std::optional<std::uint16_t> AllocateFirstFit(SimulatedPc::Machine& machine,
                                              std::uint16_t paragraphs, std::uint16_t owner) {
  for (const Gap& gap : FreeGaps(machine)) {
    if (gap.usable >= paragraphs) return Place(machine, gap, paragraphs, owner);
  }
  return std::nullopt;
}

std::optional<MemoryBlock> AllocateLargest(SimulatedPc::Machine& machine, std::uint16_t owner) {
  const std::vector<Gap> gaps = FreeGaps(machine);
  const auto largest = std::max_element(
      gaps.begin(), gaps.end(), [](const Gap& a, const Gap& b) { return a.usable < b.usable; });
  if (largest == gaps.end()) return std::nullopt;
  return MemoryBlock{Place(machine, *largest, largest->usable, owner), largest->usable, owner};
}

// As DOS's resize: a block grows only into the free paragraphs right behind it; one that
// cannot grow so far keeps its size.
DosError ResizeBlock(SimulatedPc::Machine& machine, std::uint16_t segment,
                     std::uint16_t paragraphs) {
  const auto block = std::find_if(machine.blocks.begin(), machine.blocks.end(),
                                  [segment](const MemoryBlock& b) { return b.segment == segment; });
  if (block == machine.blocks.end()) return DosError::kInvalidMemoryBlock;
  const auto next = std::next(block);
  const std::uint32_t limit = next == machine.blocks.end() ? kEndParagraph : next->segment - 1u;
  if (std::uint32_t{segment} + paragraphs > limit) return DosError::kNotEnoughMemory;
  block->paragraphs = paragraphs;
  return DosError::kNone;
}

void SetOwner(SimulatedPc::Machine& machine, std::uint16_t segment, std::uint16_t owner) {
  for (MemoryBlock& block : machine.blocks) {
    if (block.segment == segment) block.owner = owner;
  }
}

void FreeBlocksOf(SimulatedPc::Machine& machine, std::uint16_t owner) {
  std::erase_if(machine.blocks, [owner](const MemoryBlock& block) { return block.owner == owner; });
}

}  // namespace simulated
