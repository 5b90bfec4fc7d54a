// POSIX only. FIND's search of one large regular file on several threads.
#include "find/posix/parallel_lines.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "find/posix/mapped_file.h"
#include "platform/posix/spare_cores.h"

namespace posix {

namespace {

// Each piece is about this long; a few pieces per worker are searched ahead of the one being
// printed, so that at most that many pieces and their lines are held.
constexpr off_t kPieceSize = 1024 * 1024;
constexpr std::size_t kPiecesPerWorker = 2;
constexpr unsigned kMostWorkers = 8;
// A piece begins behind the first line feed at or after its nominal start; a line longer than
// this at a cut leaves the file to one thread.
constexpr std::size_t kLongestLineAtACut = 64 * 1024;

// Measured on a file held in memory: one worker beside the printing thread only adds the
// hand-off to what one thread does (1.4 times as long on 2 CPUs), two or more pay (0.7 times
// on 3 or 4 CPUs).
constexpr unsigned kFewestWorkers = 2;

unsigned Workers() {
  const unsigned spare = SpareCores();
  return spare < kFewestWorkers ? 0 : std::min(kMostWorkers, spare);
}

// The offset behind the first line feed at or after `from`, or -1 when there is none within
// the longest line at a cut (or before `end`).
off_t LineStartAfter(int fd, off_t from, off_t end, std::string& buffer) {
  const auto wanted = static_cast<std::size_t>(std::min<off_t>(kLongestLineAtACut, end - from));
  buffer.resize(wanted);
  const ssize_t got = ReadSomeAt(fd, buffer.data(), wanted, from);
  if (got <= 0) return -1;
  const void* lineFeed = std::memchr(buffer.data(), '\n', static_cast<std::size_t>(got));
  if (lineFeed == nullptr) return -1;
  return from + (static_cast<const char*>(lineFeed) - buffer.data()) + 1;
}

// The offset behind the last line feed before `end`, or -1 when the last line is too long.
off_t LastLineEnd(int fd, off_t end, std::string& buffer) {
  const off_t from = std::max<off_t>(0, end - static_cast<off_t>(kLongestLineAtACut));
  buffer.resize(static_cast<std::size_t>(end - from));
  const ssize_t got = ReadSomeAt(fd, buffer.data(), buffer.size(), from);
  if (got <= 0) return -1;
  const void* lineFeed = memrchr(buffer.data(), '\n', static_cast<std::size_t>(got));
  if (lineFeed == nullptr) return -1;
  return from + (static_cast<const char*>(lineFeed) - buffer.data()) + 1;
}

// The lines of whole lines at `data` that hold the word, as FIND prints them.
void CollectLines(const WordPattern& pattern, const char* data, std::size_t size,
                  std::string& lines) {
  std::size_t from = 0;
  while (from < size) {
    const std::size_t hit = from + FindWord(pattern, data + from, size - from);
    if (hit >= size) break;
    const void* lastBreak = memrchr(data + from, '\n', hit - from);
    const std::size_t lineStart =
        lastBreak == nullptr
            ? from
            : static_cast<std::size_t>(static_cast<const char*>(lastBreak) - data) + 1;
    const std::size_t afterWord = hit + pattern.word.size();
    const void* lineFeed = std::memchr(data + afterWord, '\n', size - afterWord);
    // Whole lines only: every hit lies in a line that a line feed ends.
    const std::size_t lineEnd = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - data);
    std::size_t end = lineEnd;
    if (end > lineStart && data[end - 1] == '\r') --end;
    lines.append(data + lineStart, end - lineStart);
    lines.push_back('\n');
    from = lineEnd + 1;
  }
}

struct Piece {
  bool done = false;
  std::string lines;
  int failure = 0;
};

class PieceSearch {
 public:
  PieceSearch(const char* data, const WordPattern& pattern, std::vector<off_t> cuts,
              unsigned workers)
      : data_(data),
        pattern_(pattern),
        cuts_(std::move(cuts)),
        pieces_(cuts_.size() - 1),
        window_(kPiecesPerWorker * workers) {
    for (unsigned count = 0; count < workers; ++count) {
      try {
        workers_.emplace_back(&PieceSearch::Work, this);
      } catch (const std::system_error&) {
        break;
      }
    }
  }
  ~PieceSearch() {
    {
      const std::lock_guard guard(lock_);
      stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  PieceSearch(const PieceSearch&) = delete;
  PieceSearch& operator=(const PieceSearch&) = delete;

  bool Started() const { return !workers_.empty(); }
  std::size_t Count() const { return pieces_.size(); }

  // Waits for the piece at `index`, the next in order, and takes its lines.
  Piece Take(std::size_t index) {
    std::unique_lock guard(lock_);
    done_.wait(guard, [&] { return pieces_[index].done; });
    Piece piece = std::move(pieces_[index]);
    pieces_[index].lines = std::string();
    printed_ = index + 1;
    guard.unlock();
    room_.notify_all();
    return piece;
  }

 private:
  void Work() {
    std::unique_lock guard(lock_);
    for (;;) {
      room_.wait(guard, [&] {
        return stopping_ || next_ >= pieces_.size() || next_ < printed_ + window_;
      });
      if (stopping_ || next_ >= pieces_.size()) return;
      const std::size_t index = next_++;
      guard.unlock();
      Piece piece;
      try {
        Search(index, piece);
      } catch (const std::bad_alloc&) {
        piece.lines = std::string();
        piece.failure = ENOMEM;
      }
      guard.lock();
      piece.done = true;
      pieces_[index] = std::move(piece);
      done_.notify_all();
    }
  }

  void Search(std::size_t index, Piece& piece) const {
    const off_t start = cuts_[index];
    const off_t end = cuts_[index + 1];
    if (end <= start) return;
    CollectLines(pattern_, data_ + start, static_cast<std::size_t>(end - start), piece.lines);
  }

  const char* const data_;
  const WordPattern& pattern_;
  const std::vector<off_t> cuts_;
  std::vector<Piece> pieces_;
  const std::size_t window_;
  std::mutex lock_;
  std::condition_variable room_;
  std::condition_variable done_;
  std::size_t next_ = 0;
  std::size_t printed_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

ParallelLines SearchLinesInParallel(int fd, off_t size, const WordPattern& pattern,
                                    std::string_view header,
                                    const std::function<void(std::string_view)>& print,
                                    unsigned asked) {
  ParallelLines outcome;
  const unsigned workers = asked != 0 ? asked : Workers();
  if (workers == 0 || size <= 0) return outcome;
  std::string buffer;
  const off_t searched = LastLineEnd(fd, size, buffer);
  if (searched <= 0) return outcome;
  std::vector<off_t> cuts{0};
  for (off_t nominal = kPieceSize; nominal < searched; nominal += kPieceSize) {
    const off_t cut = LineStartAfter(fd, nominal - 1, searched, buffer);
    if (cut < 0) return outcome;
    if (cut > cuts.back()) cuts.push_back(cut);
  }
  if (cuts.back() < searched) cuts.push_back(searched);
  // The searched part is mapped once for every worker: a mapping per piece costs each unmapping
  // a flush of the other threads' address caches, more than the search of the piece. A page
  // that the file no longer backs reads as line feeds, as for one thread.
  const MappedWindow whole(fd, 0, static_cast<std::size_t>(searched));
  if (whole.Data() == nullptr) return outcome;
  const ShrinkingFileGuard guard;
  PieceSearch search(whole.Data(), pattern, std::move(cuts), workers);
  if (!search.Started()) return outcome;
  outcome.used = true;
  outcome.searched = searched;
  print(header);
  for (std::size_t index = 0; index < search.Count(); ++index) {
    const Piece piece = search.Take(index);
    if (piece.failure != 0) {
      outcome.failure = piece.failure;
      return outcome;
    }
    outcome.lineFound = outcome.lineFound || !piece.lines.empty();
    print(piece.lines);
  }
  return outcome;
}

}  // namespace posix
