// POSIX only. Reading the files of a directory search ahead of their turn, on worker threads.
//
// The hand-off between the consumer (the thread that runs the search) and the workers.
//
// One mutex, lock_, guards every field that more than one thread uses: the phase, the places
// next_ and at_, holding_, awaited_, waitingFor_, the held and freed counts, the word, and each
// slot's state. A slot's file and bytes are written and read outside the lock, by one thread at
// a time, the one that the slot's state and the places make its owner; ownership changes hands
// only under the lock, whose release and next acquisition order the owner's writes before the
// next owner's reads. The lock does all the ordering: the one atomic, a slot's state, is an
// atomic only so that the consumer may spin on it without the lock before it sleeps, as a hint
// (relaxed loads, paired with the stores made under the lock); it then takes the lock and
// decides by what it reads there.
//
// Places. next_ is the first place that no thread has claimed, at_ the consumer's; always
// at_ <= next_. The place p uses slot p % files, which place p - files used before it.
//
// A worker, under the lock, waits on room_ until the reader stops, every place is claimed, or
// it may claim next_ (MayClaim: next_ is the consumer's place; or it lies within the window's
// files past at_ and either the bytes held are below the window's bytes or it is at most the
// place the consumer awaits). It claims next_ and, when that lies kNearPlaces (or half the
// window's files, if fewer) or more past at_, up to kClaimBatch places in all while each may
// be claimed (next_ moves past them), and takes the word told so far; unlocks, reads each file
// into its slot, which is its own until it publishes, and searches it; locks and publishes
// them: sets each slot's state (read, or left to its turn), adds the bytes to the held ones,
// and when the consumer sleeps on one of the places (waitingFor_), wakes it (filled_). The
// bytes held may so pass the window's by what the workers read before they publish it.
// A worker claims p only when p < at_ + files, so the consumer has passed p - files and
// emptied the slot: no two places use a slot at once.
//
// The consumer, under the lock, settles each place from at_ up to the one it asks for: one
// that no worker has claimed (next_ == at_) it claims itself and leaves to its turn; one that a
// worker has claimed and not published it waits for: it wakes the workers waiting for room,
// unlocks and spins a little while the slot's state reads empty, locks, sets waitingFor_ and
// waits on filled_ until the slot's state is set. A place passed over,
// and the one it held before, it releases: it empties the slot, lets its bytes go and moves
// at_ on. It wakes the workers waiting for room (room_) once it has let go of a quarter of the
// window's files or bytes since it last woke them, whenever it is about to wait, and at Await.
//
// No wake is lost: every wait is a condition variable's wait for a condition of fields written
// under the lock, checked under the lock before each sleep and after each wake, and every write
// that can make such a condition true is made under the lock and followed by a notify of the
// variable that waits for it: a publish of the place the consumer sleeps on (filled_); Begin,
// the stop, room let go and a place awaited (room_, every waiter). Room let go between two
// batches wakes nobody at once, which only delays reading ahead: the consumer never waits for
// a place that no worker has claimed.
//
// No wait lasts for ever: the consumer waits only for a place that a worker has claimed, and
// that worker reads at most kClaimBatch regular files, each opened without waiting, and
// publishes them without waiting for anything. Workers wait only for room, which the consumer
// makes; the consumer never waits for room, so no wait is part of a cycle. Await grants room up to
// its place, which lies within the window's files, and wakes the workers; they claim in order, and
// at least one works once any reads (the first thread started always does), so one claims the
// place. The stop wakes every worker, and each finishes at most the file it holds.
#include "platform/posix/read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <utility>

#include "platform/posix/held_file.h"

