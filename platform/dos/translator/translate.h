// Host tool (portable C++). The translator of the DOS programs: the MSP430 assembly that LLVM
// writes for a whole program, made into 8086 assembly for nasm under `cpu 8086`.
//
// The MSP430 is a 16-bit machine whose `int`, `size_t` and pointers are 16 bits in a 64 KiB
// address space, the tiny model of a .COM program. Each of its instructions becomes a short
// 8086 sequence, chosen from one table (translate.cpp): its registers live in 8086 registers
// or in fixed words of memory, its flags are read by what they mean, not by their bit.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace translator {

// A form the translator has no row for, or a use of the flags it cannot keep: the line, and
// why. The build stops rather than write code of another meaning.
class TranslationError : public std::runtime_error {
 public:
  TranslationError(std::size_t line, const std::string& what);
  std::size_t line;
};

struct Options {
  // The conditional jumps, counted from 0 in the order of the input, whose target lies beyond
  // the 8086's reach of 127 bytes: each becomes the inverted jump over a near one.
  std::set<std::size_t> longJumps;
};

struct Translation {
  std::string assembly;         // nasm source: sections .text, .data and .bss
  std::size_t conditionalJumps;  // how many the input holds
};

// Translates a module's MSP430 assembly, as llc -march=msp430 writes it.
Translation Translate(const std::string& msp430, const Options& options = {});

// How often each of r4 to r15 is named in the module, and how often as an address (indexed,
// indirect or auto-increment): the measure by which the registers are given their homes.
struct RegisterUse {
  std::size_t uses = 0;
  std::size_t addresses = 0;
  std::size_t bytes = 0;  // in byte-wide instructions
};
std::map<int, RegisterUse> CountRegisterUse(const std::string& msp430);

// The most stack that a call of `entry` takes: along every chain of calls from it, the return
// addresses, the registers each function pushes and the frame it makes, added up. A call
// through a register may reach any function whose address the module takes; a call out of
// the module, the run time's, is given `outside` bytes. A chain that calls itself again has
// no bound, and is refused.
struct StackUse {
  std::size_t bytes = 0;
  std::vector<std::string> chain;  // the functions of the deepest chain, `entry` first
};
StackUse DeepestStack(const std::string& msp430, const std::string& entry, std::size_t outside);

// The conditional jump of each line that nasm refused as out of range, read from the marks
// the translation writes beside each jump (`; jump N`).
std::set<std::size_t> JumpsOnLines(const std::string& assembly, const std::set<std::size_t>& lines);

}  // namespace translator
