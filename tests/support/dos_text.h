// Portable. Host strings as the NUL-ended texts of 8-bit characters that the services take and
// give.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "toolkit/services.h"

namespace test_support {

// The text of a string, valid while the string lives and is not changed.
inline const toolkit::Byte* AsText(const std::string& text) {
  return reinterpret_cast<const toolkit::Byte*>(text.c_str());
}

// The text of a NUL-ended string, valid as long as that string; a literal stays valid.
inline const toolkit::Byte* AsText(const char* text) {
  return reinterpret_cast<const toolkit::Byte*>(text);
}

inline std::string FromText(const toolkit::Byte* text) {
  return reinterpret_cast<const char*>(text);
}

using TransferArea = std::array<toolkit::Byte, toolkit::kTransferAreaSize>;

// The name that the last find-first or find-next left in the transfer area.
inline std::string FoundName(const TransferArea& area) {
  return FromText(area.data() + toolkit::kFoundNameOffset);
}

// Every name that one search yields, find-first and then find-next until no; `area` is the
// transfer area the services were given.
inline std::vector<std::string> FoundNames(toolkit::Services& dos, const TransferArea& area,
                                           const std::string& specification,
                                           toolkit::Byte attributes = 0) {
  std::vector<std::string> names;
  if (!dos.FindFirst(AsText(specification), attributes)) return names;
  do names.push_back(FoundName(area));
  while (dos.FindNext());
  return names;
}

}  // namespace test_support
