// POSIX only. A Linux argument list turned into a DOS command tail: a list that fits reaches
// the tool as the very same arguments through its own tokenizer; a list that is refused is
// refused for the reason given, too long or holding what a tail cannot carry.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/property.h"
#include "platform/posix/posix_services.h"
#include "platform/posix/start_up.h"
#include "toolkit/frame.h"

namespace {

using fuzzing::Require;
using toolkit::Byte;

bool NeedsQuotes(const std::string& argument) {
  return argument.empty() || argument.find_first_of(" \t,;") != std::string::npos ||
         argument.front() == '"' || argument.front() == '\'';
}

bool CannotBeCarried(const std::string& argument) {
  if (argument.find('\r') != std::string::npos) return true;
  return NeedsQuotes(argument) && argument.find('"') != std::string::npos &&
         argument.find('\'') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::string> arguments(input.ConsumeIntegralInRange<std::size_t>(0, 24));
  for (std::string& argument : arguments) {
    argument = input.ConsumeRandomLengthString(40);
    // The host cannot pass a NUL inside an argument.
    argument = argument.substr(0, argument.find('\0'));
  }
  const posix::CommandTail tail = posix::BuildCommandTail(arguments);

  bool uncarried = false;
  for (const std::string& argument : arguments) uncarried = uncarried || CannotBeCarried(argument);
  if (tail.outcome == posix::CommandTail::Outcome::kUnpassable) {
    Require(uncarried, "only an argument a tail cannot carry is refused as such");
    return 0;
  }
  Require(!uncarried, "an argument a tail cannot carry is refused");
  if (tail.outcome == posix::CommandTail::Outcome::kTooLong) {
    Require(tail.text.size() > posix::kLongestCommandTail, "only a tail too long is too long");
    return 0;
  }
  Require(tail.text.size() <= posix::kLongestCommandTail, "a tail that fits is at most 126");

  posix::PosixServices dos(tail.text, std::string(2, '\0'), nullptr);
  toolkit::Program program(dos);
  toolkit::ParseCommandTail(program);
  for (std::size_t slot = 0; slot < toolkit::kArgumentSlots; ++slot) {
    const std::string got(reinterpret_cast<const char*>(program.state.args[slot]));
    const std::string want = slot < arguments.size() ? arguments[slot] : std::string();
    Require(got == want, "the tool reads back the very arguments");
  }
  return 0;
}
