// POSIX only. FIND, the text search of the system drive: FIND "word" file... prints, for each
// file, a line of ten hyphens and the file's name, then every line of the file that holds the
// word. Built for speed: a large file mapped a window at a time and a small one read whole,
// the word searched across the whole buffer, line bounds found only around hits, and the
// program's one buffered console for all output.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "find/find_rules.h"
#include "find/posix/mapped_file.h"
#include "find/posix/parallel_lines.h"
#include "platform/posix/builtins/builtins.h"
#include "platform/posix/console_output.h"
#include "platform/posix/control_characters.h"
#include "platform/posix/dos_paths.h"
#include "platform/posix/word_search.h"
#include "toolkit/tail_words.h"

namespace posix {

namespace {

constexpr std::string_view kDeviceReason = "is a pipe, socket or device; not searched";
constexpr std::string_view kLongLineReason =
    "a line holding the word is too long to show from this source";

constexpr std::size_t kReadSize = 256 * 1024;
// Room in front of the read area for the part of a line kept from the last read. Reads always
// land at the same page-aligned place: the kernel copies into a misaligned buffer several
// times slower.
constexpr std::size_t kCarryRoom = kReadSize / 2;
constexpr std::size_t kPageSize = 4096;
using find_rules::kLineFound;
using find_rules::kNoLineFound;
using find_rules::kSeparatorLine;
using find_rules::kTrouble;

// Takes the next file name of the tail from `rest`, as FIND reads it on every platform; no when
// only separators are left. A name without quotes is the part of the tail that it stands in; one
// with quotes is built in `room`.
bool TakeFileName(std::string_view& rest, std::string& room, std::string_view& name) {
  std::size_t start = 0;
  while (start < rest.size() && tail_words::SeparatesWords(rest[start])) ++start;
  std::size_t end = start;
  while (end < rest.size() && !tail_words::SeparatesWords(rest[end]) && rest[end] != '"') ++end;
  if (end > start && (end == rest.size() || rest[end] != '"')) {
    name = rest.substr(start, end - start);
    rest.remove_prefix(end);
    return true;
  }
  room.clear();
  if (!find_rules::TakeFileName(rest, [&room](char c) { room.push_back(c); })) return false;
  name = room;
  return true;
}

ssize_t ReadSome(int fd, char* into, std::size_t size) {
  ssize_t got = 0;
  do {
    got = read(fd, into, size);
  } while (got < 0 && errno == EINTR);
  return got;
}

struct ScanResult {
  bool lineFound = false;
  std::optional<int> failure;  // errno's value when the source could not be read to its end
};

// Searches one source after another with the same buffers. The data searched is the part of the
// current line that is still needed, then fresh input behind it. A line longer than the room
// for it is not kept: only its last bytes stay, for a word that spans two reads, and when the
// word turns up later in it, its beginning is read again from the file.
class LineScanner {
 public:
  // `storage` holds kStorageSize bytes; a regular file of at least `mapWindow` bytes is mapped
  // that many bytes at a time.
  // A regular file of at least `parallelFrom` bytes is searched on several threads when the
  // machine has several cores.
  LineScanner(const WordPattern& pattern, ConsoleOutput& output, char* storage,
              std::size_t mapWindow, std::size_t parallelFrom, unsigned workers)
      : pattern_(pattern),
        searchable_(pattern.word.find('\n') == std::string_view::npos),
        output_(output),
        readArea_(AlignedReadArea(storage)),
        mapWindow_(std::max(mapWindow, kSmallestWindow)),
        parallelFrom_(parallelFrom),
        workers_(workers) {}

  static constexpr std::size_t kStorageSize = kPageSize + kCarryRoom + kReadSize;

  // `header` is printed once the first read has succeeded, so that a source that cannot be read
  // at all (a directory) prints nothing. `knownSize` is a regular file's size when it was
  // opened, or -1.
  ScanResult Scan(int fd, std::string_view header, off_t knownSize = -1);
  // The same for a file already read whole: its `size` bytes at `data`.
  ScanResult ScanBytes(const char* data, std::size_t size, std::string_view header);

