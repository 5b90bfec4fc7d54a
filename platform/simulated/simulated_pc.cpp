// Simulated PC. The interface the tests use, over the machine model.
#include "platform/simulated/simulated_pc.h"

#include <stdexcept>

#include "platform/simulated/machine.h"
#include "platform/simulated/program_services.h"

namespace simulated {

SimulatedPc::Machine::Machine() = default;

Behaviour ToolBehaviour(void (*mainRoutine)(toolkit::Services&)) {
  return [mainRoutine](RunningProgram& program) {
    mainRoutine(program.dos);
    return ExitStatus{};
  };
}

SimulatedPc::SimulatedPc() : machine_(std::make_unique<Machine>()) {}
SimulatedPc::~SimulatedPc() = default;

void SimulatedPc::CreateDrive(char) {}
void SimulatedPc::SetCurrentDrive(char) {}
char SimulatedPc::CurrentDrive() const { return 'C'; }
void SimulatedPc::SetCurrentDirectory(char, std::string_view) {}
std::string SimulatedPc::CurrentDirectory(char) const { return "\\"; }
void SimulatedPc::MakeDirectory(std::string_view, Byte) {}
void SimulatedPc::AddFile(std::string_view, std::string_view, Byte) {}
void SimulatedPc::AddProgram(std::string_view, Behaviour, std::uint16_t) {}
void SimulatedPc::AddEnvironmentEntry(std::string_view entry) {
  machine_->environment.emplace_back(entry);
}
ExitStatus SimulatedPc::Run(std::string_view, std::string_view) {
  throw std::invalid_argument("the simulated PC cannot start programs yet");
}
const std::vector<std::string>& SimulatedPc::Record() const { return machine_->record; }
std::vector<std::string> SimulatedPc::RecordOf(std::string_view prefix) const {
  std::vector<std::string> lines;
  for (const std::string& line : machine_->record) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}
void SimulatedPc::ClearRecord() { machine_->record.clear(); }
const std::string& SimulatedPc::StandardOutput() const { return machine_->standardOutput; }
std::string SimulatedPc::ScreenRow(int row) const {
  const auto& cells = machine_->screen.cells[static_cast<std::size_t>(row)];
  return std::string(cells.begin(), cells.end());
}
int SimulatedPc::CursorRow() const { return machine_->screen.row; }
int SimulatedPc::CursorColumn() const { return machine_->screen.column; }
Byte SimulatedPc::VideoMode() const { return machine_->screen.mode; }
DosError SimulatedPc::LastError() const { return machine_->lastError; }
std::uint16_t SimulatedPc::LargestFreeBlock() const { return 0; }
const Byte* SimulatedPc::TransferAddress() const { return machine_->transferAddress; }

}  // namespace simulated
