// POSIX only. Reading the files of a directory search ahead of their turn, on worker threads,
// so that opening and reading the next files overlaps with searching and printing this one.
//
// The workers take the files in the search's order, every one of them, and read each small
// regular file whole, within a window of files and bytes ahead of the file whose turn it is.
// The consumer takes the files in the same order, waiting for a file's worker when it must; one
// that was not read whole (it could not be opened or read, is no regular file, is larger than
// kLargestFile, grew while it was read, or is a file that the run itself writes: standard
// output, standard error, the trace) is left to be opened at its turn, as without workers. The
// hand-off between the consumer and the workers is written down in read_ahead.cpp.
#pragma once

#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/host_directory.h"
#include "platform/posix/word_search.h"

namespace posix {

// A word that the reader looks for in each file it reads, once told.
struct SoughtWord {
  std::string word;
  WordPattern pattern;
};

// A file read whole: its status when it was opened, and its bytes, which the reader keeps; and
// whether the word that the reader was told of by then occurs anywhere in them.
struct ReadFile {
  struct stat status {};
  const char* bytes = nullptr;
  std::size_t size = 0;
  const SoughtWord* searchedFor = nullptr;  // null: not searched
  bool wordFound = false;
};

// A file by its device and inode: one that the run writes, which is never read ahead.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The points of the hand-off at which a test may hold a thread up, to try other orders of it.
enum class HandOffStep : std::uint8_t {
  kWorkerClaimed,    // a worker has claimed a place and not yet read its file
  kWorkerRead,       // a worker has read the file and not yet published it
  kWorkerPublished,  // a worker has published its files and not yet looked for the next place
  kConsumerTakes,    // the consumer is about to take a place
  kConsumerTook,     // the consumer has taken a place
  kConsumerAwaits,   // the consumer is about to await a place
};

// How far the workers may read ahead of the consumer: at most `files` places past its own,
// while the bytes held are fewer than `bytes`.
struct ReadAheadWindow {
  std::size_t files = 1024;
  std::size_t bytes = 4 * 1024 * 1024;
};

class ReadAhead {
 public:
  static constexpr off_t kLargestFile = 128 * 1024;
  // Fewer workers do not pay: measured on 2 CPUs, one worker beside the consumer took longer
  // than the consumer alone (10,000 files of 1 to 4 KiB 1.1 to 1.9 times, 3,000 of 120 KiB
  // 1.4 to 1.6 times), since the consumer waits for it at nearly every file; two or more did
  // pay (0.5 and 0.9 times on 4 CPUs).
  static constexpr unsigned kFewestWorkers = 2;
  using Window = ReadAheadWindow;
  using Pause = std::function<void(HandOffStep)>;

  // Starts up to `workers` threads, which wait for Begin. The caller's thread starts one and
  // that one the others, so that their start overlaps with what the caller does meanwhile,
  // such as reading the directory. `pause`, when given, is called by each thread at each step
  // of the hand-off, never while it holds the reader's lock.
  explicit ReadAhead(unsigned workers, Window window = {}, Pause pause = {});
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Sets `workers` of the threads to read (the others end, and no more are started), in the
  // open directory `directory`, the listing's entries that `order` names, from position `first`
  // of `order` on; the directory stays open and the order unchanged while the reader lives.
  // Only entries that the listing shows as regular files are read, and none of the files in
  // `own` (the files the run writes). Called once; until then nothing is read ahead.
  void Begin(int directory, std::shared_ptr<const Listing> listing,
             std::span<const std::uint32_t> order, std::size_t first, unsigned workers,
             std::vector<FileIdentity> own);

  // The file at position `index` of the order, once its worker is done with it; null when it
  // was not read whole. It stays until the next Take. Positions are taken in increasing order:
  // one passed over is dropped, and one already passed gives null. Waits only for a worker that
  // is reading one of these files.
  const ReadFile* Take(std::size_t index);

  // Waits until a worker is done with the file at position `index` without taking it, so that
  // Take gives it as read rather than leave it to its turn; the workers may read past the
  // window's bytes up to it. Returns at once for a position outside the window (before the
  // consumer's or at least the window's files past it), or when nothing is read ahead.
  void Await(std::size_t index);

  // From now on the workers also look for `word` (not empty) in each file they claim, so that
  // a file that holds it nowhere need not be searched again.
  void SearchFor(std::string_view word);

  // How many of the reader's threads are worth setting to read for a search of `files` files:
  // a short search is not worth waking many for.
  unsigned WorkersFor(std::size_t files) const;