 private:
  // Where the current line stands at the end of a buffer.
  enum class LineState { kSearching, kPrinting };
  enum class MapOutcome { kSearched, kNotMapped, kFailed };
  // A window must hold more than the carried part of a line, so that each one gets further.
  static constexpr std::size_t kSmallestWindow = kReadSize + kCarryRoom;

  void Reset();
  bool SearchChunk(int fd, const char* buffer, std::size_t size, ScanResult& result);
  MapOutcome ScanMapped(int fd, std::string_view header, off_t size, ScanResult& result);

  void PrintLineEnd(const char* from, const char* lineBreak);
  bool PrintLostHead(int fd, off_t from, off_t to, ScanResult& result);
  void PrintUpToNextRead(const char* buffer, std::size_t from, std::size_t size);
  std::optional<std::size_t> PrintLinesWithWord(int fd, const char* buffer, std::size_t size,
                                                std::size_t lineStart, std::size_t searchFrom,
                                                ScanResult& result);
  std::optional<std::size_t> FinishPrintedLine(const char* buffer, std::size_t size);
  void CarryPartialLine(const char* buffer, std::size_t lineStart, std::size_t size);

  static char* AlignedReadArea(char* storage) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage) + kCarryRoom;
    return storage + kCarryRoom + (kPageSize - address % kPageSize) % kPageSize;
  }

  WordPattern pattern_;
  bool searchable_;  // a word that holds a line feed is never inside one line
  ConsoleOutput& output_;
  char* readArea_;  // kReadSize bytes; kCarryRoom bytes in front of it are ours
  std::size_t mapWindow_;
  std::size_t parallelFrom_;
  unsigned workers_;  // for a search on several threads; 0: as the machine's cores allow
  // A mapped window leaves the part of a line to carry where it is: the next window maps it again.
  bool carryInPlace_ = false;

  // Per source.
  LineState state_ = LineState::kSearching;
  std::size_t carried_ = 0;    // bytes in front of the read area kept from the last read
  off_t bufferOffset_ = 0;     // file offset of the first byte searched, carried or read
  bool headLost_ = false;      // the current line began before that byte
  off_t lineStartOffset_ = 0;  // where, when headLost_
};

// Prints the rest of a line up to its line feed, without a carriage return in front of it.
void LineScanner::PrintLineEnd(const char* from, const char* lineBreak) {
  const char* end = lineBreak;
  if (end > from && end[-1] == '\r') {
    --end;
  }
  output_.Write(from, static_cast<std::size_t>(end - from));
  output_.Write('\n');
}

// Prints the beginning of a long line again from the file, through the output buffer.
bool LineScanner::PrintLostHead(int fd, off_t from, off_t to, ScanResult& result) {
  char chunk[4096];
  for (const off_t start = from; from < to;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<off_t>(to - from, sizeof chunk));
    const ssize_t got = ReadSomeAt(fd, chunk, wanted, from);
    if (got <= 0) {
      result.failure = got < 0 ? errno : EIO;
      // A line cut short still ends with a line feed.
      if (from > start) {
        output_.Write('\n');
      }
      return false;
    }
    output_.Write(chunk, static_cast<std::size_t>(got));
    from += got;
  }
  return true;
}

// Keeps the line that the buffer ends in for the next read: all of it while it is short, else
// only as many bytes as a word spanning the two reads could need.
void LineScanner::CarryPartialLine(const char* buffer, std::size_t lineStart, std::size_t size) {
  const std::size_t partial = size - lineStart;
  std::size_t keep = partial;
  if (headLost_ || partial > kCarryRoom) {
    if (!headLost_) {
      headLost_ = true;
      lineStartOffset_ = bufferOffset_ + static_cast<off_t>(lineStart);
    }
    keep = std::min(partial, pattern_.word.size() - 1);
  }
  if (!carryInPlace_) {
    std::memmove(readArea_ - keep, buffer + size - keep, keep);
  }
  carried_ = keep;
  bufferOffset_ += static_cast<off_t>(size - keep);
}

