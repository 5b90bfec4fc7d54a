// POSIX only. FIND's search of one file against a plain line-by-line reading: the header, then
// every line that holds the word, each ended by one line feed (a carriage return in front of a
// line feed dropped), and the exit code that says whether a line was found. A byte FEh in the
// input stands for a run of 100,000 filler bytes, so that short inputs make lines that cross
// FIND's reads and outgrow the room it keeps for a line.
#include <fcntl.h>
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/property.h"
#include "platform/posix/builtins/builtins.h"
#include "platform/posix/console_output.h"
#include "platform/posix/host_directory.h"
#include "posix/host_folder.h"

namespace {

using fuzzing::Require;

constexpr std::size_t kFillerRun = 100000;

std::string Expand(const std::string& pattern) {
  std::string content;
  for (char character : pattern) {
    if (static_cast<unsigned char>(character) == 0xFE) {
      content.append(kFillerRun, 'x');
    } else {
      content.push_back(character);
    }
  }
  return content;
}

struct Expected {
  std::string output;
  bool lineFound = false;
};

Expected ExpectedSearch(const std::string& header, const std::string& content,
                        const std::string& word) {
  Expected expected{header, false};
  std::size_t start = 0;
  while (start < content.size()) {
    const std::size_t lineFeed = content.find('\n', start);
    std::string line = content.substr(start, lineFeed - start);
    if (lineFeed != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(word) != std::string::npos) {
      expected.output += line + "\n";
      expected.lineFound = true;
    }
    if (lineFeed == std::string::npos) break;
    start = lineFeed + 1;
  }
  return expected;
}

// Runs FIND with its standard output sent to `outputPath`.
posix::ProcessEnd RunFind(const std::string& tail, const std::string& outputPath) {
  const int output = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int savedOutput = dup(STDOUT_FILENO);
  dup2(output, STDOUT_FILENO);
  close(output);
  posix::ProcessEnd end;
  {
    // FIND's lines wait in the program's console until it goes.
    posix::DirectoryCache directories;
    posix::ConsoleOutput console(STDOUT_FILENO);
    posix::BuiltinContext context{directories, console};
    end = posix::FindCommand(context, tail);
  }
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  return end;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string word = input.ConsumeRandomLengthString(12);
  // The tail ends at a carriage return and a text at its NUL; neither can stand in the word.
  word = word.substr(0, word.find_first_of(std::string("\r\0", 2)));
  if (word.empty()) return 0;
  const std::string content = Expand(input.ConsumeRemainingBytesAsString());

  const posix_tests::HostFolder folder;
  folder.Write("TEXT.TXT", content);
  const std::string dosFile = folder.DosPath() + "TEXT.TXT";
  const posix::ProcessEnd end =
      RunFind(" \"" + word + "\" " + dosFile + " \r", folder.Path() + "/output");

  const Expected expected = ExpectedSearch("---------- " + dosFile + "\n", content, word);
  Require(end.kind == posix::ProcessEnd::Kind::kExited, "FIND ends by itself");
  Require(end.value == (expected.lineFound ? 0 : 1), "the exit code says whether a line was found");
  Require(folder.Read("output") == expected.output,
          "the lines printed are those of the plain reading");
  return 0;
}
