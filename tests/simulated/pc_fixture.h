// Simulated PC. What the tests of the simulated PC share: a program to run code in, and the
// requests such a program makes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/simulated/simulated_pc.h"
#include "support/dos_text.h"
#include "support/simulated_record.h"

namespace simulated_test {

using simulated::ExitStatus;
using simulated::RunningProgram;
using simulated::SimulatedPc;
using test_support::AsText;
using test_support::FoundName;
using test_support::FromText;
using test_support::TransferArea;
using toolkit::Byte;

// Adds a program at `path` whose behaviour is `body`, ending normally with code 0.
inline void AddBody(SimulatedPc& pc, const std::string& path,
                    std::function<void(RunningProgram&)> body, std::uint16_t paragraphs = 0x200) {
  pc.AddProgram(
      path,
      [body = std::move(body)](RunningProgram& running) {
        body(running);
        return ExitStatus{};
      },
      paragraphs);
}

// Runs `body` as a program started from the prompt.
inline void RunBody(SimulatedPc& pc, const std::string& path,
                    std::function<void(RunningProgram&)> body) {
  AddBody(pc, path, std::move(body));
  pc.Run(path, "");
}

// Gives back the memory behind the program, as the toolkit's start-up does.
inline void Shrink(toolkit::Services& dos) {
  const toolkit::MemoryLayout layout = dos.Layout();
  dos.ResizeMemoryBlock(layout.pspSegment,
                        static_cast<std::uint16_t>(layout.stackSegment - layout.pspSegment + 0x60));
}

// One load-and-execute request with its own tail and blank FCBs, passing the caller's
// environment.
struct ExecRequest {
  explicit ExecRequest(const std::string& tailText) : tail(test_support::TailBytes(tailText)) {}
  bool Start(toolkit::Services& dos, const std::string& path) {
    block.environment = dos.Psp().environment;
    block.commandTail = tail.data();
    block.firstFcb = fcb1.data();
    block.secondFcb = fcb2.data();
    return dos.LoadAndExecute(AsText(path), block);
  }
  std::vector<Byte> tail;
  toolkit::FileControlBlock fcb1 = toolkit::BlankFcb();
  toolkit::FileControlBlock fcb2 = toolkit::BlankFcb();
  toolkit::ExecParameterBlock block;
};

inline bool Exec(toolkit::Services& dos, const std::string& path,
                 const std::string& tailText = "") {
  ExecRequest request(tailText);
  return request.Start(dos, path);
}

}  // namespace simulated_test