// Prints from `from` to the end of the data, for a line that goes on in the next read. A
// carriage return at the end may be the first half of the line's end, so it is carried.
void LineScanner::PrintUpToNextRead(const char* buffer, std::size_t from, std::size_t size) {
  const std::size_t keep = buffer[size - 1] == '\r' ? 1 : 0;
  output_.Write(buffer + from, size - from - keep);
  if (!carryInPlace_) {
    readArea_[-1] = buffer[size - 1];
  }
  carried_ = keep;
  bufferOffset_ += static_cast<off_t>(size - keep);
  state_ = LineState::kPrinting;
}

// Prints every line of the data that holds the word, from `lineStart`, where a line begins,
// searching from `searchFrom`. Gives the start of the line that the data ends in, or no value
// when that line holds the word and is being printed; a failure goes into `result`.
std::optional<std::size_t> LineScanner::PrintLinesWithWord(int fd, const char* buffer,
                                                           std::size_t size, std::size_t lineStart,
                                                           std::size_t searchFrom,
                                                           ScanResult& result) {
  while (searchable_ && searchFrom < size) {
    const std::size_t hit = searchFrom + FindWord(pattern_, buffer + searchFrom, size - searchFrom);
    if (hit == size) {
      break;
    }
    result.lineFound = true;
    const char* lastBreak =
        static_cast<const char*>(memrchr(buffer + lineStart, '\n', hit - lineStart));
    if (lastBreak != nullptr) {
      lineStart = static_cast<std::size_t>(lastBreak - buffer) + 1;
      headLost_ = false;
    } else if (headLost_ && !PrintLostHead(fd, lineStartOffset_, bufferOffset_, result)) {
      return std::nullopt;
    }
    const std::size_t afterWord = hit + pattern_.word.size();
    const char* lineBreak =
        static_cast<const char*>(std::memchr(buffer + afterWord, '\n', size - afterWord));
    if (lineBreak == nullptr) {
      PrintUpToNextRead(buffer, lineStart, size);
      return std::nullopt;
    }
    PrintLineEnd(buffer + lineStart, lineBreak);
    headLost_ = false;
    lineStart = static_cast<std::size_t>(lineBreak - buffer) + 1;
    searchFrom = lineStart;
  }
  const char* lastBreak =
      static_cast<const char*>(memrchr(buffer + lineStart, '\n', size - lineStart));
  if (lastBreak != nullptr) {
    headLost_ = false;
    return static_cast<std::size_t>(lastBreak - buffer) + 1;
  }
  return lineStart;
}

// Goes on with a line that holds the word: gives where the next line begins, or no value when
// this one goes on in the next read too.
std::optional<std::size_t> LineScanner::FinishPrintedLine(const char* buffer, std::size_t size) {
  const char* lineBreak = static_cast<const char*>(std::memchr(buffer, '\n', size));
  if (lineBreak == nullptr) {
    PrintUpToNextRead(buffer, 0, size);
    return std::nullopt;
  }
  PrintLineEnd(buffer, lineBreak);
  state_ = LineState::kSearching;
  headLost_ = false;
  return static_cast<std::size_t>(lineBreak - buffer) + 1;
}

