// POSIX only. --help and --version among the host arguments, and "--" that passes them on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix/host_options.h"

namespace posix {
namespace {

using Kind = HostRequest::Kind;

// An option counts only when it is the sole argument and spelled exactly so: with other words
// beside it, in capitals or with an equals sign, it belongs to the tool.
TEST(HostOptions, OnlyALoneOptionIsReadAndDoubleHyphenPassesItOn) {
  struct Case {
    std::vector<std::string> arguments;
    Kind kind;
    // Compared for the help and version kinds too, whose requests must carry no arguments.
    std::vector<std::string> runArguments;
  };
  // One leading "--" is dropped only where the words after it end in an option with nothing but
  // "--" before that, so three arguments "--", "--", "--help" come out as two.
  const std::vector<Case> cases = {
      {{"--help"}, Kind::kHelp, {}},
      {{"--version"}, Kind::kVersion, {}},
      {{"--", "--help"}, Kind::kRun, {"--help"}},
      {{"--", "--version"}, Kind::kRun, {"--version"}},
      {{"--", "--", "--help"}, Kind::kRun, {"--", "--help"}},
      // Every other line reaches the tool as it is, "--" included.
      {{}, Kind::kRun, {}},
      {{"--"}, Kind::kRun, {"--"}},
      {{"--", "--"}, Kind::kRun, {"--", "--"}},
      {{"--", "Canada"}, Kind::kRun, {"--", "Canada"}},
      {{"--help", "in", "*.TXT"}, Kind::kRun, {"--help", "in", "*.TXT"}},
      {{"--", "--help", "in"}, Kind::kRun, {"--", "--help", "in"}},
      {{"Canada", "--version"}, Kind::kRun, {"Canada", "--version"}},
      {{"--HELP"}, Kind::kRun, {"--HELP"}},
      {{"-h"}, Kind::kRun, {"-h"}},
      {{"--help="}, Kind::kRun, {"--help="}},
  };
  for (const Case& c : cases) {
    const HostRequest request = ReadHostRequest(c.arguments);
    EXPECT_EQ(request.kind, c.kind) << testing::PrintToString(c.arguments);
    EXPECT_EQ(request.arguments, c.runArguments) << testing::PrintToString(c.arguments);
  }
}

}  // namespace
}  // namespace posix
