// POSIX only. The least that TELLEXIT's work takes, for the benchmark: starts the program named
// along PATH, waits for it and prints the line that TELLEXIT prints, with no DOS view between.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  char* arguments[] = {argv[1], nullptr};
  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, argv[1], nullptr, nullptr, arguments, environ) != 0) return 127;
  while (waitpid(child, &status, 0) < 0) {
  }
  std::printf("Exit code returned by %s is %d, by golly.\n", argv[1], WEXITSTATUS(status));
  return 0;
}
