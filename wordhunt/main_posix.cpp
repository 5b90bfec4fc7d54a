// POSIX only. The wordhunt program on the POSIX personality.
#include "platform/posix/personality.h"
#include "wordhunt/wordhunt.h"

namespace {

// What --help prints of the tool, from wordhunt/synopsis.txt and wordhunt/summary.txt.
constexpr posix::ToolDescription kWordhunt = {
    "wordhunt",
#include "wordhunt/help.inc"
};

}  // namespace

int main(int argc, char** argv) {
  return posix::RunTool(argc, argv, kWordhunt, wordhunt::MainRoutine);
}
