// Portable. How a file name is written in the command tail of the text search FIND, so that
// FIND reads it back as that one name: as it is, or between double quotes, each double quote
// inside written twice, when it holds a blank, tab, comma, semicolon or double quote. FIND
// reads such a quoted name as the last of its tail, whatever quotes the word before it holds.
#pragma once

#include <cstddef>

#include "toolkit/services.h"

namespace toolkit {

// How many characters the name takes in a FIND tail: its own, or with the quotes it needs.
std::size_t FindFileNameLength(const Byte* name);

// Writes the name at `at` as FIND reads it back, quoted when it must be, and a NUL behind it;
// gives the position of that NUL. The room was checked with FindFileNameLength.
Byte* WriteFindFileName(const Byte* name, Byte* at);

}  // namespace toolkit
