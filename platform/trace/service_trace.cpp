// Simulated PC and POSIX. The one-line texts in which both record service calls.
#include "platform/trace/service_trace.h"

#include <cstdio>

namespace trace {

namespace {

// Builds the text line for a service call from the call's arguments and result, without keeping
// state between calls. The line functions share small helpers that quote names, write "no" for a
// null result and print bytes in hexadecimal. Names must end in a zero byte, because quoting reads
// up to it.
std::string Quoted(const Byte* text) {
  std::string quoted = "\"";
  for (const Byte* at = text; *at != 0; ++at) quoted += static_cast<char>(*at);
  return quoted + "\"";
}

std::string FoundOrNo(const Byte* foundName) {
  return foundName == nullptr ? std::string("no") : Quoted(foundName);
}

}  // namespace

std::size_t CommandTailBytes(const Byte* tail) {
  std::size_t count = 0;
  while (count < toolkit::kTransferAreaSize) {
    ++count;
    // The length byte is kept out of the search, because a tail of 13 characters has a length byte
    // equal to a carriage return. The bytes 01 41 0D give a count of 3.
    if (count > 1 && tail[count - 1] == '\r') break;
  }
  return count;
}

std::string HexBytes(const Byte* bytes, std::size_t count) {
  std::string text;
  // Two digits and the NUL for one byte at a time.
  char digits[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    if (i != 0) text += ' ';
    text += digits;
  }
  return text;
}

std::string ResizeLine(std::uint16_t paragraphs) {
  return "resize " + std::to_string(paragraphs);
}

std::string SetTransferAddressLine() {
  return "set-dta";
}

std::string SelectDiskLine(Byte drive) {
  return "select-disk " + std::to_string(drive);
}

std::string FindFirstLine(const Byte* specification, const Byte* foundName) {
  return "find-first " + Quoted(specification) + " -> " + FoundOrNo(foundName);
}

std::string FindNextLine(const Byte* foundName) {
  return "find-next -> " + FoundOrNo(foundName);
}

std::string ExecLine(const Byte* path, const toolkit::ExecParameterBlock& block, bool started) {
  std::string line = "exec " + Quoted(path);
  line += " tail=" + HexBytes(block.commandTail, CommandTailBytes(block.commandTail));
  // Twelve bytes cover an FCB's drive number and its name of 8 + 3 characters.
  line += " fcb1=" + HexBytes(block.firstFcb, 12);
  line += " fcb2=" + HexBytes(block.secondFcb, 12);
  return line + (started ? " -> ok" : " -> no");
}

std::string ReturnCodeLine(std::uint16_t word) {
  char digits[8];
  // Padded to four digits, so the word's high and low bytes can be read off separately: 65 gives
  // 0041.
  std::snprintf(digits, sizeof digits, "%04X", word);
  return std::string("return-code -> ") + digits;
}

std::string TerminateLine(Byte returnCode) {
  return "terminate " + std::to_string(returnCode);
}

std::string DisplayOutputLine(Byte character) {
  return "display-output " + HexBytes(&character, 1);
}

std::string TeletypeLine(Byte character) {
  return "teletype " + HexBytes(&character, 1);
}

std::string GetVideoModeLine(Byte mode) {
  return "get-video-mode -> " + std::to_string(mode);
}

std::string SetVideoModeLine(Byte mode) {
  return "set-video-mode " + std::to_string(mode);
}

std::string SetCursorLine(Byte page, Byte row, Byte column) {
  return "set-cursor " + std::to_string(page) + " " + std::to_string(row) + " " +
         std::to_string(column);
}

}  // namespace trace