// Searches the data of one read or window: the carried part of a line, then fresh bytes. False
// when it failed, with the failure in `result`.
bool LineScanner::SearchChunk(int fd, const char* buffer, std::size_t size, ScanResult& result) {
  // The carried part of a line holds no whole word, or it would have been printed; only a
  // word that ends in the fresh input can be new.
  std::size_t lineStart = 0;
  std::size_t searchFrom = carried_ - std::min(carried_, pattern_.word.size() - 1);
  if (state_ == LineState::kPrinting) {
    const std::optional<std::size_t> nextLine = FinishPrintedLine(buffer, size);
    if (!nextLine) {
      return true;
    }
    lineStart = searchFrom = *nextLine;
  }
  const std::optional<std::size_t> lastLine =
      PrintLinesWithWord(fd, buffer, size, lineStart, searchFrom, result);
  if (result.failure) {
    return false;
  }
  if (lastLine) {
    CarryPartialLine(buffer, *lastLine, size);
  }
  return true;
}

// Searches a regular file of `size` bytes window by window, without copying it. The part of a
// line that the last window ends in goes to the read area, for the reads that look for bytes
// the file gained since.
LineScanner::MapOutcome LineScanner::ScanMapped(int fd, std::string_view header, off_t size,
                                                ScanResult& result) {
  const auto page = static_cast<off_t>(PageSize());
  const ShrinkingFileGuard guard;
  for (bool first = true;; first = false) {
    const off_t windowStart = bufferOffset_ - bufferOffset_ % page;
    const off_t windowEnd = std::min(windowStart + static_cast<off_t>(mapWindow_), size);
    const MappedWindow window(fd, windowStart, static_cast<std::size_t>(windowEnd - windowStart));
    if (window.Data() == nullptr) {
      if (first) {
        return MapOutcome::kNotMapped;
      }
      result.failure = errno;
      if (state_ == LineState::kPrinting) {
        output_.Write('\n');
      }
      return MapOutcome::kFailed;
    }
    if (first) {
      output_.Write(header);
    }
    const bool last = windowEnd == size;
    carryInPlace_ = !last;
    const bool searched = SearchChunk(fd, window.Data() + (bufferOffset_ - windowStart),
                                      static_cast<std::size_t>(windowEnd - bufferOffset_), result);
    carryInPlace_ = false;
    if (!searched) {
      return MapOutcome::kFailed;
    }
    if (last) {
      return MapOutcome::kSearched;
    }
  }
}

// The whole file is one buffer: the line it ends in needs no carrying, and a line being printed
// at its end is ended as at the end of a read file.
ScanResult LineScanner::ScanBytes(const char* data, std::size_t size, std::string_view header) {
  ScanResult result;
  Reset();
  output_.Write(header);
  if (size == 0) {
    return result;
  }
  carryInPlace_ = true;
  SearchChunk(-1, data, size, result);
  carryInPlace_ = false;
  if (state_ == LineState::kPrinting) {
    output_.Write(data + size - carried_, carried_);
    output_.Write('\n');
  }
  return result;
}

void LineScanner::Reset() {
  state_ = LineState::kSearching;
  carried_ = 0;
  bufferOffset_ = 0;
  headLost_ = false;
}

