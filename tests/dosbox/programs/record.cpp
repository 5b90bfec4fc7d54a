// Real DOS. RECORD.COM, a test program: appends to RECORD.OUT one line for each run, the
// command tail it was given (length byte, text and carriage return) and the drive, name and
// extension of both FCBs, in hexadecimal, then ends with 42.
#include <array>
#include <cstdint>

#include "platform/dos/dos_calls.h"
#include "platform/dos/dos_services.h"

namespace {

using toolkit::Byte;

constexpr std::size_t kFirstFcb = 0x5C;
constexpr std::size_t kSecondFcb = 0x6C;
constexpr std::size_t kFcbShown = 12;

// Room for the longest line: 128 tail bytes and two FCBs, two digits each, and the marks.
using Line = std::array<Byte, 2 * (128 + 2 * kFcbShown) + 16>;

void AppendHex(Line& line, std::size_t& used, const Byte* bytes, std::size_t count) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < count; ++i) {
    line[used++] = static_cast<Byte>(kDigits[bytes[i] >> 4]);
    line[used++] = static_cast<Byte>(kDigits[bytes[i] & 0x0F]);
  }
}

void AppendText(Line& line, std::size_t& used, const char* text) {
  while (*text != 0) line[used++] = static_cast<Byte>(*text++);
}

}  // namespace

extern "C" [[gnu::used]] void DosMain() {
  dos::DosServices services;
  const auto& psp = services.Psp().bytes;
  Line line{};
  std::size_t used = 0;
  AppendText(line, used, "T=");
  const std::size_t tailLength = psp[0x80] > 126 ? 126 : psp[0x80];
  AppendHex(line, used, psp.data() + 0x80, tailLength + 2);
  AppendText(line, used, " 1=");
  AppendHex(line, used, psp.data() + kFirstFcb, kFcbShown);
  AppendText(line, used, " 2=");
  AppendHex(line, used, psp.data() + kSecondFcb, kFcbShown);
  AppendText(line, used, "\r\n");

  const Byte name[] = {'R', 'E', 'C', 'O', 'R', 'D', '.', 'O', 'U', 'T', 0};
  std::uint16_t handle = 0;
  std::uint32_t end = 0;
  if (dos::OpenForWriting(name, handle)) {
    dos::Seek(handle, 2, 0, end);
  } else if (!dos::CreateFile(name, handle)) {
    dos::Exit(0xFE);
  }
  dos::WriteHandle(handle, line.data(), static_cast<std::uint16_t>(used));
  dos::CloseHandle(handle);
  dos::Exit(42);
}
