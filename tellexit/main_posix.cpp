// POSIX only. The tellexit program on the POSIX personality.
#include "platform/posix/personality.h"
#include "tellexit/tellexit.h"

namespace {

// What --help prints of the tool, from tellexit/synopsis.txt and tellexit/summary.txt.
constexpr posix::ToolDescription kTellexit = {
    "tellexit",
#include "tellexit/help.inc"
};

}  // namespace

int main(int argc, char** argv) {
  return posix::RunTool(argc, argv, kTellexit, tellexit::MainRoutine);
}
