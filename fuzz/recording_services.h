// Portable. The machine that the fuzz programs run toolkit code on: it starts no program and
// keeps the calls that the code makes, in order, for the property checks.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "support/idle_machine.h"
#include "toolkit/services.h"

namespace fuzzing {

using toolkit::Byte;

// One service call as the checks compare it: a letter for the call and its values.
struct Call {
  // T teletype, D display, G get mode, V set mode, C cursor, S select disk, E exec, R return
  // code, L limit reported.
  char kind = 0;
  std::vector<Byte> values;
  bool operator==(const Call&) const = default;
};

// The calls in a line each, the values in hexadecimal, for the report of a broken property.
inline std::string Describe(const std::vector<Call>& calls) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (const Call& call : calls) {
    text.push_back(call.kind);
    for (Byte value : call.values) {
      text += ' ';
      text += kDigits[value >> 4];
      text += kDigits[value & 0xF];
    }
    text += '\n';
  }
  return text;
}

// Keeps the calls that the properties look at; the rest do nothing, as on the idle machine.
class RecordingServices final : public test_support::IdleMachine {
 public:
  RecordingServices() { layout = {0x1000, 0x1040}; }

  void DisplayOutput(Byte character) override { calls.push_back({'D', {character}}); }
  void SelectDisk(Byte drive) override { calls.push_back({'S', {drive}}); }
  // Keeps the path, the tail from its length byte through its carriage return (at most the
  // 128 bytes of a tail) and both FCBs; nothing is ever started.
  bool LoadAndExecute(const Byte* path, const toolkit::ExecParameterBlock& block) override {
    Call call{'E', {}};
    for (const Byte* at = path; *at != 0; ++at) call.values.push_back(*at);
    call.values.push_back(0);
    for (std::size_t i = 0; i < 128; ++i) {
      call.values.push_back(block.commandTail[i]);
      if (i != 0 && block.commandTail[i] == '\r') break;
    }
    call.values.insert(call.values.end(), block.firstFcb, block.firstFcb + toolkit::kFcbSize);
    call.values.insert(call.values.end(), block.secondFcb, block.secondFcb + toolkit::kFcbSize);
    calls.push_back(call);
    return false;
  }
  std::uint16_t GetReturnCode() override {
    calls.push_back({'R', {}});
    return 0;
  }
  void ReportLimit(toolkit::Limit limit, const Byte*, std::size_t, const Byte*) override {
    calls.push_back({'L', {static_cast<Byte>(limit)}});
  }
  void TeletypeOutput(Byte character) override { calls.push_back({'T', {character}}); }
  Byte GetVideoMode() override {
    calls.push_back({'G', {}});
    return kVideoMode;
  }
  void SetVideoMode(Byte mode) override { calls.push_back({'V', {mode}}); }
  void SetCursorPosition(Byte page, Byte row, Byte column) override {
    calls.push_back({'C', {page, row, column}});
  }

  std::vector<Call> calls;
};

}  // namespace fuzzing
