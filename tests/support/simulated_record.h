// Simulated PC. Readings of the PC's record and of command tails that several tests share.
#pragma once

#include <string>
#include <vector>

#include "platform/simulated/simulated_pc.h"

namespace test_support {

// Every character that went to the screen by teletype output, in order.
inline std::string Teletyped(const simulated::SimulatedPc& pc) {
  std::string text;
  for (const std::string& line : pc.RecordOf("teletype ")) {
    text += static_cast<char>(std::stoi(line.substr(9), nullptr, 16));
  }
  return text;
}

// Every load-and-execute request in the record, as "PATH -> ok" or "PATH -> no".
inline std::vector<std::string> ExecRequests(const simulated::SimulatedPc& pc) {
  std::vector<std::string> requests;
  for (const std::string& line : pc.RecordOf("exec ")) {
    const std::size_t open = line.find('"');
    const std::size_t close = line.find('"', open + 1);
    requests.push_back(line.substr(open + 1, close - open - 1) + line.substr(line.rfind(" -> ")));
  }
  return requests;
}

// A command tail as DOS hands it over: length byte, text, carriage return.
inline std::vector<toolkit::Byte> TailBytes(const std::string& text) {
  const std::string tail = static_cast<char>(text.size()) + text + '\r';
  return std::vector<toolkit::Byte>(tail.begin(), tail.end());
}

// The text of a command tail: the characters that its length byte counts.
inline std::string TailText(const std::vector<toolkit::Byte>& commandTail) {
  return std::string(commandTail.begin() + 1, commandTail.begin() + 1 + commandTail[0]);
}

}  // namespace test_support
