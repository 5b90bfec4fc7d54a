// POSIX only. Times one program's reading of a host directory with the 8.3 name of every entry,
// beside the reading of its names in byte order and the bare reading by the host.
//   listing_bench DIRECTORY [RUNS]
// Prints the median and the fastest of each, in milliseconds.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/directory_reading.h"
#include "platform/posix/host_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration elapsed) {
  return std::chrono::duration<double, std::milli>(elapsed).count();
}

// The host's names alone, as readdir gives them: what any reading of the directory costs.
std::size_t BareReading(const std::string& directory) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return 0;
  std::size_t count = 0;
  while (readdir(stream) != nullptr) ++count;
  closedir(stream);
  return count;
}

void Report(const char* label, std::vector<double>& times) {
  std::sort(times.begin(), times.end());
  std::printf("%-28s median %8.2f ms  fastest %8.2f ms\n", label, times[times.size() / 2],
              times.front());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: listing_bench DIRECTORY [RUNS]\n", stderr);
    return 2;
  }
  const std::string directory = argv[1];
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 21;
  std::vector<double> bare;
  std::vector<double> sorted;
  std::vector<double> named;
  std::size_t entries = 0;
  struct stat status {};
  const unsigned readers =
      stat(directory.c_str(), &status) == 0 ? posix::ReadersFor(status.st_size) : 1;
  std::printf("%u readers\n", readers);
  for (int run = 0; run < runs; ++run) {
    const Clock::time_point start = Clock::now();
    BareReading(directory);
    bare.push_back(Milliseconds(Clock::now() - start));
    const Clock::time_point reading = Clock::now();
    posix::ReadDirectory(directory, posix::EntryOrder::kByteOrder, readers);
    sorted.push_back(Milliseconds(Clock::now() - reading));
    // A cache of its own each time, as each program run starts with none.
    posix::DirectoryCache directories;
    const Clock::time_point begin = Clock::now();
    const auto listing = directories.ReadNamed(directory);
    named.push_back(Milliseconds(Clock::now() - begin));
    if (listing == nullptr) {
      std::fprintf(stderr, "listing_bench: cannot read %s\n", directory.c_str());
      return 1;
    }
    entries = listing->entries.size();
  }
  std::printf("%zu entries\n", entries);
  Report("readdir alone", bare);
  Report("read in byte order", sorted);
  Report("read with 8.3 names", named);
  return 0;
}