namespace posix {

namespace {

// A worker for every so many files of the search, up to the threads the reader has.
constexpr std::size_t kFilesPerWorker = 16;
// Workers waiting for room are woken once the consumer has let go of a quarter of the window's
// files or bytes, not at every file it takes, and whenever it is about to wait itself: a core
// woken from idle may take a millisecond to run, about as long as the consumer takes for the
// rest of the window.
constexpr std::size_t kWakeParts = 4;
// A worker at least this many places ahead of the consumer claims up to kClaimBatch at once:
// with one lock for every worker, single claims on every core cost the 100,000-file search a
// fifth more time than the batches.
constexpr std::size_t kNearPlaces = 64;
// About 60 microseconds of spinning, several times a worker's time for one file.
constexpr unsigned kSpins = 2048;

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

bool IsOwn(const struct stat& status, const std::vector<FileIdentity>& own) {
  return std::any_of(own.begin(), own.end(), [&status](const FileIdentity& file) {
    return status.st_dev == file.device && status.st_ino == file.inode;
  });
}

}  // namespace

ReadAhead::ReadAhead(unsigned workers, Window window, Pause pause)
    : window_(window),
      pause_(std::move(pause)),
      mostThreads_(workers),
      slots_(window_.files),
      block_(std::make_unique_for_overwrite<char[]>(window_.files * kPiece)) {
  if (workers == 0) return;
  others_.reserve(workers - 1);
  // Fewer threads than asked for only means less reading ahead; with none, the consumer opens
  // every file at its turn.
  started_ = StartThread(first_, &ReadAhead::RunThread, this);
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard guard(lock_);
    phase_ = Phase::kStopping;
  }
  room_.notify_all();
  if (started_) pthread_join(first_, nullptr);
  for (const pthread_t other : others_) pthread_join(other, nullptr);
}

void ReadAhead::Begin(int directory, std::shared_ptr<const Listing> listing,
                      std::span<const std::uint32_t> order, std::size_t first, unsigned workers,
                      std::vector<FileIdentity> own) {
  {
    const std::lock_guard guard(lock_);
    directory_ = directory;
    listing_ = std::move(listing);
    order_ = order;
    own_ = std::move(own);
    reading_ = started_ ? workers : 0;
    next_ = first;
    at_ = first;
    phase_ = Phase::kReading;
  }
  room_.notify_all();
}

void* ReadAhead::RunThread(void* reader) {
  ReadAhead& self = *static_cast<ReadAhead*>(reader);
  unsigned number = 0;
  {
    const std::lock_guard guard(self.lock_);
    number = self.numbers_++;
  }
  if (number == 0) self.StartOthers();
  self.Run(number);
  return nullptr;
}

void ReadAhead::StartOthers() {
  for (unsigned number = 1; number < mostThreads_; ++number) {
    {
      const std::lock_guard guard(lock_);
      if (phase_ == Phase::kStopping || (phase_ == Phase::kReading && number >= reading_)) break;
    }
    if (!StartThread(others_.emplace_back(), &ReadAhead::RunThread, this)) {
      others_.pop_back();
      break;
    }
  }
}

void ReadAhead::Run(unsigned number) {
  std::unique_lock guard(lock_);
  room_.wait(guard, [this] { return phase_ != Phase::kStarting; });
  if (phase_ != Phase::kReading || number >= reading_) return;
  guard.unlock();
  // A copy of the program's table of descriptors for the worker alone: opening and closing a
  // file then locks no table that the other threads use, which many threads reading small
  // files otherwise queue on. The copy holds what the program had open when the worker
  // started, the searched directory among them, so that the worker meets the same limit on open
  // files as the program does. Where the host refuses, the worker shares the program's table.
  // ThreadSanitizer knows one table for the whole program and would take the worker's numbers
  // for the program's, so a build checked by it shares the table.
  if (!kCheckedForRaces) unshare(CLONE_FILES);
  guard.lock();
  Work(guard);
}

unsigned ReadAhead::WorkersFor(std::size_t files) const {
  if (files < 2) return 0;
  const std::size_t wanted = (files + kFilesPerWorker - 1) / kFilesPerWorker;
  return static_cast<unsigned>(std::min<std::size_t>(mostThreads_, wanted));
}

