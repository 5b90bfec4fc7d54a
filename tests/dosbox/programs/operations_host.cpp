// Host tool (portable C++). `operations CLASS` writes on standard output the lines that
// OPERATE.COM writes for the class, computed on the host; `operations` alone lists the classes.
#include <cstdio>

#include "tests/dosbox/programs/operations.h"

namespace {

void WriteLine(void*, const char* line, std::uint16_t length) {
  std::fwrite(line, 1, length, stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 1) {
    for (const char* name : operations::kClasses) std::printf("%s\n", name);
    return 0;
  }
  operations::Report report{nullptr, WriteLine};
  return operations::RunClass(argv[1], report) ? 0 : 1;
}
