// Portable. WORDHUNT's tail for FIND against FIND's reading of it: FIND reads back the very word
// and the one file name that WORDHUNT handed over, whatever blanks, separators and quotes either
// holds; and a word and path that no tail can carry are reported, not run.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "find/find_rules.h"
#include "fuzz/property.h"
#include "fuzz/recording_services.h"
#include "toolkit/toolkit_state.h"
#include "wordhunt/wordhunt.h"

namespace {

using fuzzing::Call;
using fuzzing::Require;
using toolkit::Byte;

// Characters of the path in a FIND tail: in double quotes, each inner one doubled, when it
// holds a blank, tab, comma, semicolon or double quote.
std::size_t QuotedLength(const std::string& path) {
  if (path.find_first_of(" \t,;\"") == std::string::npos) return path.size();
  return path.size() + 2 + static_cast<std::size_t>(std::count(path.begin(), path.end(), '"'));
}

// A text as the tool holds it: no NUL inside, and no carriage return, which ends a DOS tail.
std::string TailSafe(std::string text) {
  std::erase_if(text, [](char c) { return c == '\0' || c == '\r'; });
  return text;
}

// The tail text of the first request: behind its length byte, up to its carriage return.
std::string TailOf(const Call& request) {
  const auto pathEnd = std::find(request.values.begin(), request.values.end(), Byte{0});
  const auto tail = pathEnd + 1;
  return std::string(tail + 1, tail + 1 + *tail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string word = TailSafe(input.ConsumeRandomLengthString(126));
  const std::string path =
      TailSafe(input.ConsumeRemainingBytesAsString()).substr(0, wordhunt::kCurrentFileSize - 1);
  if (word.empty() || path.empty()) return 0;

  fuzzing::RecordingServices dos;
  toolkit::Program program(dos);
  const std::string environment(2, '\0');
  program.state.execBlock.environment = reinterpret_cast<const Byte*>(environment.data());
  std::vector<Byte> wordText(word.begin(), word.end());
  wordText.push_back(0);
  program.state.args[0] = wordText.data();
  wordhunt::WordhuntData search;
  std::copy(path.begin(), path.end(), search.currentFile.begin());
  wordhunt::SearchFile(program, search);

  // A blank, the word in quotes, a blank, the path, a blank, the carriage return and the NUL,
  // built behind the length byte of the 128-byte transfer area.
  const bool fits = 1 + word.size() + 2 + 1 + QuotedLength(path) + 1 + 1 + 1 <= 127;
  if (!fits) {
    Require(dos.calls.size() == 1 && dos.calls[0].kind == 'L',
            "a word and path too long for a tail are reported and nothing runs");
    return 0;
  }
  Require(!dos.calls.empty() && dos.calls[0].kind == 'E', "FIND is requested",
          "word: " + word + "\npath: " + path + "\nmade:\n" + fuzzing::Describe(dos.calls));
  const std::string tail = TailOf(dos.calls[0]);
  const find_rules::FindTail split = find_rules::SplitFindTail(tail);
  Require(split.word.has_value() && *split.word == word, "FIND reads back the very word",
          "tail: " + tail + "\n");
  std::vector<std::string> files;
  std::string_view rest = split.files;
  for (std::string name; find_rules::TakeFileName(rest, [&name](char c) { name.push_back(c); });
       name.clear()) {
    files.push_back(name);
  }
  Require(files.size() == 1 && files[0] == path, "FIND reads back the one file name",
          "tail: " + tail + "\n");
  return 0;
}
