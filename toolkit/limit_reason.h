// Portable. What every platform says when a fixed buffer kept a program from working on a name,
// or a program could not be started: after the name on Linux, as Unix tools say it, and in
// front of it on DOS, as DOS's own commands do ("File not found - X.DOC").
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
    case toolkit::Limit::kNameForPath:
      return "with a PATH directory in front, longer than the 63 characters of a DOS path; not "
             "looked for there";
    case toolkit::Limit::kMemory:
      return "not enough free memory to start it; not started";
    case toolkit::Limit::kNotStarted:
      return "neither the program nor the command interpreter (COMSPEC) could be started";
  }
  return "beyond a limit";
}

// The text in front of " - " and the name on DOS, without a line end: short, so that the line
// with a path behind it fits the screen's 80 columns where it can.
inline const char* DosLimitReason(toolkit::Limit limit) {
  switch (limit) {
    case toolkit::Limit::kPathLength:
      return "Path over 63 characters, not searched";
    case toolkit::Limit::kCommandTail:
      return "Word and path too long for FIND's line, not searched";
    case toolkit::Limit::kProgramName:
      return "Name too long to hand on, not started";
    case toolkit::Limit::kPathDirectory:
      return "PATH directory too long for the name, not looked in";
    case toolkit::Limit::kNameForPath:
      return "Name too long to look for in a PATH directory";
    case toolkit::Limit::kMemory:
      return "Insufficient memory to run";
    case toolkit::Limit::kNotStarted:
      break;
  }
  return "Cannot start the program or the command interpreter (COMSPEC)";
}

}  // namespace limits