 private:
  enum class SlotState : std::uint8_t { kEmpty, kRead, kLeft };
  struct Slot {
    // Written under the lock only. Read under the lock, where it decides; and read without it
    // by the consumer's spin alone, as a hint of when to take the lock and look (relaxed: it
    // carries no data, the lock orders the slot's file).
    std::atomic<SlotState> state{SlotState::kEmpty};
    ReadFile file;  // its bytes lie in the slot's piece of the block, or in `large`
    std::unique_ptr<char[]> large;
  };
  enum class Phase : std::uint8_t { kStarting, kReading, kStopping };
  static constexpr std::size_t kClaimBatch = 8;
  static constexpr std::size_t kNone = SIZE_MAX;

  // A thread's start: the first one started starts the others, then works as they do.
  static void* RunThread(void* reader);
  void StartOthers();
  // One thread's run: waits for Begin, then reads when `number` is among the workers asked for.
  void Run(unsigned number);
  void Work(std::unique_lock<std::mutex>& guard);
  // Reads the file at `index` whole into its slot; false when it is left to its turn.
  bool ReadWhole(std::size_t index, Slot& slot);
  // Room for a file larger than a piece, kLargeRoom bytes: one let go before, or a new one.
  std::unique_ptr<char[]> LargeRoom();
  Slot& SlotOf(std::size_t index) { return slots_[index % window_.files]; }
  char* PieceOf(std::size_t index) const { return block_.get() + index % window_.files * kPiece; }
  static SlotState StateOf(const Slot& slot);
  // The protocol's steps; each is called with the lock held.
  bool MayClaim(std::size_t index) const;
  void SettleConsumerPlace(std::unique_lock<std::mutex>& guard);
  void Release(Slot& slot);
  void WakeWorkersIfDue(bool now);
  void PauseAt(HandOffStep step) const {
    if (pause_) pause_(step);
  }

  const Window window_;
  const Pause pause_;
  const unsigned mostThreads_;
  std::vector<Slot> slots_;
  // A piece for each slot, in which a file of less than kPiece bytes is read. Taken as one block
  // when the reader starts, so that the workers ask the allocator for nothing at their first
  // files: a thread's first allocation sets up a memory pool of its own, and many threads doing
  // so at once queue on the address space for milliseconds. Only the pages read into count.
  static constexpr std::size_t kPiece = 16 * 1024;
  std::unique_ptr<char[]> block_;
  // A file larger than a piece is read into room of one size for all, kept for the next such
  // file once the consumer lets it go: allocated and freed anew, each would be given back to the
  // system at its free and fault in page by page at its next use.
  static constexpr std::size_t kLargeRoom = kLargestFile + 1;

  // Everything below is guarded by lock_, except where said; see the protocol in the source.
  mutable std::mutex lock_;
  std::condition_variable room_;    // workers wait on it: for Begin, for room, for the stop
  std::condition_variable filled_;  // the consumer waits on it for the place it needs
  Phase phase_ = Phase::kStarting;
  // Set by Begin, and not changed after.
  int directory_ = -1;
  std::shared_ptr<const Listing> listing_;
  std::span<const std::uint32_t> order_;
  std::vector<FileIdentity> own_;
  unsigned reading_ = 0;            // how many threads read
  std::size_t next_ = 0;            // the next place that a worker claims
  std::size_t at_ = 0;              // the place whose file the consumer holds or waits for
  bool holding_ = false;            // the consumer holds the file at at_
  std::size_t awaited_ = kNone;     // the place the consumer awaits ahead, which has room
  std::size_t waitingFor_ = kNone;  // the place the consumer sleeps on
  std::size_t heldBytes_ = 0;
  std::size_t freedFiles_ = 0;  // files and bytes let go since the workers were last woken
  std::size_t freedBytes_ = 0;
  // Large rooms let go; no more than the window's bytes let be held at once, and the workers.
  std::vector<std::unique_ptr<char[]>> spareLarge_;
  // The words told, kept while the reader lives, since a file read may still point at one.
  std::vector<std::unique_ptr<SoughtWord>> words_;
  const SoughtWord* word_ = nullptr;
  bool started_ = false;  // only the constructor and the destructor use it
  unsigned numbers_ = 0;  // gives each thread its number as it starts
  pthread_t first_{};
  // The threads that the first one started, which only it changes until it is joined.
  std::vector<pthread_t> others_;
};

}  // namespace posix
