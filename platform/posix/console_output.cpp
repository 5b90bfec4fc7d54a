// POSIX only. The console on standard output.
#include "platform/posix/console_output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

#include "platform/posix/control_characters.h"

namespace posix {

namespace {

// The PC's text-mode glyphs for 00h to 1Fh, in UTF-8; 00h is a blank cell.
constexpr std::array<std::string_view, 32> kControlGlyphs{
    " ",      "\u263A", "\u263B", "\u2665", "\u2666", "\u2663", "\u2660", "\u2022",
    "\u25D8", "\u25CB", "\u25D9", "\u2642", "\u2640", "\u266A", "\u266B", "\u263C",
    "\u25BA", "\u25C4", "\u2195", "\u203C", "\u00B6", "\u00A7", "\u25AC", "\u21A8",
    "\u2191", "\u2193", "\u2192", "\u2190", "\u221F", "\u2194", "\u25B2", "\u25BC",
};
constexpr std::string_view kDeleteGlyph = "\u2302";
// The PC's text-mode glyphs for 80h to 9Fh, in UTF-8.
constexpr std::array<std::string_view, 32> kHighControlGlyphs{
    "\u00C7", "\u00FC", "\u00E9", "\u00E2", "\u00E4", "\u00E0", "\u00E5", "\u00E7",
    "\u00EA", "\u00EB", "\u00E8", "\u00EF", "\u00EE", "\u00EC", "\u00C4", "\u00C5",
    "\u00C9", "\u00E6", "\u00C6", "\u00F4", "\u00F6", "\u00F2", "\u00FB", "\u00F9",
    "\u00FF", "\u00D6", "\u00DC", "\u00A2", "\u00A3", "\u00A5", "\u20A7", "\u0192",
};

// The bytes of the UTF-8 character that `lead` begins, 1 for a byte that begins none.
std::size_t SequenceLength(unsigned char lead) {
  // C0h and C1h could only begin overlong forms, and F5h upwards only code points past U+10FFFF,
  // so none of them counts as a lead. They fall through to 1, as continuation bytes do, and the
  // teletype does not wait for more.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// The exit status of a tool whose output could not be written.
constexpr int kWriteFailedStatus = 1;

// The controls that the BIOS teletype acts on instead of showing them.
bool IsTeletypeControl(Byte character) {
  return character == 0x07 || character == 0x08 || character == 0x0A || character == 0x0D;
}

// Ends the tool after a write to its output failed with `error` (see WriteAllOrEnd). The line
// asks for no memory, since the write may fail while the tool ends for the lack of it.
[[noreturn]] void EndAfterFailedOutput(int error, std::string_view toolName) {
  // Status 141, what a shell reports for a process that SIGPIPE killed. _exit runs no destructors,
  // so no ConsoleOutput tries to flush to the failed descriptor again.
  if (error == EPIPE) _exit(128 + SIGPIPE);
  constexpr std::string_view kWhat = ": write error on standard output: ";
  const char* reason = std::strerror(error);
  iovec parts[] = {{const_cast<char*>(toolName.data()), toolName.size()},
                   {const_cast<char*>(kWhat.data()), kWhat.size()},
                   {const_cast<char*>(reason), std::strlen(reason)},
                   {const_cast<char*>("\n"), 1}};
  // Nothing is left to report a second failure to, so the result is dropped.
  [[maybe_unused]] const ssize_t ignored = writev(STDERR_FILENO, parts, 4);
  _exit(kWriteFailedStatus);
}

}  // namespace

void WriteAllOrEnd(int descriptor, const char* bytes, std::size_t count,
                   std::string_view toolName) {
  while (count != 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0) {
      // A signal came before any byte was taken, so the same bytes are tried again.
      if (errno == EINTR) continue;
      EndAfterFailedOutput(errno, toolName);
    }
    // A pipe or a terminal may take fewer bytes than asked. With 10 asked and 4 written, the next
    // call begins at the fifth byte with count 6.
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
}

std::string TeletypeText(Byte character, bool toTerminal) {
  if (toTerminal && !IsTeletypeControl(character)) {
    if (character < kControlGlyphs.size()) return std::string(kControlGlyphs[character]);
    if (character == 0x7F) return std::string(kDeleteGlyph);
  }
  return std::string(1, static_cast<char>(character));
}

std::string TeletypeHighText(Byte character) {
  // 80h is entry 0 and 9Fh entry 31; A0h and above go out unchanged.
  if (character >= 0x80 && character <= 0x9F)
    return std::string(kHighControlGlyphs[character - 0x80]);
  return std::string(1, static_cast<char>(character));
}

std::string ClearScreenSequence() {
  return "\x1b[H\x1b[2J";
}

std::string CursorSequence(Byte row, Byte column) {
  // The BIOS counts rows and columns from 0, ANSI from 1: row 0, column 0 becomes ESC[1;1H.
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

ConsoleOutput::ConsoleOutput(int descriptor, std::string toolName)
    : descriptor_(descriptor),
      toolName_(std::move(toolName)),
      toTerminal_(isatty(descriptor) == 1),
      buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)) {}

ConsoleOutput::~ConsoleOutput() {
  Flush();
}

void ConsoleOutput::DisplayOutput(Byte character) {
  const char byte = static_cast<char>(character);
  Write(std::string_view(&byte, 1));
}

void ConsoleOutput::TeletypeOutput(Byte character) {
  character_.push_back(static_cast<char>(character));
  while (!character_.empty()) {
    const auto lead = static_cast<unsigned char>(character_.front());
    const std::size_t length = lead < 0x80 ? 1 : SequenceLength(lead);
    // A held byte after the lead that is no continuation byte (80h to BFh) means the sequence can
    // no longer become whole: E2 followed by 41 is broken and must not go on waiting for a third
    // byte.
    const bool broken = std::any_of(character_.begin() + 1, character_.end(), [](char byte) {
      return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    });
    if (length > 1 && !broken && character_.size() < length) return;
    // Continuation bytes alone do not make a sequence valid: E0 80 80 has the three bytes its lead
    // promises, yet CharacterAt refuses the overlong form and gives length 1.
    const TextCharacter whole = CharacterAt(character_, 0);
    if (length > 1 && !broken && whole.length == length) {
      ShowWholeCharacter(std::string_view(character_).substr(0, length), whole.control);
      character_.erase(0, length);
      continue;
    }
    ShowByte(lead);
    character_.erase(0, 1);
  }
}

void ConsoleOutput::ShowWholeCharacter(std::string_view character, bool control) {
  if (!control) {
    Append(character);
  } else if (toTerminal_) {
    // A control of more than one byte is C2 80 to C2 9F, and there the second byte equals the code
    // point, so it picks the glyph directly.
    Append(TeletypeHighText(static_cast<Byte>(character[1])));
  } else {
    Append(VisibleText(character));
  }
}

void ConsoleOutput::ShowByte(Byte character) {
  if (toTerminal_) {
    Append(character < 0x80 ? TeletypeText(character, true) : TeletypeHighText(character));
  } else if (character == '\n' || character == '\r') {
    Append(std::string_view(reinterpret_cast<const char*>(&character), 1));
  } else {
    Append(VisibleText(std::string_view(reinterpret_cast<const char*>(&character), 1)));
  }
}

void ConsoleOutput::EndCharacter() {
  std::string held;
  // character_ is emptied before anything is shown, since ShowByte can fill the buffer and Flush
  // then calls EndCharacter again; the nested call must find nothing to send twice.
  held.swap(character_);
  for (const char byte : held) ShowByte(static_cast<Byte>(byte));
}

void ConsoleOutput::ClearScreen() {
  if (toTerminal_) Write(ClearScreenSequence());
}

void ConsoleOutput::PlaceCursor(Byte row, Byte column) {
  if (toTerminal_) Write(CursorSequence(row, column));
}

void ConsoleOutput::Flush() {
  // Held bytes go into the buffer first, so the test of used_ must come after. A flush in the
  // middle of a character therefore sends it broken into bytes.
  EndCharacter();
  if (used_ == 0) return;
  WriteAllOrEnd(descriptor_, buffer_.get(), used_, toolName_);
  used_ = 0;
}

void ConsoleOutput::FlushForTerminal() {
  if (toTerminal_) Flush();
}

void ConsoleOutput::Write(std::string_view text) {
  EndCharacter();
  Append(text);
}

void ConsoleOutput::Append(std::string_view text) {
  // used_ never exceeds kBufferSize, so the subtraction cannot wrap. With 65,530 bytes held, 6
  // more fit and a text of 10 flushes first.
  if (text.size() > kBufferSize - used_) {
    Flush();
    if (text.size() >= kBufferSize) {
      // The buffer is empty by now, so writing past it keeps the order.
      WriteAllOrEnd(descriptor_, text.data(), text.size(), toolName_);
      return;
    }
  }
  text.copy(buffer_.get() + used_, text.size());
  used_ += text.size();
}

}  // namespace posix
