// Portable. Tail forming and FillFcbs, through RunProgram: every program requested gets the
// caller's tail with its trailing blanks left out and its length in front, the FCBs that a
// plain reading of the first two words gives, and the command interpreter gets "/C", the name
// (in double quotes when it holds a blank) and that tail, or the limit is reported when that
// does not fit; a tail that DOS could not pass starts nothing, and nothing is written outside
// the tail and the launcher's own fields.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/property.h"
#include "fuzz/recording_services.h"
#include "toolkit/launcher.h"
#include "toolkit/toolkit_state.h"

namespace {

using fuzzing::Call;
using fuzzing::Require;
using toolkit::Byte;
using toolkit::FileControlBlock;

constexpr std::size_t kLongestTail = 126;
constexpr std::size_t kPathBuffer = 64;
constexpr std::size_t kShellPath = 60;

Byte Upper(char character) {
  const auto byte = static_cast<Byte>(character);
  return byte >= 'a' && byte <= 'z' ? static_cast<Byte>(byte - 0x20) : byte;
}

// The first two words of the text into two FCBs; the text holds a carriage return.
std::array<FileControlBlock, 2> ExpectedFcbs(const std::string& text) {
  std::array<FileControlBlock, 2> fcbs{toolkit::BlankFcb(), toolkit::BlankFcb()};
  std::size_t at = 0;
  const auto next = [&] { return Upper(text[at++]); };
  for (FileControlBlock& fcb : fcbs) {
    Byte character = next();
    while (character == ' ') character = next();
    if (character == '\r') return fcbs;
    if (text[at] == ':') {
      fcb[0] = static_cast<Byte>(character - 0x40);
      ++at;
      character = next();
    }
    bool wordEnded = false;
    for (std::size_t stored = 0; character != '.'; character = next()) {
      if (character == ' ') {
        wordEnded = true;
        break;
      }
      if (character == '\r') return fcbs;
      if (stored < 8) fcb[1 + stored++] = character;
    }
    for (std::size_t stored = 0; !wordEnded;) {
      character = next();
      if (character == ' ') break;
      if (character == '\r') return fcbs;
      if (stored < 3) fcb[9 + stored++] = character;
    }
  }
  return fcbs;
}

std::vector<Byte> Bytes(const std::string& text) {
  return std::vector<Byte>(text.begin(), text.end());
}

// What the recording keeps of a request: path and NUL, tail through its carriage return, FCBs.
Call Request(const std::string& path, const std::vector<Byte>& tail,
             const std::array<FileControlBlock, 2>& fcbs) {
  Call call{'E', Bytes(path)};
  call.values.push_back(0);
  call.values.insert(call.values.end(), tail.begin(), tail.end());
  for (const FileControlBlock& fcb : fcbs)
    call.values.insert(call.values.end(), fcb.begin(), fcb.end());
  return call;
}

// The candidates that the name itself gives, with no PATH to walk.
std::vector<std::string> NameCandidates(const std::string& name) {
  if (name.size() >= kPathBuffer) return {};
  const std::size_t namePart =
      name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1;
  const std::size_t stop = name.find('.', namePart);
  if (stop != std::string::npos) {
    std::string extension = name.substr(stop + 1, 3);
    for (char& c : extension) c = static_cast<char>(Upper(c));
    if (extension == "BAT") return {};
    return {name};
  }
  if (name.size() + 4 >= kPathBuffer) return {};
  return {name + ".com", name + ".exe"};
}

std::vector<Call> ExpectedCalls(const std::string& name, const std::string& text,
                                const std::string* comspec) {
  const std::size_t length = text.find('\r');
  std::size_t count = length;
  while (count != 0 && text[count - 1] == ' ') --count;
  if (count > kLongestTail) return {};
  std::vector<Byte> tail{static_cast<Byte>(count)};
  tail.insert(tail.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
  tail.push_back('\r');
  // The FCBs are read from the text as formed, its trailing blanks turned into carriage returns.
  std::string formed = text;
  std::fill(formed.begin() + static_cast<std::ptrdiff_t>(count),
            formed.begin() + static_cast<std::ptrdiff_t>(length), '\r');
  const auto fcbs = ExpectedFcbs(formed);
  std::vector<Call> calls;
  for (const std::string& candidate : NameCandidates(name))
    calls.push_back(Request(candidate, tail, fcbs));
  // The interpreter's tail: its text up to the carriage return counts; the rest of the caller's
  // text, behind it, must fit pathBuffer too. A name with a blank goes in double quotes; one
  // with a double quote cannot be handed over, and the limit is reported instead.
  const bool quoted = name.find_first_of(" \t") != std::string::npos;
  const std::size_t whole = std::min(text.size(), kPathBuffer);
  const std::size_t needed =
      1 + 3 + (quoted ? 2 : 0) + std::min(name.size(), kPathBuffer) + 1 + whole + 1;
  if (name.find('"') == std::string::npos && needed <= kPathBuffer) {
    // Its length byte counts up to the first carriage return, the formed tail's or the name's.
    std::string shownText = "/C " + (quoted ? "\"" + name + "\"" : name) + " " + formed;
    shownText = shownText.substr(0, shownText.find('\r'));
    std::vector<Byte> shellTail{static_cast<Byte>(shownText.size() & 0xFF)};
    shellTail.insert(shellTail.end(), shownText.begin(), shownText.end());
    shellTail.push_back('\r');
    std::string shell = comspec == nullptr ? std::string() : *comspec;
    shell = shell.substr(0, shell.find_first_of(" /"));
    if (shell.size() < kShellPath) calls.push_back(Request(shell, shellTail, fcbs));
    // Nothing ever starts here, the interpreter neither: the launcher says so.
    calls.push_back({'L', {static_cast<Byte>(toolkit::Limit::kNotStarted)}});
  } else {
    calls.push_back({'L', {static_cast<Byte>(toolkit::Limit::kProgramName)}});
  }
  calls.push_back({'R', {}});
  return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::string name = input.ConsumeRandomLengthString(80);
  name = name.substr(0, name.find('\0'));
  const bool hasComspec = input.ConsumeBool();
  std::string comspec = input.ConsumeRandomLengthString(80);
  comspec = comspec.substr(0, comspec.find('\0'));
  std::string text = input.ConsumeRemainingBytesAsString().substr(0, 200);
  text = text.substr(0, text.find('\0')) + "\r";
  if (name.empty() || (name.size() == 2 && name[1] == ':')) return 0;

  // The environment: no PATH, so only the name itself and the interpreter are requested.
  std::string environment = "OTHER=x";
  environment.push_back('\0');
  if (hasComspec) environment += "COMSPEC=" + comspec;
  environment += std::string(2, '\0');

  // One byte in front of the text for its length, the text and its NUL, then a guard.
  std::vector<Byte> buffer(1 + text.size() + 1 + 16, 0xEE);
  std::copy(text.begin(), text.end(), buffer.begin() + 1);
  buffer[1 + text.size()] = 0;

  fuzzing::RecordingServices dos;
  toolkit::Program program(dos);
  program.state.execBlock.environment = reinterpret_cast<const Byte*>(environment.data());
  const auto scratch = program.state.scratch;
  toolkit::RunProgram(program, reinterpret_cast<const Byte*>(name.c_str()), buffer.data() + 1);

  const std::vector<Call> expected = ExpectedCalls(name, text, hasComspec ? &comspec : nullptr);
  Require(dos.calls == expected,
          "every request carries the formed tail and the FCBs of its first two words",
          "made:\n" + fuzzing::Describe(dos.calls) + "expected:\n" + fuzzing::Describe(expected));
  for (std::size_t i = 1 + text.size() + 1; i < buffer.size(); ++i) {
    Require(buffer[i] == 0xEE, "nothing is written behind the caller's text");
  }
  Require(program.state.scratch == scratch, "the launcher leaves scratch alone");
  const toolkit::ToolkitState untouched;
  Require(program.state.shellVarName == untouched.shellVarName &&
              program.state.pathVarName == untouched.pathVarName &&
              program.state.emptyText == untouched.emptyText,
          "the constant texts beside the launcher's buffers stay as they were");
  return 0;
}
