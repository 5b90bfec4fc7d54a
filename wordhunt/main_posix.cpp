// Portable. The wordhunt program on the POSIX personality.
#include "platform/posix/personality.h"
#include "wordhunt/wordhunt.h"

int main(int argc, char** argv) {
  return posix::RunTool(argc, argv, wordhunt::MainRoutine);
}
