// Host tool (portable C++). `translate MODULE.s OUT.asm [NASM-ERRORS]`: writes the 8086
// assembly of a module's MSP430 assembly. Given the errors of nasm's last run on OUT.asm, the
// jumps it refused as out of range become long ones, beside those that were long already, so
// that the build reaches a translation nasm takes in a few rounds. `translate --count
// MODULE.s` prints how often each register is used, the measure of their homes.
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>

#include "platform/dos/translator/translate.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The jumps made long in an earlier translation, from its first line.
std::set<std::size_t> EarlierLongJumps(const std::string& assembly) {
  std::set<std::size_t> jumps;
  std::istringstream first(assembly.substr(0, assembly.find('\n')));
  std::string word;
  first >> word >> word >> word;  // "; long jumps:"
  for (std::size_t jump = 0; first >> jump;) jumps.insert(jump);
  return jumps;
}

// The lines of OUT.asm that nasm refused a short jump on.
std::set<std::size_t> RefusedLines(const std::string& errors, const std::string& output) {
  std::set<std::size_t> lines;
  const std::string name = output.substr(output.find_last_of('/') + 1);
  std::istringstream text(errors);
  const std::regex refused(R"(^(.*):([0-9]+): error: short (jump|relative jump) .*out of range.*)");
  for (std::string line; std::getline(text, line);) {
    std::smatch match;
    if (!std::regex_match(line, match, refused)) continue;
    const std::string file = match[1].str();
    if (file.size() >= name.size() && file.compare(file.size() - name.size(), name.size(), name) == 0)
      lines.insert(std::stoul(match[2].str()));
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--count") {
      for (const auto& [reg, use] : translator::CountRegisterUse(ReadAll(argv[2])))
        std::cout << "r" << reg << " " << use.uses << " uses, " << use.addresses
                  << " as an address, " << use.bytes << " in bytes\n";
      return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--stack") {
      // A run-time routine: its return address, the registers it saves, and an interrupt's
      // frame and what DOS or the BIOS pushes on the caller's stack before it changes stacks.
      constexpr std::size_t kRunTimeCall = 64;
      const translator::StackUse use =
          translator::DeepestStack(ReadAll(argv[2]), "DosMain", kRunTimeCall);
      std::cout << use.bytes;
      for (const std::string& function : use.chain) std::cout << " " << function;
      std::cout << "\n";
      return 0;
    }
    if (argc != 3 && argc != 4) {
      std::cerr << "usage: translate MODULE.s OUT.asm [NASM-ERRORS] | translate --count MODULE.s"
                   " | translate --stack MODULE.s\n";
      return 2;
    }
    translator::Options options;
    if (argc == 4) {
      const std::string earlier = ReadAll(argv[2]);
      options.longJumps = EarlierLongJumps(earlier);
      const auto refused = RefusedLines(ReadAll(argv[3]), argv[2]);
      if (refused.empty()) {
        std::cerr << "translate: nasm refused " << argv[2] << " for another reason\n";
        return 1;
      }
      for (std::size_t jump : translator::JumpsOnLines(earlier, refused)) options.longJumps.insert(jump);
    }
    const translator::Translation translation = translator::Translate(ReadAll(argv[1]), options);
    std::ofstream out(argv[2], std::ios::binary);
    out << "; long jumps:";
    for (std::size_t jump : options.longJumps) out << " " << jump;
    out << "\n" << translation.assembly;
    if (!out) throw std::runtime_error(std::string("cannot write ") + argv[2]);
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "translate: " << argv[1] << ": " << error.what() << "\n";
    return 1;
  }
}
