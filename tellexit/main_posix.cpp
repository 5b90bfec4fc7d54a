// POSIX only. The tellexit program on the POSIX personality.
#include "platform/posix/personality.h"
#include "tellexit/tellexit.h"

namespace {

constexpr posix::ToolDescription kTellexit = {
    "tellexit",
    "usage: tellexit COMMAND\n"
    "       tellexit --help | --version\n"
    "\n"
    "Runs COMMAND with an empty command tail, then prints\n"
    "  Exit code returned by COMMAND is N, by golly.\n"
    "where N is the errorlevel it ended with: its exit status, 256 when Ctrl-C\n"
    "ended it, 512 plus the signal's number when another signal did. For example:\n"
    "  tellexit INCHAR      (then press a key: its code is shown)\n"};

}  // namespace

int main(int argc, char** argv) {
  return posix::RunTool(argc, argv, kTellexit, tellexit::MainRoutine);
}
