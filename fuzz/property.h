// Portable. How a fuzz program reports a property that an input broke: it names the property
// and aborts, so that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzing {

inline void Require(bool holds, const char* property, const std::string& details = {}) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n%s", property, details.c_str());
  std::abort();
}

}  // namespace fuzzing
