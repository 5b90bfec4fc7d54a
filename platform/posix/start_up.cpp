// POSIX only. The command tail and the environment block of a tool started on the host.
#include "platform/posix/start_up.h"

#include <optional>
#include <utility>

#include "platform/posix/host_directory.h"
#include "platform/posix/short_path.h"

namespace posix {

namespace {

constexpr std::string_view kSeparators = " \t,;";
constexpr std::string_view kSystemDriveRoot = "Z:\\";
constexpr std::string_view kPathEntry = "PATH=";
constexpr std::string_view kShellEntry = "COMSPEC=";
constexpr std::string_view kShellDefault = "COMSPEC=Z:\\COMMAND.COM";
constexpr std::string_view kPathName = "PATH";
constexpr std::string_view kShellName = "COMSPEC";
// The longest PATH directory behind which the launcher can put a backslash, an 8.3 name, an
// extension and the NUL within the 64 bytes of its path buffer.
constexpr std::size_t kLongestPathDirectory = 64 - 1 - 8 - 4 - 1;

bool NeedsQuotes(std::string_view argument) {
  return argument.empty() || argument.find_first_of(kSeparators) != std::string_view::npos ||
         argument.front() == '"' || argument.front() == '\'';
}

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The name of an environment entry folded as DOS folds it: a to z into A to Z.
std::string FoldedName(std::string_view entry) {
  std::string name(entry.substr(0, entry.find('=')));
  for (char& character : name) {
    if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 0x20);
  }
  return name;
}

// DOS finds a variable whatever the case of its name, so an entry such as Path=. would stand
// for PATH, which the host does not read, and win over the rewritten one; an entry without an
// equals sign that begins either name (an empty one too) ends DOS's lookup and hides them.
// Neither reaches the block: of these names only PATH and COMSPEC, spelt so, are kept.
bool HidesPathOrShell(std::string_view entry) {
  const std::string folded = FoldedName(entry);
  if (entry.find('=') == std::string_view::npos) {
    return StartsWith(kPathName, folded) || StartsWith(kShellName, folded);
  }
  return (folded == kPathName && !StartsWith(entry, kPathEntry)) ||
         (folded == kShellName && !StartsWith(entry, kShellEntry));
}

}  // namespace

CommandTail BuildCommandTail(const std::vector<std::string>& arguments) {
  CommandTail tail;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i != 0) tail.text += ' ';
    if (argument.find('\r') != std::string::npos) {
      tail.outcome = CommandTail::Outcome::kUnpassable;
      return tail;
    }
    if (!NeedsQuotes(argument)) {
      tail.text += argument;
      continue;
    }
    const bool holdsDoubleQuote = argument.find('"') != std::string::npos;
    if (holdsDoubleQuote && argument.find('\'') != std::string::npos) {
      tail.outcome = CommandTail::Outcome::kUnpassable;
      return tail;
    }
    const char quote = holdsDoubleQuote ? '\'' : '"';
    tail.text += quote + argument + quote;
  }
  if (tail.text.size() > kLongestCommandTail) tail.outcome = CommandTail::Outcome::kTooLong;
  return tail;
}

namespace {

// The DOS form of an absolute host directory: on C:, with backslashes. One so long that the
// launcher could not put an 8.3 program name with its extension behind it is written in its
// 8.3 form instead, when that is shorter.
std::string DosDirectory(DirectoryCache& directories, std::string_view element) {
  std::string directory = "C:";
  for (char character : element) directory += character == '/' ? '\\' : character;
  if (directory.size() <= kLongestPathDirectory) return directory;
  const std::optional<std::string> shortDirectory = ShortDosPath(directories, directory);
  return shortDirectory && shortDirectory->size() < directory.size() ? *shortDirectory : directory;
}

}  // namespace

std::string DosPathValue(std::string_view hostPath, DirectoryCache& directories) {
  std::string value(kSystemDriveRoot);
  while (!hostPath.empty()) {
    const std::size_t colon = hostPath.find(':');
    const std::string_view element = hostPath.substr(0, colon);
    hostPath = colon == std::string_view::npos ? std::string_view() : hostPath.substr(colon + 1);
    if (element.empty() || element.front() != '/' || element.find(';') != std::string_view::npos) {
      continue;
    }
    value += ';';
    value += DosDirectory(directories, element);
  }
  return value;
}

// PATH and COMSPEC come first: every program start looks both up, and the lookup walks the
// block from its beginning.
std::string BuildEnvironmentBlock(const char* const* hostEnvironment, DirectoryCache& directories) {
  std::string path = std::string(kPathEntry) + std::string(kSystemDriveRoot);
  std::string shell(kShellDefault);
  std::string rest;
  bool hasPath = false;
  bool hasShell = false;
  for (const char* const* entry = hostEnvironment; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (HidesPathOrShell(text)) continue;
    // Of two entries of one name, the lookup would find the first.
    if (StartsWith(text, kPathEntry)) {
      if (!std::exchange(hasPath, true)) {
        path = std::string(kPathEntry) + DosPathValue(text.substr(kPathEntry.size()), directories);
      }
    } else if (StartsWith(text, kShellEntry)) {
      if (!std::exchange(hasShell, true)) shell = text;
    } else {
      rest += text;
      rest += '\0';
    }
  }
  return path + '\0' + shell + '\0' + rest + '\0';
}

}  // namespace posix