ScanResult LineScanner::Scan(int fd, std::string_view header, off_t knownSize) {
  ScanResult result;
  Reset();
  off_t readSoFar = 0;
  bool headerDue = true;
  // Searched on several threads, the whole lines leave what follows the last of them, and what
  // the file gained since, to the reads below.
  ParallelLines lines;
  if (searchable_ && knownSize >= 0 && static_cast<std::size_t>(knownSize) >= parallelFrom_) {
    lines = SearchLinesInParallel(
        fd, knownSize, pattern_, header, [this](std::string_view text) { output_.Write(text); },
        workers_);
  }
  if (lines.used) {
    result.lineFound = lines.lineFound;
    if (lines.failure) {
      result.failure = lines.failure;
      return result;
    }
    if (lseek(fd, lines.searched, SEEK_SET) != lines.searched) {
      result.failure = errno;
      return result;
    }
    bufferOffset_ = lines.searched;
    readSoFar = lines.searched;
    headerDue = false;
  } else if (knownSize >= static_cast<off_t>(mapWindow_)) {
    const MapOutcome outcome = ScanMapped(fd, header, knownSize, result);
    if (outcome == MapOutcome::kFailed) {
      return result;
    }
    if (outcome == MapOutcome::kSearched && lseek(fd, knownSize, SEEK_SET) == knownSize) {
      readSoFar = knownSize;
      headerDue = false;
    }
  }
  bool atEnd = false;
  for (;; headerDue = false) {
    const char* const buffer = readArea_ - carried_;
    const ssize_t got = atEnd ? 0 : ReadSome(fd, readArea_, kReadSize);
    // A short read of a file at the size it had is its end: no read is needed to learn so.
    readSoFar += got > 0 ? got : 0;
    atEnd = knownSize >= 0 && got >= 0 && static_cast<std::size_t>(got) < kReadSize &&
            readSoFar >= knownSize;
    if (got < 0) {
      result.failure = errno;
      // A line cut short still ends with a line feed.
      if (state_ == LineState::kPrinting) {
        output_.Write('\n');
      }
      return result;
    }
    if (headerDue) {
      output_.Write(header);
    }
    if (got == 0) {
      // The end of the file ends a line that is being printed; a carried carriage return was
      // not followed by a line feed, so it belongs to the line.
      if (state_ == LineState::kPrinting) {
        output_.Write(buffer, carried_);
        output_.Write('\n');
      }
      return result;
    }
    if (!SearchChunk(fd, buffer, carried_ + static_cast<std::size_t>(got), result)) {
      return result;
    }
  }
}

void ReportProblem(ConsoleOutput& output, std::string_view name, std::string_view reason) {
  // Standard output first, so that a terminal shows both streams in order.
  output.Flush();
  std::string line = "FIND: ";
  line.append(VisibleText(name));
  line.append(": ");
  line.append(reason);
  line.push_back('\n');
  [[maybe_unused]] const ssize_t ignored = write(STDERR_FILENO, line.data(), line.size());
}

// The host path that a DOS path on drive C: names when every component of it is a host name as
// written: backslashes become "/", the drive goes. Resolution takes a component's exact host name
// before any other, so when this path exists it is the file that resolution finds, and opening
// it at once spares a look at every directory on the way. Paths with "." or "..", which DOS
// takes apart differently from the host, are left to resolution.
bool SpellForHost(std::string_view dosPath, std::string& hostPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    if (dosPath[0] != 'C' && dosPath[0] != 'c') {
      return false;
    }
    dosPath.remove_prefix(2);
  }
  if (dosPath.empty()) {
    return false;
  }
  hostPath.assign(dosPath);
  std::size_t componentStart = 0;
  for (std::size_t position = 0; position <= hostPath.size(); ++position) {
    if (position < hostPath.size() && hostPath[position] != '\\' && hostPath[position] != '/') {
      continue;
    }
    const std::string_view component(hostPath.data() + componentStart, position - componentStart);
    if (component == "." || component == "..") {
      return false;
    }
    if (position < hostPath.size()) {
      hostPath[position] = '/';
    }
    componentStart = position + 1;
  }
  return true;
}

// Why a source could not be read to its end. Only a pipe or a device cannot be read again, for
// the beginning of a line too long to keep.
const char* ReadFailureReason(int error) {
  return error == ESPIPE ? kLongLineReason.data() : std::strerror(error);
}

// Opens a file named by a DOS path, with `hostSpelling` as room for its host spelling. A
// built-in command of the system drive reads as an empty file; gives -1 with errno set when the
// name leads nowhere.
int OpenDosFile(DirectoryCache& directories, std::string_view dosPath, std::string& hostSpelling) {
  int hostError = ENOENT;
  if (SpellForHost(dosPath, hostSpelling)) {
    const int fd = open(hostSpelling.c_str(), kSearchedFileFlags);
    if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) {
      return fd;
    }
    hostError = errno;
  }
  const std::optional<ResolvedPath> resolved = ResolveDosPath(directories, dosPath);
  if (!resolved) {
    // A file named as a directory ("A.TXT\") is no such file, as the host says.
    errno = hostError;
    return -1;
  }
  if (resolved->drive == ResolvedPath::Drive::kSystem) {
    if (resolved->builtinName.empty()) {
      errno = EISDIR;
      return -1;
    }
    return memfd_create("builtin", MFD_CLOEXEC);
  }
  return open(resolved->hostPath.c_str(), kSearchedFileFlags);
}

