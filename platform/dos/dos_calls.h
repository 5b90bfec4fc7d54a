// Real DOS. The DOS and BIOS calls that the programs of this platform make besides the
// toolkit's services: far reads, file handles, the keyboard and the end of a program. Each is
// one request through the run time's interrupt call. The code runs in real mode, where the
// program's segment is CS, DS, ES and SS alike.
#pragma once

#include <cstdint>

namespace dos {

using Byte = std::uint8_t;

inline constexpr std::uint16_t kStandardInput = 0;
inline constexpr std::uint16_t kStandardOutput = 1;
inline constexpr std::uint16_t kStandardError = 2;

// Every request goes through the one interrupt call of the run time
// (platform/dos/8086/run_time.asm), which takes the registers in a block and gives them back
// there, with the carry flag.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  std::uint16_t es = 0;     // 0: the program's own segment
  std::uint16_t carry = 0;  // FFFFh when the request failed
};
extern "C" void DosInterrupt(std::uint16_t number, Registers* registers);

// One request of interrupt `number` (21h, 10h or 16h) with AX and the registers given.
inline Registers Request(std::uint16_t number, std::uint16_t ax, std::uint16_t bx = 0,
                         std::uint16_t cx = 0, std::uint16_t dx = 0) {
  Registers registers;
  registers.ax = ax;
  registers.bx = bx;
  registers.cx = cx;
  registers.dx = dx;
  DosInterrupt(number, &registers);
  return registers;
}

inline Registers DosRequest(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                            std::uint16_t dx = 0) {
  return Request(0x21, ax, bx, cx, dx);
}

// The program's own segment.
extern "C" std::uint16_t CodeSegment();

// Copies `count` bytes from `segment`:`offset` to `into` in the program's segment.
extern "C" void CopyFromFar(std::uint16_t segment, std::uint16_t offset, void* into,
                            std::uint16_t count);

// Writes one byte into another segment.
extern "C" void WriteFarByte(std::uint16_t segment, std::uint16_t offset, Byte value);

// One byte of another segment.
inline Byte ReadFarByte(std::uint16_t segment, std::uint16_t offset) {
  Byte value = 0;
  CopyFromFar(segment, offset, &value, 1);
  return value;
}

// The offset of a position in the program's segment, as DOS takes it in DX.
inline std::uint16_t NearOffset(const void* position) {
  return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(position) & 0xFFFF);
}

// A request that names a file in DS:DX and gives a handle in AX, or DOS's error code there
// when the carry flag is set; CX holds attributes where the request takes them.
inline bool FileRequest(std::uint16_t function, std::uint16_t attributes, const Byte* path,
                        std::uint16_t& handle) {
  const Registers registers = DosRequest(function, 0, attributes, NearOffset(path));
  handle = registers.ax;
  return registers.carry == 0;
}

// 3Dh, read access. Yes with the handle in `handle`; no with DOS's error code there.
inline bool OpenForReading(const Byte* path, std::uint16_t& handle) {
  return FileRequest(0x3D00, 0, path, handle);
}

// 3Dh, write access.
inline bool OpenForWriting(const Byte* path, std::uint16_t& handle) {
  return FileRequest(0x3D01, 0, path, handle);
}

// 3Ch, ordinary attribute: creates the file or empties it.
inline bool CreateFile(const Byte* path, std::uint16_t& handle) {
  return FileRequest(0x3C00, 0, path, handle);
}

// 3Eh.
inline void CloseHandle(std::uint16_t handle) {
  DosRequest(0x3E00, handle);
}

// A request that moves `size` bytes between a handle and the buffer at DS:DX; yes with the
// count moved in `count`.
inline bool TransferRequest(std::uint16_t function, std::uint16_t handle, const Byte* buffer,
                            std::uint16_t size, std::uint16_t& count) {
  const Registers registers = DosRequest(function, handle, size, NearOffset(buffer));
  count = registers.ax;
  return registers.carry == 0;
}

// 3Fh: the count of bytes read (0 at the end of the file), or `kFailed` on failure.
inline constexpr std::uint16_t kFailed = 0xFFFF;
inline std::uint16_t ReadHandle(std::uint16_t handle, Byte* into, std::uint16_t size) {
  std::uint16_t count = 0;
  return TransferRequest(0x3F00, handle, into, size, count) ? count : kFailed;
}

// 40h: yes when every byte was written.
inline bool WriteHandle(std::uint16_t handle, const Byte* from, std::uint16_t size) {
  std::uint16_t count = 0;
  return TransferRequest(0x4000, handle, from, size, count) && count == size;
}

// 42h: moves the file position by `distance` from the start (0), the current position (1) or
// the end (2) and gives the new position; no when DOS refused. Always inline: where the
// origin and the distance are constants, the request is a few loads of registers.
[[gnu::always_inline]] inline bool Seek(std::uint16_t handle, Byte origin, std::uint32_t distance,
                                        std::uint32_t& position) {
  const Registers registers =
      DosRequest(static_cast<std::uint16_t>(0x4200 | origin), handle,
                 static_cast<std::uint16_t>(distance >> 16),
                 static_cast<std::uint16_t>(distance & 0xFFFF));
  position = static_cast<std::uint32_t>(registers.dx) << 16 | registers.ax;
  return registers.carry == 0;
}

// Moves the file position to `position` from the start: yes when DOS took it.
inline bool SeekTo(std::uint16_t handle, std::uint32_t position) {
  std::uint32_t reached = 0;
  return Seek(handle, 0, position, reached) && reached == position;
}

// 43h, sub-function 00h: the attributes of a file or directory, or no value when there is
// none of that name.
inline bool GetAttributes(const Byte* path, std::uint16_t& attributes) {
  const Registers registers = DosRequest(0x4300, 0, 0, NearOffset(path));
  attributes = registers.cx;
  return registers.carry == 0;
}

// 44h, sub-function 00h: the device information word, bit 7 set for a device.
inline bool IsDevice(std::uint16_t handle) {
  const Registers registers = DosRequest(0x4400, handle);
  return registers.carry == 0 && (registers.dx & 0x80) != 0;
}

// Interrupt 16h, function 00h: waits for a key and gives its character code.
inline Byte ReadKey() {
  return static_cast<Byte>(Request(0x16, 0).ax & 0xFF);
}

// 4Ch: never returns.
[[noreturn]] inline void Exit(Byte code) {
  DosRequest(static_cast<std::uint16_t>(0x4C00 | code));
  __builtin_unreachable();
}

}  // namespace dos
