// Portable. The tellexit program on the POSIX personality.
#include "platform/posix/personality.h"
#include "tellexit/tellexit.h"

int main(int argc, char** argv) {
  return posix::RunTool(argc, argv, tellexit::MainRoutine);
}
