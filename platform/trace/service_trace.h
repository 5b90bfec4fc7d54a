// Simulated PC and POSIX. The one-line texts in which both record service calls.
//
// The simulated PC keeps every call in its record; the POSIX personality appends the traced
// ones to the file that DOSTRACE names. Both use these lines, so a record read in a test and a
// trace read from a real run look alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "toolkit/services.h"

namespace trace {

using toolkit::Byte;

std::string ResizeLine(std::uint16_t paragraphs);                             // resize 160
std::string SetTransferAddressLine();                                         // set-dta
std::string SelectDiskLine(Byte drive);                                       // select-disk 2
std::string FindFirstLine(const Byte* specification, const Byte* foundName);  // null: no
std::string FindNextLine(const Byte* foundName);                              // null: no
// exec "PATH" tail=HEX fcb1=HEX fcb2=HEX -> ok: the tail from its length byte through its
// first carriage return (at most 128 bytes), each FCB's first 12 bytes.
std::string ExecLine(const Byte* path, const toolkit::ExecParameterBlock& block, bool started);
std::string ReturnCodeLine(std::uint16_t word);  // return-code -> 0041
std::string TerminateLine(Byte returnCode);      // terminate 0

// Calls that only the simulated PC records.
std::string DisplayOutputLine(Byte character);                // display-output 41
std::string TeletypeLine(Byte character);                     // teletype 41
std::string GetVideoModeLine(Byte mode);                      // get-video-mode -> 3
std::string SetVideoModeLine(Byte mode);                      // set-video-mode 3
std::string SetCursorLine(Byte page, Byte row, Byte column);  // set-cursor 0 4 9

// How many bytes of a command tail DOS reads: the length byte, the text and its first carriage
// return, never more than 128, so a tail without a carriage return is not read past its buffer.
std::size_t CommandTailBytes(const Byte* tail);

// Bytes as two upper-case hexadecimal digits separated by single blanks.
std::string HexBytes(const Byte* bytes, std::size_t count);

}  // namespace trace
