// Portable. What every platform says when a fixed buffer kept a program from working on a name.
#pragma once

#include "toolkit/services.h"

namespace limits {

// The text that follows the name in the report, without a line end.
inline const char* LimitReason(toolkit::Limit limit) {
  switch (limit) {
    case toolkit::Limit::kPathLength:
      return "longer than the 63 characters of a DOS path; not searched";
    case toolkit::Limit::kCommandTail:
      return "with the word, longer than the 120 characters that FIND's command tail holds for "
             "both; not searched";
    case toolkit::Limit::kProgramName:
      return "cannot be passed whole in a DOS path (63 characters) or in the command "
             "interpreter's command line; not started";
    case toolkit::Limit::kPathDirectory:
      return "with the program's name, longer than the 63 characters of a DOS path; not looked "
             "in";
  }
  return "beyond a limit";
}

}  // namespace limits
