// Simulated PC. The DOS and BIOS services one program sees while it runs.
#pragma once

#include <cstdint>

#include "platform/simulated/machine.h"

namespace simulated {

class ProgramServices final : public toolkit::Services {
 public:
  ProgramServices(SimulatedPc::Machine& machine, Process& process)
      : machine_(machine), process_(process) {}

  void DisplayOutput(Byte character) override;
  void SelectDisk(Byte drive) override;
  void SetTransferAddress(Byte* area) override;
  void ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) override;
  bool LoadAndExecute(const Byte* path, const toolkit::ExecParameterBlock& block) override;
  void Terminate(Byte returnCode) override;
  std::uint16_t GetReturnCode() override;
  std::uint16_t LastExecError() override;
  bool FindFirst(const Byte* specification, Byte attributes) override;
  bool FindNext() override;
  bool ShortenPath(const Byte* path, std::size_t length, Byte* output, std::size_t size) override;
  void ReportLimit(toolkit::Limit limit, const Byte* head, std::size_t headLength,
                   const Byte* rest) override;

  void TeletypeOutput(Byte character) override;
  Byte GetVideoMode() override;
  void SetVideoMode(Byte mode) override;
  void SetCursorPosition(Byte page, Byte row, Byte column) override;

  toolkit::ProgramSegmentPrefix& Psp() override;
  toolkit::MemoryLayout Layout() const override;

  // A tool's main routine that returned without Terminate ends as a program that returns to
  // its PSP; the record shows it.
  void EndWithoutTerminate();
  bool Terminated() const { return process_.terminated; }

 private:
  SimulatedPc::Machine& machine_;
  Process& process_;
};

}  // namespace simulated
