// Portable. FindEnvValue against a plain reading of the environment: the same answer and the
// same position, which lies inside the block whatever the entries hold.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/property.h"
#include "fuzz/recording_services.h"
#include "toolkit/launcher.h"

namespace {

using fuzzing::Require;
using toolkit::Byte;

char Upper(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 0x20) : character;
}

struct Lookup {
  bool found = false;
  std::size_t position = 0;  // offset in the block
};

// Entries are compared with the name under folding; an entry that ends first, the empty one
// that closes the block included, ends the lookup on its NUL.
Lookup ExpectedLookup(const std::string& block, const std::string& name) {
  std::size_t entry = 0;
  for (;;) {
    std::size_t i = 0;
    for (;; ++i) {
      const char have = block[entry + i];
      if (have == 0) return {false, entry + i};
      const char want = i < name.size() ? name[i] : '\0';
      if (Upper(have) != Upper(want)) break;
    }
    if (block[entry + i] == '=' && i == name.size()) return {true, entry + i + 1};
    entry = block.find('\0', entry + i) + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string name = input.ConsumeRandomLengthString(16);
  name = name.substr(0, name.find('\0'));
  // The entries as they come, NULs between them, and the empty entry that closes the block.
  std::string block = input.ConsumeRemainingBytesAsString();
  block += std::string(2, '\0');

  fuzzing::RecordingServices dos;
  toolkit::Program program(dos);
  const auto* start = reinterpret_cast<const Byte*>(block.data());
  program.state.execBlock.environment = start;
  toolkit::FarText value = nullptr;
  const bool found =
      toolkit::FindEnvValue(program, reinterpret_cast<const Byte*>(name.c_str()), value);

  const Lookup expected = ExpectedLookup(block, name);
  Require(value >= start && value < start + block.size(), "the value lies inside the block");
  Require(found == expected.found, "the answer agrees with the plain reading");
  Require(static_cast<std::size_t>(value - start) == expected.position,
          "the value's position agrees with the plain reading");
  return 0;
}
