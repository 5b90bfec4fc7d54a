// Real DOS. The toolkit's services on a real DOS: interrupts 21h and 10h, the program's own
// PSP and its memory layout as a .COM program.
#pragma once

#include <array>
#include <cstdint>

#include "platform/start_record/start_outcome.h"
#include "toolkit/services.h"

namespace dos {

// The environment copied into the program's segment, where the toolkit's near references
// can read it: whole entries only, ended by the empty entry. 2 KiB.
inline constexpr std::size_t kEnvironmentCopySize = 2048;

class DosServices final : public toolkit::Services {
 public:
  // Copies the PSP and the environment; the program's segment is the PSP's. `toolName` is the
  // name that the program's messages give it.
  explicit DosServices(const char* toolName = "");

  void DisplayOutput(toolkit::Byte character) override;
  void SelectDisk(toolkit::Byte drive) override;
  void SetTransferAddress(toolkit::Byte* area) override;
  void ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) override;
  bool LoadAndExecute(const toolkit::Byte* path, const toolkit::ExecParameterBlock& block) override;
  void Terminate(toolkit::Byte returnCode) override;
  std::uint16_t GetReturnCode() override;
  std::uint16_t LastExecError() override;
  bool FindFirst(const toolkit::Byte* specification, toolkit::Byte attributes) override;
  bool FindNext() override;
  bool ShortenPath(const toolkit::Byte* path, std::size_t length, toolkit::Byte* output,
                   std::size_t size) override;
  void ReportLimit(toolkit::Limit limit, const toolkit::Byte* head, std::size_t headLength,
                   const toolkit::Byte* rest) override;
  void TeletypeOutput(toolkit::Byte character) override;
  toolkit::Byte GetVideoMode() override;
  void SetVideoMode(toolkit::Byte mode) override;
  void SetCursorPosition(toolkit::Byte page, toolkit::Byte row, toolkit::Byte column) override;
  toolkit::ProgramSegmentPrefix& Psp() override { return psp_; }
  toolkit::MemoryLayout Layout() const override;
  // Makes a tail of "/?" alone an empty one, on which a tool prints its usage.
  void TakeHelpRequest();

 private:
  std::uint16_t segment_;
  std::uint16_t environmentSegment_;  // PSP word 2Ch, handed to every child unchanged
  toolkit::ProgramSegmentPrefix psp_;
  std::array<toolkit::Byte, kEnvironmentCopySize> environment_{};
  const char* toolName_;
  starts::StartOutcome starts_;  // since the last fetch of the return code
  std::uint16_t execError_ = 0;  // AX of the last load-and-execute request, 0 when it started
  bool memoryReported_ = false;  // a refusal for memory has been said
  // Standard error has named work that could not be done: the program then ends with 2, not 0.
  bool workNotDone_ = false;
};

// Copies the environment at `segment` into `copy`: each entry that fits whole with the empty
// entry behind it, in order, until the first that does not. A cut entry could give PATH or
// COMSPEC a value that names another program; a left-out one is only not found.
void CopyEnvironment(std::uint16_t segment, std::array<toolkit::Byte, kEnvironmentCopySize>& copy);

// Runs a tool's main routine on this machine, the tool called `name` in its messages. The
// routine ends the program.
[[noreturn]] void RunTool(const char* name, void (*mainRoutine)(toolkit::Services&));

}  // namespace dos
