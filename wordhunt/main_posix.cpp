// POSIX only. The wordhunt program on the POSIX personality.
#include "platform/posix/personality.h"
#include "wordhunt/wordhunt.h"

namespace {

constexpr posix::ToolDescription kWordhunt = {
    "wordhunt",
    "usage: wordhunt WORD [FILLER] [FILESPEC]\n"
    "       wordhunt --help | --version\n"
    "\n"
    "Runs FIND \"WORD\" once for every ordinary file that FILESPEC matches, and\n"
    "prints what FIND prints: a line of ten hyphens and the file's name, then each\n"
    "line that holds WORD, letter case included. FILESPEC may hold the wildcards *\n"
    "and ?; a directory stands for all its files, and no FILESPEC for every file\n"
    "here. FILLER (such as \"in\") is not read. Quote wildcards so that the shell\n"
    "leaves them alone:\n"
    "  wordhunt Canada in \"*.TXT\"\n"
    "Each file that FIND cannot search (one that may not be read, a pipe, the file\n"
    "the output goes to) is named on standard error, and wordhunt ends with 2.\n"};

}  // namespace

int main(int argc, char** argv) {
  return posix::RunTool(argc, argv, kWordhunt, wordhunt::MainRoutine);
}
