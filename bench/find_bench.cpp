// POSIX only. Runs the built-in FIND on host files, for timing it beside other searches.
//   find_bench WORD FILE...         one FIND over all the files, as "FIND "WORD" FILE..."
//   find_bench --each WORD FILE...  one FIND per file, as WORDHUNT runs it
// The exit status is FIND's (the last one's with --each).
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/posix/builtins/builtins.h"
#include "platform/posix/console_output.h"
#include "platform/posix/host_directory.h"

namespace {

std::string FindTail(std::string_view word) {
  std::string tail = " \"";
  tail.append(word);
  tail.push_back('"');
  return tail;
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  const bool each = argc > 1 && std::string_view(argv[1]) == "--each";
  if (each) {
    ++first;
  }
  if (argc - first < 1) {
    std::fputs("usage: find_bench [--each] WORD FILE...\n", stderr);
    return 2;
  }
  const std::string prefix = FindTail(argv[first]);
  posix::DirectoryCache directories;
  posix::ConsoleOutput output(1);
  posix::BuiltinContext context{directories, output};
  if (each) {
    int status = 1;
    std::string tail;
    for (int index = first + 1; index < argc; ++index) {
      tail.assign(prefix);
      tail.push_back(' ');
      tail.append(argv[index]);
      status = posix::FindCommand(context, tail).value;
    }
    return status;
  }
  std::string tail = prefix;
  for (int index = first + 1; index < argc; ++index) {
    tail.push_back(' ');
    tail.append(argv[index]);
  }
  return posix::FindCommand(context, tail).value;
}