// Why a named file could not be opened: for a name that leads nowhere, the fault of the host
// that kept it from resolving, when there is one, rather than "no such file".
std::string OpenFailureReason(DirectoryCache& directories, std::string_view name, int error) {
  if (error == ENOENT) {
    if (std::optional<std::string> fault = UnresolvedFault(directories, name)) return *fault;
  }
  return std::strerror(error);
}

// What standard output writes to, asked at the first run of the program's FIND and kept: the
// program's standard output does not change while it runs.
const OutputTarget& StandardOutputTarget(BuiltinContext& context) {
  OutputTarget& target = context.outputTarget;
  if (target.asked) {
    return target;
  }
  target.asked = true;
  struct stat status {};
  if (fstat(STDOUT_FILENO, &status) == 0 && S_ISREG(status.st_mode)) {
    target.regular = true;
    target.device = status.st_dev;
    target.inode = status.st_ino;
  }
  return target;
}

// FIND's read area, made at the program's first FIND and used by every later one.
char* FindStorage(BuiltinContext& context) {
  if (context.findStorage == nullptr) {
    context.findStorage = std::make_unique_for_overwrite<char[]>(LineScanner::kStorageSize);
  }
  return context.findStorage.get();
}

// The word made ready for searching, kept from one run to the next: WORDHUNT runs FIND with the
// same word on every file.
const WordPattern& FindPattern(BuiltinContext& context, std::string_view word) {
  if (!context.findPatternReady || context.findWord != word) {
    context.findWord.assign(word);
    context.findPattern = PrepareWord(context.findWord);
    context.findPatternReady = true;
  }
  return context.findPattern;
}

// Is the open file the one that the output goes to? Its lines just printed would be read and
// printed again, growing it without end.
bool IsOutputFile(const struct stat& status, const OutputTarget& outputFile) {
  return outputFile.regular && status.st_dev == outputFile.device &&
         status.st_ino == outputFile.inode;
}

constexpr const char* kOutputItself = "is the file the output goes to; not searched";

// Why a named file that is open is not searched, or null when it is searched. Only a file is
// searched (a directory fails at its first read): a pipe may never end or never be written, a
// device may never end. `size` becomes a regular file's size, or stays -1.
const char* ReasonNotToSearch(const struct stat& status, const OutputTarget& outputFile,
                              off_t& size) {
  if (S_ISREG(status.st_mode)) {
    size = status.st_size;
  }
  if (!S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode)) {
    return kDeviceReason.data();
  }
  return IsOutputFile(status, outputFile) ? kOutputItself : nullptr;
}

bool InputIsOutputFile(const OutputTarget& outputFile) {
  struct stat status {};
  return fstat(STDIN_FILENO, &status) == 0 && IsOutputFile(status, outputFile);
}

// The line of ten hyphens and the name that opens a file's findings, into `line`.
void HeaderLine(std::string_view name, std::string& line) {
  line.assign(kSeparatorLine);
  line.push_back(' ');
  line.append(HoldsControl(name) ? VisibleText(name) : name);
  line.push_back('\n');
}

