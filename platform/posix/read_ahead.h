// POSIX only. Reading the files of a directory search ahead of their turn, on worker threads,
// so that opening and reading the next files overlaps with searching and printing this one.
//
// The workers take the files in the search's order, every one of them, and read each small
// regular file whole, within a window: at most kMostFilesAhead files and about kMostBytesAhead
// bytes ahead of the file whose turn it is. The consumer takes the files in the same order,
// waiting for a file's worker when it must; one that was not read whole (it could not be opened
// or read, is no regular file, is larger than kLargestFile, grew while it was read, or is the
// file that standard output writes to) is left to be opened at its turn, as without workers.
#pragma once

#include <pthread.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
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

// The file that standard output writes to, which is never read ahead.
struct OutputFile {
  bool regular = false;
  dev_t device = 0;
  ino_t inode = 0;
};

class ReadAhead {
 public:
  static constexpr std::size_t kMostFilesAhead = 1024;
  static constexpr std::size_t kMostBytesAhead = 4 * 1024 * 1024;
  static constexpr off_t kLargestFile = 128 * 1024;

  // Starts up to `workers` threads, which wait for Begin. The caller's thread starts one and
  // that one the others, so that their start overlaps with what the caller does meanwhile,
  // such as reading the directory.
  explicit ReadAhead(unsigned workers);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Sets `workers` of the threads to read (the others end, and no more are started), in the
  // open directory `directory`, the listing's entries that `order` names, from position `first`
  // of `order` on; the directory stays open and the order unchanged while the reader lives.
  // Only entries that the listing shows as regular files are read. Called once; until then
  // nothing is read ahead.
  void Begin(int directory, std::shared_ptr<const Listing> listing,
             std::span<const std::uint32_t> order, std::size_t first, unsigned workers,
             const OutputFile& output);

  // The file at position `index` of the order, once its worker is done with it; null when it
  // was not read whole. It stays until the next Take. Positions are taken in increasing order:
  // one passed over is dropped, and one already passed gives null.
  const ReadFile* Take(std::size_t index);

  // Waits until a worker is done with the file at position `index` without taking it, so that
  // Take gives it as read rather than leave it to its turn. The position must lie within the
  // window: before the one last taken plus kMostFilesAhead.
  void Await(std::size_t index);

  // From now on the workers also look for `word` (not empty) in each file they read, so that
  // a file that holds it nowhere need not be searched again.
  void SearchFor(std::string_view word);

  // How many of the reader's threads are worth setting to read for a search of `files` files:
  // a short search is not worth waking many for.
  unsigned WorkersFor(std::size_t files) const;

 private:
  // Waits and wakes go straight to the futex of a 32-bit atomic: on a wider or narrower one the
  // C++ library shares one futex between unrelated atomics and wakes every waiter on it.
  enum class SlotState : std::uint32_t { kEmpty, kRead, kLeft };
  // What one thread writes often lies in cache lines of its own, so that the other threads'
  // lines are not taken from them at each write.
  static constexpr std::size_t kLine = 64;
  struct alignas(kLine) Slot {
    std::atomic<SlotState> state{SlotState::kEmpty};
    ReadFile file;  // its bytes lie in the slot's piece of the block, or in `large`
    std::unique_ptr<char[]> large;
  };

  // What the reader is doing; the threads wait on it until Begin.
  enum class Phase : std::uint32_t { kStarting, kReading, kStopping };

  // A thread's start: the first one started starts the others, then works as they do.
  static void* RunThread(void* reader);
  void StartOthers();
  // One thread's run: waits for Begin, then reads when `number` is among the workers asked for.
  void Run(unsigned number);
  void Work();
  // Reads the file at `index` whole into its slot; false when it is left to its turn.
  bool ReadWhole(std::size_t index, Slot& slot) const;
  Slot& SlotOf(std::size_t index) { return slots_[index % kMostFilesAhead]; }
  char* PieceOf(std::size_t index) const { return block_.get() + index % kMostFilesAhead * kPiece; }
  // Lets the workers that wait for room look again, once they can see all the room there is.
  void WakeWorkers(bool all);
  // Tells the workers where the consumer is and which bytes it let go.
  void Publish();
  // Waits until the file at `index` is within room, or the reader stops.
  void WaitForRoom(std::size_t index);
  // Waits until the worker that took the place `index` is done with it and gives its slot. A
  // place that no worker has taken yet the consumer takes itself, and gets no slot: the workers
  // are then busy with the files before it or not awake yet, and opening the file at its turn
  // is sooner than waiting for one to be woken.
  Slot* Settle(std::size_t index);
  void Clear(Slot& slot);
  // May a worker read the file at `index` while the consumer is at `taken`? Always the file the
  // consumer waits for; others within the window, while the bytes held leave room.
  bool RoomFor(std::size_t index, std::size_t taken) const {
    return index == taken || (index < taken + kMostFilesAhead &&
                              heldBytes_.load(std::memory_order_relaxed) < kMostBytesAhead);
  }

  // Set by Begin before the phase turns to reading, and not changed after.
  int directory_ = -1;
  std::shared_ptr<const Listing> listing_;
  std::span<const std::uint32_t> order_;
  OutputFile output_;
  unsigned reading_ = 0;  // how many threads read

  std::unique_ptr<Slot[]> slots_;
  // A piece for each slot, in which a file of less than kPiece bytes is read. Taken as one block
  // when the reader starts, so that the workers ask the allocator for nothing at their first
  // files: a thread's first allocation sets up a memory pool of its own, and many threads doing
  // so at once queue on the address space for milliseconds. Only the pages read into count.
  static constexpr std::size_t kPiece = 16 * 1024;
  std::unique_ptr<char[]> block_;
  alignas(kLine) std::atomic<std::size_t> next_{0};  // the next position that a worker takes
  // The position whose file the consumer holds or waits for.
  alignas(kLine) std::atomic<std::size_t> taken_{0};
  // Counts the consumer's wakes; a worker that waits for room waits for it to change.
  std::atomic<std::uint32_t> room_{0};
  alignas(kLine) std::atomic<std::size_t> heldBytes_{0};
  // Read by every worker at every file, and seldom written.
  alignas(kLine) std::atomic<Phase> phase_{Phase::kStarting};
  // The words told, kept while the reader lives, since a file read may still point at one.
  std::vector<std::unique_ptr<SoughtWord>> words_;
  std::atomic<const SoughtWord*> word_{nullptr};
  const unsigned mostThreads_;
  std::atomic<unsigned> numbers_{0};  // gives each thread its number as it starts
  bool started_ = false;
  pthread_t first_{};
  // The threads that the first one started, which only it changes until it is joined.
  std::vector<pthread_t> others_;
  // The consumer's own, written at every file: its position, which it tells the workers through
  // taken_ only every so many files and before it waits or wakes them, since each store takes
  // the line from every worker that reads it; the bytes it let go and has not told of yet, for
  // the same reason; and whether it holds the file at its position.
  alignas(kLine) std::size_t at_ = 0;
  std::size_t released_ = 0;
  bool holding_ = false;
};

}  // namespace posix
