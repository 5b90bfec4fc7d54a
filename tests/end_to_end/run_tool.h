// POSIX only. Runs a built tool in a temporary directory and captures what it did.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace end_to_end {

// Whether the tools are built with the sanitizers, whose runtime takes descriptors, address
// space and stack of its own.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

struct ToolRun {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;  // the exit status, or -1 when the tool did not exit normally
};

// Runs `program` with `arguments` in `directory`, with exactly the environment `environment`
// and standard input from `input`.
ToolRun RunTool(const std::string& program, const std::vector<std::string>& arguments,
                const std::string& directory, const std::map<std::string, std::string>& environment,
                const std::string& input = {});

// The same as a user whom file modes stop: as this process's user when that is not root, else
// as nobody through setpriv. No value when root cannot become nobody.
std::optional<ToolRun> RunToolUnprivileged(const std::string& program,
                                           const std::vector<std::string>& arguments,
                                           const std::string& directory,
                                           const std::map<std::string, std::string>& environment,
                                           const std::string& input = {});

// The environment the tests start tools with: a PATH of the system directories (and
// `extraPath` in front, when given) and nothing of the caller's.
std::map<std::string, std::string> PlainEnvironment(const std::string& extraPath = {});

}  // namespace end_to_end