// Searches one named file; false when it could not be opened or read, or is not searched.
// `scratch` holds the host spelling, then the header; one string serves every file.
bool SearchNamedFile(BuiltinContext& context, LineScanner& scanner, ConsoleOutput& output,
                     const OutputTarget& outputFile, std::string_view word, std::string_view name,
                     std::string& scratch, bool& lineFound) {
  const char* bytes = nullptr;
  std::size_t byteCount = 0;
  HeldFile& held = context.heldFile;
  const std::string_view searchedWord = held.searchedWord;
  const bool wordFound = held.wordFound;
  if (const struct stat* heldStatus = TakeHeldBytes(held, name, bytes, byteCount)) {
    off_t size = -1;
    if (const char* reason = ReasonNotToSearch(*heldStatus, outputFile, size); reason != nullptr) {
      ReportProblem(output, name, reason);
      return false;
    }
    // A reader that looked for this word in these bytes knows it already.
    if (held.tellWord && searchedWord != word) held.tellWord(word);
    HeaderLine(name, scratch);
    // Bytes that hold the word nowhere hold no line with it.
    if (!searchedWord.empty() && searchedWord == word && !wordFound) {
      output.Write(scratch);
      return true;
    }
    lineFound = scanner.ScanBytes(bytes, byteCount, scratch).lineFound || lineFound;
    return true;
  }
  struct stat status {};
  int fd = TakeHeldFile(context.heldFile, name, status);
  if (fd < 0) {
    fd = OpenDosFile(context.directories, name, scratch);
    if (fd < 0) {
      ReportProblem(output, name, OpenFailureReason(context.directories, name, errno));
      return false;
    }
    // A status that cannot be taken leaves the first read to say what is wrong.
    if (fstat(fd, &status) != 0) {
      status.st_mode = S_IFREG;
      status.st_size = -1;
    }
  }
  off_t size = -1;
  if (const char* reason = ReasonNotToSearch(status, outputFile, size); reason != nullptr) {
    ReportProblem(output, name, reason);
    close(fd);
    return false;
  }
  HeaderLine(name, scratch);
  const ScanResult result = scanner.Scan(fd, scratch, size);
  close(fd);
  lineFound = lineFound || result.lineFound;
  if (result.failure) {
    ReportProblem(output, name, ReadFailureReason(*result.failure));
    return false;
  }
  return true;
}

}  // namespace

ProcessEnd FindCommand(BuiltinContext& context, std::string_view tailText) {
  const find_rules::FindTail split = find_rules::SplitFindTail(tailText);
  if (!split.word) {
    context.output.Flush();
    [[maybe_unused]] const ssize_t ignored =
        write(STDERR_FILENO, find_rules::kUsage.data(), find_rules::kUsage.size());
    return {ProcessEnd::Kind::kExited, kTrouble};
  }
  const std::string_view word = *split.word;
  ConsoleOutput& output = context.output;
  LineScanner scanner(FindPattern(context, word), output, FindStorage(context),
                      context.findMapWindow, context.findParallelFrom, context.findWorkers);
  const OutputTarget& outputFile = StandardOutputTarget(context);
  bool lineFound = false;
  bool trouble = false;
  // The names are taken from the tail one at a time.
  std::string_view rest = split.files;
  std::string_view name;
  const bool named = TakeFileName(rest, context.findName, name);
  if (!named && InputIsOutputFile(outputFile)) {
    ReportProblem(output, find_rules::kStandardInputName, kOutputItself);
    trouble = true;
  } else if (!named) {
    // Without files, FIND filters its standard input, as a DOS filter does.
    const ScanResult result = scanner.Scan(STDIN_FILENO, {});
    lineFound = result.lineFound;
    if (result.failure) {
      ReportProblem(output, find_rules::kStandardInputName, ReadFailureReason(*result.failure));
      trouble = true;
    }
  }
  std::string& scratch = context.findScratch;
  for (bool more = named; more; more = TakeFileName(rest, context.findName, name)) {
    trouble =
        !SearchNamedFile(context, scanner, output, outputFile, word, name, scratch, lineFound) ||
        trouble;
  }
  output.FlushForTerminal();
  if (trouble) {
    context.workNotDone = true;
    return {ProcessEnd::Kind::kExited, kTrouble};
  }
  return {ProcessEnd::Kind::kExited, lineFound ? kLineFound : kNoLineFound};
}

}  // namespace posix
