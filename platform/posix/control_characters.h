// POSIX only. The control characters that a host name or a typed name may hold, which a
// terminal acts on instead of showing: C0 (00h to 1Fh), DEL, and C1 (80h to 9Fh), both as a
// byte of its own and as UTF-8 (C2 80 to C2 9F).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace posix {

// How many bytes of `text` from `at` make one character, and whether it is a control. A byte
// 80h to 9Fh is a C1 control unless it continues a valid UTF-8 sequence, which is read whole.
struct TextCharacter {
  std::size_t length = 1;
  bool control = false;
};
TextCharacter CharacterAt(std::string_view text, std::size_t at);

bool HoldsControl(std::string_view text);

// The text as a line of standard error shows it: each byte of a control written as \xNN.
std::string VisibleText(std::string_view text);

// The same into `room` bytes at `out`, for a line that may ask for no memory: as much of the
// text as fits, no control cut in two. Gives the bytes written.
std::size_t WriteVisibleText(std::string_view text, char* out, std::size_t room);

}  // namespace posix
