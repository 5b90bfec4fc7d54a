// Simulated PC. Toolkit code run as a tool's main routine runs, inside a program on the PC.
#pragma once

#include <functional>
#include <string_view>

#include "platform/simulated/simulated_pc.h"
#include "toolkit/toolkit_state.h"

namespace toolkit_test {

// Adds a program at `path` that runs `body` with its own toolkit data, clears the record and
// starts the program from the prompt, so the record shows only what `body` asked for.
inline void RunInProgram(simulated::SimulatedPc& pc, std::string_view path,
                         std::function<void(toolkit::Program&)> body) {
  pc.AddProgram(path, [body = std::move(body)](simulated::RunningProgram& running) {
    toolkit::Program program(running.dos);
    body(program);
    return simulated::ExitStatus{};
  });
  pc.ClearRecord();
  pc.Run(path, "");
}

}  // namespace toolkit_test
