// POSIX only. The console on standard output.
#include "platform/posix/console_output.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>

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

// The exit status of a tool whose output could not be written.
constexpr int kWriteFailedStatus = 1;

// The controls that the BIOS teletype acts on instead of showing them.
bool IsTeletypeControl(Byte character) {
  return character == 0x07 || character == 0x08 || character == 0x0A || character == 0x0D;
}

// Ends the tool after a write to its output failed with `error` (see WriteAllOrEnd). The line
// asks for no memory, since the write may fail while the tool ends for the lack of it.
[[noreturn]] void EndAfterFailedOutput(int error, std::string_view toolName) {
  if (error == EPIPE) _exit(128 + SIGPIPE);
  constexpr std::string_view kWhat = ": write error on standard output: ";
  const char* reason = std::strerror(error);
  iovec parts[] = {{const_cast<char*>(toolName.data()), toolName.size()},
                   {const_cast<char*>(kWhat.data()), kWhat.size()},
                   {const_cast<char*>(reason), std::strlen(reason)},
                   {const_cast<char*>("\n"), 1}};
  [[maybe_unused]] const ssize_t ignored = writev(STDERR_FILENO, parts, 4);
  _exit(kWriteFailedStatus);
}

}  // namespace

void WriteAllOrEnd(int descriptor, const char* bytes, std::size_t count,
                   std::string_view toolName) {
  while (count != 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      EndAfterFailedOutput(errno, toolName);
    }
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

std::string ClearScreenSequence() {
  return "\x1b[H\x1b[2J";
}

std::string CursorSequence(Byte row, Byte column) {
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
  Write(TeletypeText(character, toTerminal_));
}

void ConsoleOutput::ClearScreen() {
  if (toTerminal_) Write(ClearScreenSequence());
}

void ConsoleOutput::PlaceCursor(Byte row, Byte column) {
  if (toTerminal_) Write(CursorSequence(row, column));
}

void ConsoleOutput::Flush() {
  if (used_ == 0) return;
  WriteAllOrEnd(descriptor_, buffer_.get(), used_, toolName_);
  used_ = 0;
}

void ConsoleOutput::FlushForTerminal() {
  if (toTerminal_) Flush();
}

void ConsoleOutput::Write(std::string_view text) {
  if (text.size() > kBufferSize - used_) {
    Flush();
    if (text.size() >= kBufferSize) {
      WriteAllOrEnd(descriptor_, text.data(), text.size(), toolName_);
      return;
    }
  }
  text.copy(buffer_.get() + used_, text.size());
  used_ += text.size();
}

}  // namespace posix
