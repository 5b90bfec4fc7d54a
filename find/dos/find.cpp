// Real DOS. FIND.COM: FIND "word" file... prints, for each file, a line of ten hyphens and the
// file's name, then every line of the file that holds the word, as the FIND of Z: on Linux
// does, with DOS's line ends. It reads each file through a DOS handle in a buffer of its own;
// a line longer than the buffer is read again from its beginning when the word turns up in it.
// It ends with 0 when a line was found, 1 when none was, 2 when a file could not be searched or
// its output could not be written. Its messages take the form of DOS's own: the reason, then
// the name as typed ("File not found - X.DOC").
#include <array>
#include <cstdint>
#include <string_view>

#include "find/find_rules.h"
#include "platform/dos/dos_calls.h"

namespace {

using dos::Byte;
using namespace std::string_view_literals;  // a literal's length is known when it is compiled

constexpr std::uint16_t kReadSize = 2048;
constexpr std::uint16_t kOutputSize = 512;
constexpr std::size_t kLongestWord = 126;  // a command tail's text holds no more
constexpr std::uint16_t kDirectoryAttribute = 0x10;

// DOS's error codes of a failed open, in the words of DOS's own messages.
const char* OpenFailureReason(std::uint16_t error) {
  switch (error) {
    case 2:
      return "File not found";
    case 3:
      return "Path not found";
    case 4:
      return "Too many files open";
    case 5:
      return "Access denied";
    case 15:
      return "Invalid drive specification";
    default:
      return "Read fault";
  }
}

constexpr const char* kDirectoryReason = "Directory, not searched";
constexpr const char* kDeviceReason = "Device, not searched";
constexpr const char* kReadFaultReason = "Read fault";
constexpr const char* kLongLineReason = "Line with the word too long to show";

// One routine writes every text on standard error, rather than a request at each.
[[gnu::noinline]] void WriteError(std::string_view text) {
  dos::WriteHandle(dos::kStandardError, reinterpret_cast<const Byte*>(text.data()),
                   static_cast<std::uint16_t>(text.size()));
}

// Standard output through one buffer. A carriage return at the end of what was added is held
// back: when a line feed follows, the line's end is written as DOS's carriage return and line
// feed, and a held one is dropped; otherwise it belongs to the line. A failed write ends FIND.
class Output {
 public:
  void Add(const Byte* bytes, std::size_t count) {
    if (count == 0) return;
    if (heldReturn_) Put('\r');
    heldReturn_ = bytes[count - 1] == '\r';
    if (heldReturn_) --count;
    for (std::size_t i = 0; i < count; ++i) Put(bytes[i]);
  }
  void Add(std::string_view text) { Add(reinterpret_cast<const Byte*>(text.data()), text.size()); }
  void EndLine() {
    heldReturn_ = false;
    Put('\r');
    Put('\n');
  }
  // The end of a source: a held carriage return was not followed by a line feed.
  void EndUnfinishedLine() {
    if (heldReturn_) Put('\r');
    EndLine();
  }
  void Flush() {
    if (used_ != 0 && !dos::WriteHandle(dos::kStandardOutput, buffer_.data(), used_)) {
      WriteError("Insufficient disk space - standard output\r\n"sv);
      dos::Exit(find_rules::kTrouble);
    }
    used_ = 0;
  }

 private:
  void Put(Byte byte) {
    if (used_ == buffer_.size()) Flush();
    buffer_[used_++] = byte;
  }

  std::array<Byte, kOutputSize> buffer_{};
  std::uint16_t used_ = 0;
  bool heldReturn_ = false;
};

// `reason` is a text of FIND's own, ended by a NUL.
void ReportProblem(Output& output, std::string_view name, const char* reason) {
  // Standard output first, so that the console shows both streams in order.
  output.Flush();
  WriteError(std::string_view(reason));
  WriteError(" - "sv);
  WriteError(name);
  WriteError("\r\n"sv);
}

// The word with its failure table, so that a match is followed byte by byte across reads.
class WordMatcher {
 public:
  explicit WordMatcher(std::string_view word) : word_(word) {
    Byte matched = 0;
    for (Byte i = 1; i < word_.size(); ++i) {
      while (matched != 0 && word_[i] != word_[matched]) matched = fallback_[matched - 1];
      if (word_[i] == word_[matched]) ++matched;
      fallback_[i] = matched;
    }
  }
  // Yes when the byte completes the word.
  bool Next(Byte byte) {
    const auto character = static_cast<char>(byte);
    while (matched_ != 0 && character != word_[matched_]) matched_ = fallback_[matched_ - 1];
    if (character == word_[matched_]) ++matched_;
    if (matched_ < word_.size()) return false;
    matched_ = 0;
    return true;
  }
  void Reset() { matched_ = 0; }