ReadAhead::SlotState ReadAhead::StateOf(const Slot& slot) {
  return slot.state.load(std::memory_order_relaxed);
}

bool ReadAhead::MayClaim(std::size_t index) const {
  if (index == at_) return true;
  if (index >= at_ + window_.files) return false;
  return heldBytes_ < window_.bytes || (awaited_ != kNone && index <= awaited_);
}

void ReadAhead::Work(std::unique_lock<std::mutex>& guard) {
  for (;;) {
    room_.wait(guard, [this] {
      return phase_ == Phase::kStopping || next_ >= order_.size() || MayClaim(next_);
    });
    if (phase_ == Phase::kStopping || next_ >= order_.size()) return;
    // Far ahead of the consumer a worker claims a few places at once and publishes them
    // together, so that the lock is taken once for them; near it, one, which it then publishes
    // as soon as it is read.
    const std::size_t first = next_;
    const std::size_t near = std::min(kNearPlaces, window_.files / 2);
    const std::size_t most = first - at_ < near ? 1 : kClaimBatch;
    do {
      ++next_;
    } while (next_ - first < most && next_ < order_.size() && MayClaim(next_));
    const std::size_t end = next_;
    const SoughtWord* sought = word_;
    guard.unlock();
    std::array<bool, kClaimBatch> read{};
    for (std::size_t index = first; index < end; ++index) {
      PauseAt(HandOffStep::kWorkerClaimed);
      Slot& slot = SlotOf(index);
      read[index - first] = ReadWhole(index, slot);
      ReadFile& file = slot.file;
      file.searchedFor = read[index - first] ? sought : nullptr;
      if (file.searchedFor != nullptr) {
        file.wordFound = FindWord(sought->pattern, file.bytes, file.size) != file.size;
      }
      PauseAt(HandOffStep::kWorkerRead);
    }
    guard.lock();
    for (std::size_t index = first; index < end; ++index) {
      Slot& slot = SlotOf(index);
      const bool whole = read[index - first];
      slot.state.store(whole ? SlotState::kRead : SlotState::kLeft, std::memory_order_relaxed);
      if (whole) heldBytes_ += slot.file.size;
    }
    if (waitingFor_ >= first && waitingFor_ < end) filled_.notify_one();
    if (pause_) {
      guard.unlock();
      PauseAt(HandOffStep::kWorkerPublished);
      guard.lock();
    }
  }
}

const ReadFile* ReadAhead::Take(std::size_t index) {
  PauseAt(HandOffStep::kConsumerTakes);
  std::unique_lock guard(lock_);
  if (reading_ == 0 || index >= order_.size() || index < at_ || (index == at_ && holding_)) {
    return nullptr;
  }
  if (holding_) {
    Release(SlotOf(at_++));
    holding_ = false;
  }
  for (;;) {
    SettleConsumerPlace(guard);
    if (at_ == index) break;
    Release(SlotOf(at_++));
  }
  holding_ = true;
  if (awaited_ != kNone && awaited_ <= at_) awaited_ = kNone;
  WakeWorkersIfDue(false);
  const Slot& slot = SlotOf(at_);
  const ReadFile* file = StateOf(slot) == SlotState::kRead ? &slot.file : nullptr;
  guard.unlock();
  PauseAt(HandOffStep::kConsumerTook);
  return file;
}

