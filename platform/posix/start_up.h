// POSIX only. What a tool receives at start on the host: its command tail, built from the
// arguments that the shell passed, and its environment block, built from the host's.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace posix {

class DirectoryCache;

// A DOS command tail carries at most 126 characters between its length byte and its carriage
// return.
inline constexpr std::size_t kLongestCommandTail = 126;

struct CommandTail {
  enum class Outcome { kFits, kTooLong, kUnpassable };
  Outcome outcome = Outcome::kFits;
  std::string text;  // the tail text, without length byte and carriage return
};

// The arguments joined with one blank. An argument that is empty, holds a blank, tab, comma or
// semicolon, or begins with a quote is put between double quotes, or between apostrophes when
// it holds a double quote, so that the tool's tokenizer gives back the very arguments. One
// that needs quotes and holds both kinds cannot be passed, nor one that holds a carriage
// return, which ends a DOS tail; they are refused, as is a text longer than a tail carries.
CommandTail BuildCommandTail(const std::vector<std::string>& arguments);

// The value of PATH that DOS programs see: Z:\, then each host element as a directory of C:
// with "/" turned into a backslash; an element too long for the launcher to put a program
// name behind it (over 50 characters) in its 8.3 form, when that is shorter. An element that is
// empty, relative (both name places under the current directory) or holds a semicolon is left out.
std::string DosPathValue(std::string_view hostPath, DirectoryCache& directories);

// The environment block: the host's entries in order, each ended by a NUL, and one more NUL.
// PATH is given its DOS value (and is added when the host has none, so the built-in commands
// are reached); COMSPEC is added as Z:\COMMAND.COM unless the host sets it. Other spellings
// of either name (Path, comspec), and entries without an equals sign that would end DOS's
// lookup before them, are left out.
std::string BuildEnvironmentBlock(const char* const* hostEnvironment, DirectoryCache& directories);

}  // namespace posix
