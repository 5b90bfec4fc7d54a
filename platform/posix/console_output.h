// POSIX only. The console on standard output: DOS display output and the BIOS teletype, screen
// clearing and cursor placement, through one buffer that is flushed before a host child runs
// and at the end.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "toolkit/services.h"

namespace posix {

using toolkit::Byte;

// Writes all `count` bytes to `descriptor`, or ends the tool when a write fails. A reader that
// went away ends it at once, as it ends other Unix tools, even when SIGPIPE was ignored or
// blocked on the way in; so does an output that was closed or cannot take the text (a full
// disk), with one line on standard error that `toolName` begins and status 1, so that a caller
// never takes a cut output for a whole one.
void WriteAllOrEnd(int descriptor, const char* bytes, std::size_t count, std::string_view toolName);

// What the teletype writes for a byte. On a terminal a control character other than bell,
// backspace, line feed and carriage return is shown as the PC's glyph for it, in UTF-8; 00h
// shows as a blank. To a pipe or a file, and for every other byte, the byte itself.
std::string TeletypeText(Byte character, bool toTerminal);

// What the teletype writes on a terminal for a byte 80h or above that is no part of a valid
// UTF-8 sequence: for a C1 control (80h to 9Fh) the PC's glyph for it, in UTF-8; any other byte
// as it is.
std::string TeletypeHighText(Byte character);

// The ANSI sequences for the BIOS's mode set (clear and home) and its cursor placement.
std::string ClearScreenSequence();
std::string CursorSequence(Byte row, Byte column);

class ConsoleOutput {
 public:
  // Writes to `descriptor`; whether it is a terminal is asked once, here. `toolName` begins the
  // line that a failed write leaves on standard error.
  explicit ConsoleOutput(int descriptor, std::string toolName = "tool");
  ~ConsoleOutput();
  ConsoleOutput(const ConsoleOutput&) = delete;
  ConsoleOutput& operator=(const ConsoleOutput&) = delete;

  void DisplayOutput(Byte character);
  void TeletypeOutput(Byte character);
  // A pipe or a file has no screen: both write nothing there.
  void ClearScreen();
  void PlaceCursor(Byte row, Byte column);
  // Bytes as they are, as the built-in commands write their lines.
  void Write(std::string_view bytes);
  void Write(const char* bytes, std::size_t count) { Write(std::string_view(bytes, count)); }
  void Write(char byte) { Write(std::string_view(&byte, 1)); }
  void Flush();
  // A terminal shows what a command printed once the command ends; a pipe or a file waits for a
  // full buffer.
  void FlushForTerminal();

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  void Append(std::string_view text);
  // The teletype holds the bytes of a UTF-8 character until it is whole: a valid one goes out
  // as it is, a C1 control in UTF-8 as the PC's glyph on a terminal and as \xNN elsewhere, a
  // broken one byte by byte.
  void ShowWholeCharacter(std::string_view character, bool control);
  // One byte that is no part of a whole UTF-8 character: on a terminal the PC's glyph of a
  // control, elsewhere a control written as \xNN; the line's own ends go out as they are.
  void ShowByte(Byte character);
  // Sends a character that the teletype holds, byte by byte; before any other output.
  void EndCharacter();

  int descriptor_;
  std::string toolName_;
  bool toTerminal_;
  // Written only by Write and emptied by Flush: kBufferSize bytes, so that the lines of many
  // short commands go out in few writes.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::string character_;  // the teletype's bytes of an unfinished UTF-8 character
};

}  // namespace posix