void ReadAhead::SettleConsumerPlace(std::unique_lock<std::mutex>& guard) {
  Slot& slot = SlotOf(at_);
  if (StateOf(slot) != SlotState::kEmpty) return;
  // A place that no worker has claimed yet the consumer takes itself: the workers are then busy
  // with the files before it or not awake yet, and opening the file at its turn is sooner than
  // waiting for one to be woken.
  if (next_ == at_) {
    ++next_;
    slot.state.store(SlotState::kLeft, std::memory_order_relaxed);
    return;
  }
  WakeWorkersIfDue(true);
  // The worker is most likely in the middle of the file: a short spin keeps this thread's core
  // from going idle, and waking it again costs far more than the spin.
  guard.unlock();
  for (unsigned spin = 0; spin < kSpins; ++spin) {
    if (StateOf(slot) != SlotState::kEmpty) break;
    Relax();
  }
  guard.lock();
  waitingFor_ = at_;
  filled_.wait(guard, [&slot] { return StateOf(slot) != SlotState::kEmpty; });
  waitingFor_ = kNone;
}

void ReadAhead::Release(Slot& slot) {
  if (StateOf(slot) == SlotState::kRead) {
    heldBytes_ -= slot.file.size;
    freedBytes_ += slot.file.size;
  }
  ++freedFiles_;
  if (slot.large != nullptr) spareLarge_.push_back(std::move(slot.large));
  slot.state.store(SlotState::kEmpty, std::memory_order_relaxed);
}

void ReadAhead::WakeWorkersIfDue(bool now) {
  if (freedFiles_ == 0 && freedBytes_ == 0) return;
  const bool due =
      now || freedFiles_ * kWakeParts >= window_.files || freedBytes_ * kWakeParts >= window_.bytes;
  if (!due) return;
  freedFiles_ = 0;
  freedBytes_ = 0;
  room_.notify_all();
}

void ReadAhead::Await(std::size_t index) {
  PauseAt(HandOffStep::kConsumerAwaits);
  std::unique_lock guard(lock_);
  if (reading_ == 0 || index >= order_.size() || index < at_ || (index == at_ && holding_) ||
      index >= at_ + window_.files) {
    return;
  }
  Slot& slot = SlotOf(index);
  // Its slot is empty until the place is published: the place before it that used the slot
  // lies behind the consumer, which emptied it in passing.
  if (StateOf(slot) != SlotState::kEmpty) return;
  if (awaited_ == kNone || awaited_ < index) awaited_ = index;
  room_.notify_all();
  waitingFor_ = index;
  filled_.wait(guard, [&slot] { return StateOf(slot) != SlotState::kEmpty; });
  waitingFor_ = kNone;
}

void ReadAhead::SearchFor(std::string_view word) {
  if (word.empty() || (!words_.empty() && words_.back()->word == word)) return;
  auto sought = std::make_unique<SoughtWord>();
  sought->word = word;
  sought->pattern = PrepareWord(sought->word);
  {
    const std::lock_guard guard(lock_);
    word_ = sought.get();
  }
  words_.push_back(std::move(sought));
}

// The listing is not changed while a search holds it (a new reading of the directory makes a
// new one), so the workers read its names without a lock.
std::unique_ptr<char[]> ReadAhead::LargeRoom() {
  {
    const std::lock_guard guard(lock_);
    if (!spareLarge_.empty()) {
      std::unique_ptr<char[]> room = std::move(spareLarge_.back());
      spareLarge_.pop_back();
      return room;
    }
  }
  // Memory that runs out leaves the file to its turn.
  return std::unique_ptr<char[]>(new (std::nothrow) char[kLargeRoom]);
}

bool ReadAhead::ReadWhole(std::size_t index, Slot& slot) {
  const NamedEntry& entry = listing_->entries[order_[index]];
  if (entry.type != DT_REG) return false;
  const int fd = openat(directory_, entry.hostName.c_str(), kSearchedFileFlags);
  if (fd < 0) return false;
  struct stat& status = slot.file.status;
  bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && !IsOwn(status, own_) &&
               status.st_size <= kLargestFile;
  if (whole) {
    // One byte more than the size, so that a file that grew since its status shows it.
    const auto expected = static_cast<std::size_t>(status.st_size);
    const std::size_t room = expected + 1;
    char* bytes = PieceOf(index);
    if (room > kPiece) {
      slot.large = LargeRoom();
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
