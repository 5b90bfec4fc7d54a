// POSIX only. --help and --version among the host arguments.
#include "platform/posix/host_options.h"

#include <string_view>

namespace posix {

namespace {

constexpr std::string_view kHelpOption = "--help";
constexpr std::string_view kVersionOption = "--version";
constexpr std::string_view kEndOfOptions = "--";

}  // namespace

HostRequest ReadHostRequest(const std::vector<std::string>& arguments) {
  std::size_t escapes = 0;
  while (escapes < arguments.size() && arguments[escapes] == kEndOfOptions) ++escapes;
  // The last argument is read only when exactly one follows the leading "--" run, so an empty line
  // or one of nothing but "--" fails the size test before any indexing.
  const bool optionAtEnd =
      escapes + 1 == arguments.size() &&
      (arguments[escapes] == kHelpOption || arguments[escapes] == kVersionOption);
  if (!optionAtEnd) return {HostRequest::Kind::kRun, arguments};
  // Just one "--" goes, however many lead: `-- -- --help` runs with `-- --help`.
  if (escapes != 0) return {HostRequest::Kind::kRun, {arguments.begin() + 1, arguments.end()}};
  if (arguments.front() == kHelpOption) return {HostRequest::Kind::kHelp, {}};
  return {HostRequest::Kind::kVersion, {}};
}

}  // namespace posix