 private:
  std::string_view word_;
  std::array<Byte, kLongestWord> fallback_{};
  Byte matched_ = 0;  // the word is at most 126 bytes long
};

struct ScanResult {
  bool lineFound = false;
  const char* failure = nullptr;  // none when the source was read to its end
};

// Searches one source after another with the same buffer.
class LineScanner {
 public:
  LineScanner(std::string_view word, Output& output)
      : matcher_(word), searchable_(word.find('\n') == std::string_view::npos), output_(output) {}

  // `name` is printed in the header once the first read has succeeded; an empty one prints
  // none.
  ScanResult Scan(std::uint16_t handle, std::string_view name);

 private:
  bool PrintLostHead(std::uint16_t handle, std::uint32_t from, std::uint32_t to);
  std::uint16_t PrintUpToLineEnd(std::uint16_t from, std::uint16_t size);

  WordMatcher matcher_;
  bool searchable_;  // a word that holds a line feed is never inside one line
  Output& output_;
  std::array<Byte, kReadSize> buffer_{};
  bool printing_ = false;        // the current line holds the word and is being printed
  std::uint32_t lineStart_ = 0;  // file offset of the current line
};

// Prints the current line from where it starts in the buffer; gives where the search goes on.
std::uint16_t LineScanner::PrintUpToLineEnd(std::uint16_t from, std::uint16_t size) {
  std::uint16_t end = from;
  while (end < size && buffer_[end] != '\n') ++end;
  output_.Add(buffer_.data() + from, end - from);
  if (end == size) return size;
  output_.EndLine();
  printing_ = false;
  return static_cast<std::uint16_t>(end + 1);
}

// Prints the beginning of a line that lay before the buffer, read again from the file, and
// puts the file back where the reading goes on. No when the source cannot be read again.
bool LineScanner::PrintLostHead(std::uint16_t handle, std::uint32_t from, std::uint32_t to) {
  if (dos::IsDevice(handle) || !dos::SeekTo(handle, from)) return false;
  std::array<Byte, 128> chunk{};
  while (from < to) {
    const std::uint32_t left = to - from;
    const auto wanted = static_cast<std::uint16_t>(left < chunk.size() ? left : chunk.size());
    const std::uint16_t got = dos::ReadHandle(handle, chunk.data(), wanted);
    if (got == dos::kFailed || got == 0) return false;
    output_.Add(chunk.data(), got);
    from += got;
  }
  return true;
}

// The bytes of a file that FIND searches: from where the file stands to the end it had when FIND
// came to it. DOS cannot tell FIND whether its output goes to that very file (FIND "x" F >> F),
// and reading on into lines it appended itself would make the file grow without end. A device
// has no end to take; it is read until it gives none.
struct SearchedBytes {
  std::uint32_t start = 0;
  std::uint32_t end = 0xFFFFFFFF;
};

SearchedBytes SearchedBytesOf(std::uint16_t handle) {
  SearchedBytes range;
  std::uint32_t end = 0;
  if (dos::IsDevice(handle) || !dos::Seek(handle, 1, 0, range.start) ||
      !dos::Seek(handle, 2, 0, end) || !dos::SeekTo(handle, range.start)) {
    return range;
  }
  range.end = end;
  return range;
}

// At most one buffer's worth, and nothing behind the range's end.
std::uint16_t ReadSize(const SearchedBytes& range, std::uint32_t at) {
  if (at >= range.end) return 0;
  const std::uint32_t left = range.end - at;
  return left < kReadSize ? static_cast<std::uint16_t>(left) : kReadSize;
}

ScanResult LineScanner::Scan(std::uint16_t handle, std::string_view name) {
  ScanResult result;
  printing_ = false;
  matcher_.Reset();
  const SearchedBytes range = SearchedBytesOf(handle);
  lineStart_ = range.start;
  std::uint32_t bufferStart = range.start;  // file offset of the buffer's first byte
  for (bool firstRead = true;; firstRead = false) {
    const std::uint16_t wanted = ReadSize(range, bufferStart);
    const std::uint16_t size = wanted == 0 ? 0 : dos::ReadHandle(handle, buffer_.data(), wanted);
    if (size == dos::kFailed) {
      if (printing_) output_.EndUnfinishedLine();
      result.failure = kReadFaultReason;
      return result;
    }
    if (firstRead && !name.empty()) {
      output_.Add(find_rules::kSeparatorLine);
      output_.Add(" ");
      output_.Add(name);
      output_.EndLine();
    }
    if (size == 0) {
      if (printing_) output_.EndUnfinishedLine();
      return result;
    }
    std::uint16_t at = 0;
    if (printing_) {
      at = PrintUpToLineEnd(0, size);
      lineStart_ = bufferStart + at;
    }
    while (at < size) {
      const Byte byte = buffer_[at++];
      if (byte == '\n') {
        matcher_.Reset();
        lineStart_ = bufferStart + at;
        continue;
      }
      if (!searchable_ || !matcher_.Next(byte)) continue;
      result.lineFound = true;
      printing_ = true;
      std::uint16_t from = 0;
      if (lineStart_ >= bufferStart) {
        from = static_cast<std::uint16_t>(lineStart_ - bufferStart);
      } else if (!PrintLostHead(handle, lineStart_, bufferStart) ||
                 !dos::SeekTo(handle, bufferStart + size)) {
        output_.EndUnfinishedLine();
        result.failure = kLongLineReason;
        return result;
      }
      at = PrintUpToLineEnd(from, size);
      lineStart_ = bufferStart + at;
      matcher_.Reset();
    }
    bufferStart += size;
  }
}

// A file name of the tail, NUL-ended for DOS: the tail's text never exceeds 126 characters.
using PathText = std::array<Byte, 128>;

std::string_view NameOf(const PathText& path, std::size_t length) {
  return {reinterpret_cast<const char*>(path.data()), length};
}

// Searches one named file; false when it could not be opened or read, or is not searched.
bool SearchNamedFile(LineScanner& scanner, Output& output, const PathText& path, std::size_t length,
                     bool& lineFound) {
  const std::string_view name = NameOf(path, length);
  std::uint16_t handle = 0;
  if (!dos::OpenForReading(path.data(), handle)) {
    std::uint16_t attributes = 0;
    const bool directory =
        dos::GetAttributes(path.data(), attributes) && (attributes & kDirectoryAttribute) != 0;
    ReportProblem(output, name, directory ? kDirectoryReason : OpenFailureReason(handle));
    return false;
  }
  // A device may never end.
  if (dos::IsDevice(handle)) {
    ReportProblem(output, name, kDeviceReason);
    dos::CloseHandle(handle);
    return false;
  }
  const ScanResult result = scanner.Scan(handle, name);
  dos::CloseHandle(handle);
  lineFound = lineFound || result.lineFound;
  if (result.failure != nullptr) {
    ReportProblem(output, name, result.failure);
    return false;
  }
  return true;
}

// The tail's text as DOS left it in the PSP, read before anything else is written.
std::string_view TailText(std::array<Byte, 128>& tail) {
  const Byte length = dos::ReadFarByte(dos::CodeSegment(), 0x80);
  const std::uint16_t count = length > 126 ? 126 : length;
  dos::CopyFromFar(dos::CodeSegment(), 0x81, tail.data(), count);
  return {reinterpret_cast<const char*>(tail.data()), count};
}

int RunFind() {
  std::array<Byte, 128> tail{};
  const find_rules::FindTail request = find_rules::SplitFindTail(TailText(tail));
  if (!request.word) {
    WriteError(find_rules::kUsage.substr(0, find_rules::kUsage.size() - 1));
    WriteError("\r\n"sv);
    return find_rules::kTrouble;
  }
  Output output;
  LineScanner scanner(*request.word, output);
  bool lineFound = false;
  bool trouble = false;
  std::string_view rest = request.files;
  PathText path{};
  std::size_t length = 0;
  const auto add = [&path, &length](char character) {
    path[length++] = static_cast<Byte>(character);
  };
  bool anyFile = false;
  for (length = 0; find_rules::TakeFileName(rest, add); length = 0) {
    anyFile = true;
    path[length] = 0;
    trouble = !SearchNamedFile(scanner, output, path, length, lineFound) || trouble;
  }
  if (!anyFile) {
    // Without files, FIND filters its standard input, as a DOS filter does.
    const ScanResult result = scanner.Scan(dos::kStandardInput, {});
    lineFound = result.lineFound;
    if (result.failure != nullptr) {
      ReportProblem(output, find_rules::kStandardInputName, result.failure);
      trouble = true;
    }
  }
  output.Flush();
  if (trouble) return find_rules::kTrouble;
  return lineFound ? find_rules::kLineFound : find_rules::kNoLineFound;
}

}  // namespace

extern "C" [[gnu::used]] void DosMain() {
  dos::Exit(static_cast<Byte>(RunFind()));
}
