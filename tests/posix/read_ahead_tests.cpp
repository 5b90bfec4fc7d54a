// POSIX only. Reading a search's files ahead of their turn on worker threads.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/read_ahead.h"
#include "posix/host_folder.h"

namespace posix {
namespace {

using posix_tests::HostFolder;

constexpr ReadAhead::Window kWindow;

// A listing of the given names and types, in that order, and its positions.
struct Files {
  std::shared_ptr<Listing> listing = std::make_shared<Listing>();
  std::vector<std::uint32_t> order;

  void Add(const std::string& name, unsigned char type) {
    NamedEntry& entry = listing->entries.emplace_back();
    entry.hostName = name;
    entry.type = type;
    order.push_back(static_cast<std::uint32_t>(order.size()));
  }
};

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { directory = open(folder.Path().c_str(), O_PATH | O_DIRECTORY); }
  void TearDown() override { close(directory); }

  std::unique_ptr<ReadAhead> Reader(const Files& files, unsigned workers = 2,
                                    std::vector<FileIdentity> own = {}) const {
    auto reader = std::make_unique<ReadAhead>(workers);
    reader->Begin(directory, files.listing, files.order, 0, workers, std::move(own));
    return reader;
  }

  HostFolder folder;
  int directory = -1;
};

std::optional<std::string> Bytes(const ReadFile* file) {
  if (file == nullptr) return std::nullopt;
  return std::string(file->bytes, file->size);
}

// Only a small regular file that could be read whole, and is not the output, is read ahead;
// every other one is left to its turn.
TEST_F(ReadAheadTest, ReadsSmallRegularFilesWholeAndLeavesTheRest) {
  folder.Write("a.txt", "alpha\n");
  folder.Write("empty.txt", "");
  folder.Write("big.txt", std::string(ReadAhead::kLargestFile + 1, 'x'));
  const std::string out = folder.Write("out.txt", "printed\n");
  folder.Link(folder.HostPath("a.txt"), "link.txt");
  mkfifo(folder.HostPath("pipe").c_str(), 0600);
  struct stat outStatus {};
  ASSERT_EQ(stat(out.c_str(), &outStatus), 0);
  Files files;
  const std::vector<std::pair<std::string, std::optional<std::string>>> expected = {
      {"a.txt", "alpha\n"},      {"empty.txt", ""},          {"big.txt", std::nullopt},
      {"out.txt", std::nullopt}, {"link.txt", std::nullopt}, {"pipe", std::nullopt},
      {"gone.txt", std::nullopt}};
  for (const auto& [name, bytes] : expected) {
    files.Add(name, name == "link.txt" ? DT_LNK : name == "pipe" ? DT_FIFO : DT_REG);
  }
  const auto reader = Reader(files, 2, {{outStatus.st_dev, outStatus.st_ino}});
  for (std::size_t i = 0; i < expected.size(); ++i) {
    reader->Await(i);
    const ReadFile* file = reader->Take(i);
    EXPECT_EQ(Bytes(file), expected[i].second) << expected[i].first;
    if (file) {
      EXPECT_TRUE(S_ISREG(file->status.st_mode));
      EXPECT_EQ(file->status.st_size, static_cast<off_t>(file->size));
    }
  }
}

// Positions go forward only: one passed over is dropped, one taken is not given twice, and
// without workers nothing is read ahead.
TEST_F(ReadAheadTest, PositionsAreTakenInOrderOnce) {
  Files files;
  for (int i = 0; i < 6; ++i) {
    folder.Write(std::to_string(i), std::to_string(i));
    files.Add(std::to_string(i), DT_REG);
  }
  const auto reader = Reader(files);
  const auto take = [&reader](std::size_t index) {
    reader->Await(index);
    return Bytes(reader->Take(index));
  };
  EXPECT_EQ(take(1), "1");
  EXPECT_EQ(take(1), std::nullopt) << "taken once";
  EXPECT_EQ(take(4), "4");
  EXPECT_EQ(take(2), std::nullopt) << "passed";
  EXPECT_EQ(take(5), "5");
  EXPECT_EQ(take(6), std::nullopt) << "beyond the order";
  EXPECT_EQ(Bytes(Reader(files, 0)->Take(0)), std::nullopt);
}

// Many more files than the window holds come in order, each with its own bytes. The word told
// before the first file is taken is looked for in every file that lies beyond the window then.
TEST_F(ReadAheadTest, ManyFilesComeInOrderAndCarryTheWordLookedFor) {
  constexpr std::size_t kFiles = kWindow.files * 3;
  Files files;
  for (std::size_t i = 0; i < kFiles; ++i) {
    folder.Write("f" + std::to_string(i), i % 7 == 0 ? "a needle " + std::to_string(i) : "hay");
    files.Add("f" + std::to_string(i), DT_REG);
  }
  const auto reader = Reader(files, 4);
  reader->SearchFor("needle");
  for (std::size_t i = 0; i < kFiles; ++i) {
    reader->Await(i);
    const ReadFile* file = reader->Take(i);
    ASSERT_NE(file, nullptr) << i;
    const std::string bytes(file->bytes, file->size);
    ASSERT_EQ(bytes, i % 7 == 0 ? "a needle " + std::to_string(i) : "hay");
    if (i > kWindow.files) {
      ASSERT_NE(file->searchedFor, nullptr) << i;
    }
    if (file->searchedFor != nullptr) {
      EXPECT_EQ(file->searchedFor->word, "needle");
      EXPECT_EQ(file->wordFound, i % 7 == 0) << i;
    }
  }
}

// A search given up while the bytes read ahead fill the window ends at once: its workers, which
// wait for room that no later Take makes, see the stop.
TEST_F(ReadAheadTest, AReaderWhoseBytesFillTheWindowEndsAtOnce) {
  constexpr std::size_t kFileSize = 100 * 1024;
  constexpr std::size_t kFiles = 2 * kWindow.bytes / kFileSize;
  Files files;
  for (std::size_t i = 0; i < kFiles; ++i) {
    folder.Write("big" + std::to_string(i), std::string(kFileSize, 'x'));
    files.Add("big" + std::to_string(i), DT_REG);
  }
  EXPECT_EXIT(
      {
        alarm(5);
        auto reader = Reader(files, 4);
        reader->Take(0);
        // Until the workers have read as far as the bytes let them, and wait.
        usleep(200 * 1000);
        reader.reset();
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// Taken as fast as they come, before the workers are awake and while they catch up, the files
// that no worker had taken are left to their turn; every file given is its own, whole, and the
// workers go on after the ones the consumer took.
TEST_F(ReadAheadTest, FilesTakenBeforeAnyWorkerReachesThemAreLeftToTheirTurn) {
  constexpr std::size_t kFiles = kWindow.files * 2;
  Files files;
  for (std::size_t i = 0; i < kFiles; ++i) {
    folder.Write("f" + std::to_string(i), std::to_string(i));
    files.Add("f" + std::to_string(i), DT_REG);
  }
  const auto reader = Reader(files, 4);
  for (std::size_t i = 0; i < kFiles; ++i) {
    const bool awaited = i == kFiles / 2;
    if (awaited) reader->Await(i);
    const std::optional<std::string> bytes = Bytes(reader->Take(i));
    if (bytes) {
      ASSERT_EQ(*bytes, std::to_string(i));
    }
    if (awaited) {
      EXPECT_TRUE(bytes.has_value()) << "awaited";
    }
  }
}

// Awaited ahead of the consumer while the bytes held fill the window, a place is still read:
// the workers may read past the window's bytes up to it. Outside the window, Await returns.
TEST_F(ReadAheadTest, AwaitingAPlaceAheadOfAFullWindowEnds) {
  constexpr ReadAhead::Window kSmall{4, 1024};
  Files files;
  for (int i = 0; i < 8; ++i) {
    folder.Write("f" + std::to_string(i), std::string(2000, static_cast<char>('a' + i)));
    files.Add("f" + std::to_string(i), DT_REG);
  }
  EXPECT_EXIT(
      {
        alarm(10);
        ReadAhead reader(2, kSmall);
        reader.Begin(directory, files.listing, files.order, 0, 2, {});
        reader.Await(0);
        if (Bytes(reader.Take(0)) != std::string(2000, 'a')) _exit(1);
        reader.Await(3);
        reader.Await(4);  // outside the window: returns at once
        if (Bytes(reader.Take(3)) != std::string(2000, 'd')) _exit(2);
        _exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// The CPUs this thread may run on, the first `count` of them (all, when it has fewer).
cpu_set_t FirstCpus(const cpu_set_t& allowed, int count) {
  cpu_set_t chosen;
  CPU_ZERO(&chosen);
  for (std::size_t cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&chosen) < count; ++cpu) {
    if (CPU_ISSET(cpu, &allowed)) CPU_SET(cpu, &chosen);
  }
  return chosen;
}

// Holds the calling thread up now and then: a hash of the step's number picks a yield, a sleep
// of up to a hundred microseconds or nothing, so that each thread meets every kind of pause at
// every step, in no fixed pattern.
void PauseNowAndThen(std::atomic<unsigned>& steps) {
  const unsigned hash = steps.fetch_add(1, std::memory_order_relaxed) * 2654435761U;
  const unsigned kind = hash >> 29;
  if (kind == 0) {
    sched_yield();
  } else if (kind <= 2) {
    const timespec pause{0, static_cast<long>((hash >> 20) % 100) * 1000};
    nanosleep(&pause, nullptr);
  }
}

constexpr std::size_t kStrainedFiles = 40;
constexpr ReadAhead::Window kStrainedWindow{3, 40 * 1024};

// Runs the reader many times on 2, 3 and 4 CPUs under pauses; the exit code says how it ended.
int StrainTheHandOff(int directory, const Files& files, const std::vector<std::string>& contents) {
  constexpr int kRunsPerCpuCount = 250;
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 3;
  std::atomic<unsigned> steps{0};
  const auto pause = [&steps](HandOffStep) { PauseNowAndThen(steps); };
  for (const int cpus : {2, 3, 4}) {
    const cpu_set_t chosen = FirstCpus(allowed, cpus);
    if (sched_setaffinity(0, sizeof chosen, &chosen) != 0) return 4;
    for (int run = 0; run < kRunsPerCpuCount; ++run) {
      const auto number = static_cast<std::size_t>(run);
      const unsigned workers = 1 + static_cast<unsigned>(number % 4);
      ReadAhead reader(workers, kStrainedWindow, pause);
      reader.Begin(directory, files.listing, files.order, 0, workers, {});
      for (std::size_t i = 0; i < kStrainedFiles; ++i) {
        const std::size_t kind = (number + i) % 6;
        if (kind == 0) reader.Await(i + number % kStrainedWindow.files);
        if (kind == 1) reader.Await(i);
        // Now and then a place is passed over.
        if (kind == 2 && i + 1 < kStrainedFiles) ++i;
        const ReadFile* file = reader.Take(i);
        if (file != nullptr && std::string(file->bytes, file->size) != contents[i]) return 5;
      }
    }
  }
  return 0;
}

// The hand-off under strain: a window of a few files and bytes, every thread held up now and
// then at each step of the hand-off, on 2, 3 and 4 CPUs, with 1 to 4 workers, and a consumer
// that takes every place, passes places over and awaits places ahead. Every run ends, and
// every file given is its own, whole.
TEST_F(ReadAheadTest, TheHandOffEndsUnderDelaysOnFewCpus) {
  Files files;
  std::vector<std::string> contents;
  for (std::size_t i = 0; i < kStrainedFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    // Empty files, small ones, ones larger than a slot's piece, and directories, which are left
    // to their turn.
    if (i % 9 == 4) {
      ASSERT_EQ(mkdir(folder.HostPath(name).c_str(), 0700), 0);
      files.Add(name, DT_DIR);
      contents.emplace_back();
      continue;
    }
    const std::size_t size = i % 5 == 0 ? 0 : i % 7 == 0 ? 20000 + i : 10 + i;
    contents.push_back(std::string(size, static_cast<char>('A' + i % 26)) + name);
    folder.Write(name, contents.back());
    files.Add(name, DT_REG);
  }
  EXPECT_EXIT(
      {
        alarm(50);
        _exit(StrainTheHandOff(directory, files, contents));
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace posix
