// Portable. The base of the test machines: a machine on which nothing happens. Every call does
// nothing and answers as a machine with no files, no programs and no shorter names would (no,
// return code 0, video mode 3); the program sees `psp` and `layout`. A test machine overrides
// only the calls it watches or answers otherwise, so a new service needs one default here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/services.h"

namespace test_support {

class IdleMachine : public toolkit::Services {
 public:
  using Byte = toolkit::Byte;
  static constexpr Byte kVideoMode = 3;

  void DisplayOutput(Byte) override {}
  void SelectDisk(Byte) override {}
  void SetTransferAddress(Byte*) override {}
  void ResizeMemoryBlock(std::uint16_t, std::uint16_t) override {}
  bool LoadAndExecute(const Byte*, const toolkit::ExecParameterBlock&) override { return false; }
  void Terminate(Byte) override {}
  std::uint16_t GetReturnCode() override { return 0; }
  std::uint16_t LastExecError() override { return 0; }
  bool FindFirst(const Byte*, Byte) override { return false; }
  bool FindNext() override { return false; }
  bool ShortenPath(const Byte*, std::size_t, Byte*, std::size_t) override { return false; }
  void ReportLimit(toolkit::Limit, const Byte*, std::size_t, const Byte*) override {}
  void TeletypeOutput(Byte) override {}
  Byte GetVideoMode() override { return kVideoMode; }
  void SetVideoMode(Byte) override {}
  void SetCursorPosition(Byte, Byte, Byte) override {}
  toolkit::ProgramSegmentPrefix& Psp() override { return psp; }
  toolkit::MemoryLayout Layout() const override { return layout; }

  toolkit::ProgramSegmentPrefix psp{};
  toolkit::MemoryLayout layout{};
};

}  // namespace test_support
