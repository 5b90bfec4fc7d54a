// Portable. The DOS and BIOS services that the toolkit rests on, as one interface.
//
// The toolkit reaches the machine only through `Services`: the DOS function calls of
// interrupt 21h, the BIOS video calls of interrupt 10h, and what a program sees of itself
// (its program segment prefix and its memory layout). Three platforms stand behind it: the
// simulated PC used by the tests, the POSIX personality that runs the tools on Linux, and real
// DOS, where each call is the interrupt it names. Nothing here names a host type.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace toolkit {

using Byte = std::uint8_t;

// In our flat build a far reference (segment and offset) is a plain pointer; a segment that
// holds a text block, such as the environment, is a pointer to its first byte.
using FarText = const Byte*;

// The DOS load-and-execute parameter block, fields in DOS's order.
struct ExecParameterBlock {
  FarText environment = nullptr;  // the environment block every child receives
  Byte* commandTail = nullptr;    // length byte, text, carriage return
  Byte* firstFcb = nullptr;
  Byte* secondFcb = nullptr;
};

inline constexpr std::size_t kPspSize = 256;
inline constexpr std::size_t kCommandTailOffset = 0x80;  // the length byte; the text follows
inline constexpr std::size_t kFcbSize = 37;

// The program segment prefix. `bytes` is the DOS layout (the command tail's length byte at
// 80h, its text from 81h). The environment segment, a word at 2Ch under DOS, is kept beside
// the bytes because a flat reference does not fit in a word.
struct ProgramSegmentPrefix {
  std::array<Byte, kPspSize> bytes{};
  FarText environment = nullptr;
};

// What `StartUp` needs to compute the memory it keeps: the paragraph of the PSP and the
// paragraph at which the program's stack segment begins (the last part of the program).
struct MemoryLayout {
  std::uint16_t pspSegment = 0;
  std::uint16_t stackSegment = 0;
};

// The paragraphs of the stack segment: `StartUp` keeps the program's memory up to this many
// paragraphs past `stackSegment`, so each platform reports the stack segment this far below
// the end of the program's memory. 60h paragraphs, 1,536 bytes.
inline constexpr std::uint16_t kStackSegmentParagraphs = 0x60;

// Termination types in the high byte of the get-return-code word.
enum class TerminationType : Byte { kNormal = 0, kControlC = 1, kCriticalError = 2, kResident = 3 };

// Attribute bits of directory entries, as DOS defines them.
enum FileAttribute : Byte {
  kAttributeReadOnly = 0x01,
  kAttributeHidden = 0x02,
  kAttributeSystem = 0x04,
  kAttributeVolumeLabel = 0x08,
  kAttributeDirectory = 0x10,
  kAttributeArchive = 0x20,
};

// Layout of the DOS find-file transfer area: DOS's search state in the first 21 bytes, then
// the found entry's attribute, time, date and size, then its NUL-terminated name.
inline constexpr std::size_t kTransferAreaSize = 128;
inline constexpr std::size_t kSearchStateSize = 21;
inline constexpr std::size_t kFoundAttributeOffset = 0x15;
inline constexpr std::size_t kFoundNameOffset = 0x1E;
inline constexpr std::size_t kFoundNameSize = 13;

// The limits of the fixed buffers that a program reports when they keep it from doing part of
// its work, rather than acting on a shortened name.
enum class Limit : Byte {
  kPathLength,     // the path does not fit the 64 bytes of a DOS path with its NUL
  kCommandTail,    // with the rest of its command tail, the path does not fit 126 characters
  kProgramName,    // the name cannot be passed whole as a candidate path or to the interpreter
  kPathDirectory,  // a PATH directory leaves no room in a DOS path for the name behind it
  kNameForPath,    // the name leaves no room in a DOS path for a PATH directory in front
  kMemory,         // DOS refused a candidate for lack of memory, and none started
  kNotStarted,     // neither a candidate nor the command interpreter could be started
};

// The error code of a load-and-execute request that DOS refused for lack of memory.
inline constexpr std::uint16_t kNotEnoughMemory = 8;

class Services {
 public:
  virtual ~Services() = default;

  // DOS, interrupt 21h.
  virtual void DisplayOutput(Byte character) = 0;   // 02h
  virtual void SelectDisk(Byte drive) = 0;          // 0Eh, 0 = A
  virtual void SetTransferAddress(Byte* area) = 0;  // 1Ah
  virtual void ResizeMemoryBlock(std::uint16_t segment, std::uint16_t paragraphs) = 0;  // 4Ah
  // 4Bh, sub-function 00h: yes when the child ran and has ended. A path that names a device
  // is no program and is never loaded: no.
  virtual bool LoadAndExecute(const Byte* path, const ExecParameterBlock& block) = 0;
  // Not a call of its own: the error code (AX) with which DOS refused the last 4Bh request,
  // 0 when it started. A path refused as a device gives 2, file not found.
  virtual std::uint16_t LastExecError() = 0;
  // 4Ch. Records the program's end; the caller returns at once, since nothing may follow it.
  virtual void Terminate(Byte returnCode) = 0;
  virtual std::uint16_t GetReturnCode() = 0;  // 4Dh
  // 4Eh and 4Fh fill the area given to SetTransferAddress, which must hold 128 bytes.
  virtual bool FindFirst(const Byte* specification, Byte attributes) = 0;
  virtual bool FindNext() = 0;

  // Not in DOS 2, whose names are 8.3 already. Writes `path` to `output` (`size` bytes) with
  // its first `length` characters, which name an existing file or directory, in their 8.3
  // form and the rest as it is, when that is shorter and fits with its NUL. No, and `output`
  // untouched, otherwise. `path` and `output` may be the same buffer.
  virtual bool ShortenPath(const Byte* path, std::size_t length, Byte* output,
                           std::size_t size) = 0;
  // Not a DOS call: tells the user, on the error output, that `limit` kept the program from
  // working on a name (its first `headLength` characters at `head`, then the NUL-ended
  // `rest`), which was therefore left alone; or that the program of that name could not be
  // started (kMemory, kNotStarted).
  virtual void ReportLimit(Limit limit, const Byte* head, std::size_t headLength,
                           const Byte* rest) = 0;

  // BIOS video, interrupt 10h.
  virtual void TeletypeOutput(Byte character) = 0;                       // 0Eh
  virtual Byte GetVideoMode() = 0;                                       // 0Fh
  virtual void SetVideoMode(Byte mode) = 0;                              // 00h
  virtual void SetCursorPosition(Byte page, Byte row, Byte column) = 0;  // 02h

  // What the running program sees of itself.
  virtual ProgramSegmentPrefix& Psp() = 0;
  virtual MemoryLayout Layout() const = 0;
};

}  // namespace toolkit
