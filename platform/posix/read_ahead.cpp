// POSIX only. Reading the files of a directory search ahead of their turn, on worker threads.
#include "platform/posix/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "platform/posix/held_file.h"

namespace posix {

namespace {

// A worker for every so many files of the search, up to the threads the reader has.
constexpr std::size_t kFilesPerWorker = 16;
// Workers waiting for room are woken once the consumer has freed a quarter of the window, not
// at every file it takes, and whenever the consumer is about to wait itself: a core woken from
// idle may take a millisecond to run, about as long as the consumer takes for the rest of the
// window. The consumer wakes one worker and that worker the others, so that the consumer's
// thread pays for one wake.
constexpr std::size_t kWakeBatch = ReadAhead::kMostFilesAhead / 4;
// About 60 microseconds of spinning, several times a worker's time for one file.
constexpr unsigned kSpins = 2048;
// The consumer tells the workers of its position at least this often, and of the bytes it let go
// once they come to this many: a worker may wait for room a little longer than it must, never
// read further ahead than the window.
constexpr std::size_t kPublishEvery = 32;
constexpr std::size_t kReleaseBatch = 256 * 1024;
// The consumer asks for the lines of the slot this many files ahead before it needs them.
constexpr std::size_t kSlotsPrefetched = 4;

// Tells the core that this thread spins.
inline void Relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// A worker needs little stack, and a stack this small stays in the C library's cache when its
// thread is joined, where one of the default size is given back to the system, at a cost on
// every core that ran the program.
constexpr std::size_t kStackSize = 512 * 1024;

bool StartThread(pthread_t& thread, void* (*run)(void*), void* argument) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  const bool started = pthread_attr_setstacksize(&attributes, kStackSize) == 0 &&
                       pthread_create(&thread, &attributes, run, argument) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

#if defined(__SANITIZE_THREAD__)
constexpr bool kCheckedForRaces = true;
#elif defined(__has_feature)
constexpr bool kCheckedForRaces = __has_feature(thread_sanitizer);
#else
constexpr bool kCheckedForRaces = false;
#endif

bool IsOutput(const struct stat& status, const OutputFile& output) {
  return output.regular && status.st_dev == output.device && status.st_ino == output.inode;
}

}  // namespace

ReadAhead::ReadAhead(unsigned workers)
    : slots_(std::make_unique<Slot[]>(kMostFilesAhead)),
      block_(std::make_unique_for_overwrite<char[]>(kMostFilesAhead * kPiece)),
      mostThreads_(workers) {
  if (workers == 0) return;
  others_.reserve(workers - 1);
  // Fewer threads than asked for only means less reading ahead; with none, the consumer opens
  // every file at its turn.
  started_ = StartThread(first_, &ReadAhead::RunThread, this);
}

ReadAhead::~ReadAhead() {
  // A worker that waits for room sees the stop once woken.
  phase_.store(Phase::kStopping);
  WakeWorkers(true);
  phase_.notify_all();
  if (started_) pthread_join(first_, nullptr);
  for (const pthread_t other : others_) pthread_join(other, nullptr);
}

void ReadAhead::Begin(int directory, std::shared_ptr<const Listing> listing,
                      std::span<const std::uint32_t> order, std::size_t first, unsigned workers,
                      const OutputFile& output) {
  directory_ = directory;
  listing_ = std::move(listing);
  order_ = order;
  output_ = output;
  reading_ = started_ ? workers : 0;
  next_.store(first, std::memory_order_relaxed);
  taken_.store(first, std::memory_order_relaxed);
  at_ = first;
  phase_.store(Phase::kReading, std::memory_order_release);
  // This thread pays for one wake; the thread woken wakes the others.
  phase_.notify_one();
}

void* ReadAhead::RunThread(void* reader) {
  ReadAhead& self = *static_cast<ReadAhead*>(reader);
  const unsigned number = self.numbers_.fetch_add(1, std::memory_order_relaxed);
  if (number == 0) self.StartOthers();
  self.Run(number);
  return nullptr;
}

void ReadAhead::StartOthers() {
  for (unsigned number = 1; number < mostThreads_; ++number) {
    const Phase phase = phase_.load(std::memory_order_acquire);
    if (phase == Phase::kStopping || (phase == Phase::kReading && number >= reading_)) break;
    if (!StartThread(others_.emplace_back(), &ReadAhead::RunThread, this)) {
      others_.pop_back();
      break;
    }
  }
}

void ReadAhead::Run(unsigned number) {
  Phase phase = phase_.load(std::memory_order_acquire);
  if (phase == Phase::kStarting) {
    do {
      phase_.wait(Phase::kStarting, std::memory_order_acquire);
      phase = phase_.load(std::memory_order_acquire);
    } while (phase == Phase::kStarting);
    phase_.notify_all();
  }
  if (phase == Phase::kReading && number < reading_) Work();
}

unsigned ReadAhead::WorkersFor(std::size_t files) const {
  if (files < 2) return 0;
  const std::size_t wanted = (files + kFilesPerWorker - 1) / kFilesPerWorker;
  return static_cast<unsigned>(std::min<std::size_t>(mostThreads_, wanted));
}

const ReadFile* ReadAhead::Take(std::size_t index) {
  if (reading_ == 0 || index >= order_.size() || index < at_ || (index == at_ && holding_)) {
    return nullptr;
  }
  if (holding_) {
    Clear(SlotOf(at_++));
    holding_ = false;
  }
  for (;; ++at_) {
    if (at_ % kWakeBatch == 0) {
      WakeWorkers(false);
    } else if (at_ % kPublishEvery == 0 || released_ >= kReleaseBatch) {
      Publish();
    }
    Slot* slot = Settle(at_);
    if (at_ == index) {
      holding_ = true;
      const Slot& ahead = SlotOf(at_ + kSlotsPrefetched);
      for (std::size_t line = 0; line < sizeof(Slot); line += kLine) {
        __builtin_prefetch(reinterpret_cast<const char*>(&ahead) + line);
      }
      if (slot == nullptr || slot->state.load(std::memory_order_relaxed) != SlotState::kRead) {
        return nullptr;
      }
      return &slot->file;
    }
    if (slot != nullptr) Clear(*slot);
  }
}

void ReadAhead::Publish() {
  taken_.store(at_, std::memory_order_release);
  if (released_ != 0) heldBytes_.fetch_sub(std::exchange(released_, 0), std::memory_order_relaxed);
}

void ReadAhead::SearchFor(std::string_view word) {
  const SoughtWord* current = word_.load(std::memory_order_relaxed);
  if (word.empty() || (current != nullptr && current->word == word)) return;
  auto sought = std::make_unique<SoughtWord>();
  sought->word = word;
  sought->pattern = PrepareWord(sought->word);
  word_.store(sought.get(), std::memory_order_release);
  words_.push_back(std::move(sought));
}

void ReadAhead::Await(std::size_t index) {
  Slot& slot = SlotOf(index);
  if (reading_ == 0 || index >= order_.size() || index < at_ || (index == at_ && holding_) ||
      slot.state.load(std::memory_order_acquire) != SlotState::kEmpty) {
    return;
  }
  // The worker that takes this place may wait for room: the consumer's place always has it,
  // once the workers know where the consumer is.
  WakeWorkers(true);
  // The worker is most likely in the middle of the file: a short spin keeps this thread's core
  // from going idle, and waking it again costs far more than the spin.
  for (unsigned spin = 0; spin < kSpins; ++spin) {
    if (slot.state.load(std::memory_order_acquire) != SlotState::kEmpty) return;
    Relax();
  }
  do {
    slot.state.wait(SlotState::kEmpty, std::memory_order_acquire);
  } while (slot.state.load(std::memory_order_acquire) == SlotState::kEmpty);
}

ReadAhead::Slot* ReadAhead::Settle(std::size_t index) {
  Slot& slot = SlotOf(index);
  if (slot.state.load(std::memory_order_acquire) == SlotState::kEmpty) {
    std::size_t untaken = index;
    if (next_.compare_exchange_strong(untaken, index + 1)) return nullptr;
    Await(index);
  }
  return &slot;
}

void ReadAhead::WakeWorkers(bool all) {
  Publish();
  room_.fetch_add(1);
  if (all) {
    room_.notify_all();
  } else {
    room_.notify_one();
  }
}

void ReadAhead::WaitForRoom(std::size_t index) {
  // The count is read before the position, so that a wake after the look is not missed.
  std::uint32_t seen = room_.load();
  // A reader that stops has no room to give: the bytes that the consumer holds may fill the
  // window, and no Take frees them.
  while (phase_.load() != Phase::kStopping && !RoomFor(index, taken_.load())) {
    room_.wait(seen);
    const std::uint32_t now = room_.load();
    // The first worker woken wakes the others, whether or not it found room.
    if (now != seen) room_.notify_all();
    seen = now;
  }
}

void ReadAhead::Clear(Slot& slot) {
  if (slot.state.load(std::memory_order_relaxed) == SlotState::kRead) released_ += slot.file.size;
  slot.large.reset();
  slot.state.store(SlotState::kEmpty, std::memory_order_relaxed);
}

void ReadAhead::Work() {
  // A copy of the program's table of descriptors for the worker alone: opening and closing a
  // file then locks no table that the other threads use, which many threads reading small
  // files otherwise queue on. The copy holds what the program had open when the worker
  // started, the searched directory among them, so that the worker meets the same limit on open
  // files as the program does. Where the host refuses, the worker shares the program's table.
  // ThreadSanitizer knows one table for the whole program and would take the worker's numbers
  // for the program's, so a build checked by it shares the table.
  if (!kCheckedForRaces) unshare(CLONE_FILES);
  for (;;) {
    const std::size_t index = next_.fetch_add(1);
    if (index >= order_.size()) return;
    WaitForRoom(index);
    if (phase_.load() == Phase::kStopping) return;
    Slot& slot = SlotOf(index);
    const bool read = ReadWhole(index, slot);
    ReadFile& file = slot.file;
    file.searchedFor = nullptr;
    if (read) {
      heldBytes_.fetch_add(file.size, std::memory_order_relaxed);
      if (const SoughtWord* sought = word_.load(std::memory_order_acquire); sought != nullptr) {
        file.searchedFor = sought;
        file.wordFound = FindWord(sought->pattern, file.bytes, file.size) != file.size;
      }
    }
    slot.state.store(read ? SlotState::kRead : SlotState::kLeft, std::memory_order_release);
    slot.state.notify_one();
  }
}

// The listing is not changed while a search holds it (a new reading of the directory makes a
// new one), so the workers read its names without a lock.
bool ReadAhead::ReadWhole(std::size_t index, Slot& slot) const {
  const NamedEntry& entry = listing_->entries[order_[index]];
  if (entry.type != DT_REG) return false;
  const int fd = openat(directory_, entry.hostName.c_str(), kSearchedFileFlags);
  if (fd < 0) return false;
  struct stat& status = slot.file.status;
  bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && !IsOutput(status, output_) &&
               status.st_size <= kLargestFile;
  if (whole) {
    // One byte more than the size, so that a file that grew since its status shows it.
    const auto expected = static_cast<std::size_t>(status.st_size);
    const std::size_t room = expected + 1;
    char* bytes = PieceOf(index);
    if (room > kPiece) {
      // Memory that runs out leaves the file to its turn.
      slot.large.reset(new (std::nothrow) char[room]);
      bytes = slot.large.get();
      whole = bytes != nullptr;
    }
    slot.file.bytes = bytes;
    std::size_t got = 0;
    while (whole) {
      const ssize_t count = read(fd, bytes + got, room - got);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) {
        whole = false;
        break;
      }
      got += static_cast<std::size_t>(count);
      // A short read of a file at the size it had is its end, as FIND reads it.
      if (count == 0 || got >= expected) break;
    }
    whole = whole && got < room;
    slot.file.size = got;
  }
  close(fd);
  return whole;
}

}  // namespace posix
