// Portable. File enumeration: the full paths of the ordinary files that a specification
// matches, one at a time.
#pragma once

#include "toolkit/toolkit_state.h"

namespace toolkit {

// Starts a new search. On yes pathBuffer holds the first match's full path and nameStart the
// start of its name part.
bool FirstMatch(Program& program, const Byte* specification);

// Goes on with the search under way. On no pathBuffer and nameStart are left as they were.
bool NextMatch(Program& program);

}  // namespace toolkit
