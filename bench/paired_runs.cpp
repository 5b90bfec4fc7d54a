// POSIX only. Times two commands side by side for the benchmark script: runs them in turn, one
// pair after another, each with its standard output on a pipe that is read to its end, and
// prints one line per command: the median wall time, the peak resident set of the command and
// its children, and the bytes of its output. The output of the last run of each is kept in a
// file, so that the script can compare the two.
//
//   paired_runs RUNS OUT_A OUT_B COMMAND_A... -- COMMAND_B...
//
// Line printed for each command: "<median ms> <peak KiB> <output bytes> <exit status>"; then a
// third line, the median of the pairs' ratios (A's time over B's), which a load that comes and
// goes over the runs sways less than the ratio of the medians.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

struct RunFigures {
  double milliseconds = 0;
  long peakKilobytes = 0;
  std::size_t outputBytes = 0;
  int status = 0;
};

double Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs the command once with its output on a pipe, read here in large blocks into `keep`.
bool RunOnce(const std::vector<char*>& command, const char* keepPath, RunFigures& figures) {
  int channel[2];
  if (pipe(channel) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, channel[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, channel[0]);
  posix_spawn_file_actions_addclose(&actions, channel[1]);
  const double start = Now();
  pid_t child = 0;
  const int failure = posix_spawnp(&child, command[0], &actions, nullptr, command.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(channel[1]);
  if (failure != 0) {
    close(channel[0]);
    return false;
  }
  std::FILE* keep = std::fopen(keepPath, "wb");
  static char block[1 << 16];
  figures.outputBytes = 0;
  for (;;) {
    const ssize_t got = read(channel[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    figures.outputBytes += static_cast<std::size_t>(got);
    if (keep != nullptr) std::fwrite(block, 1, static_cast<std::size_t>(got), keep);
  }
  close(channel[0]);
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  figures.milliseconds = Now() - start;
  figures.peakKilobytes = usage.ru_maxrss;
  figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (keep != nullptr) std::fclose(keep);
  return true;
}

void PrintSummary(std::vector<RunFigures>& runs) {
  std::sort(runs.begin(), runs.end(), [](const RunFigures& a, const RunFigures& b) {
    return a.milliseconds < b.milliseconds;
  });
  long peak = 0;
  for (const RunFigures& run : runs) peak = std::max(peak, run.peakKilobytes);
  const RunFigures& median = runs[runs.size() / 2];
  std::printf("%.3f %ld %zu %d\n", median.milliseconds, peak, runs.back().outputBytes,
              median.status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 7) {
    std::fputs("usage: paired_runs RUNS OUT_A OUT_B COMMAND_A... -- COMMAND_B...\n", stderr);
    return 2;
  }
  const int runs = std::max(1, std::atoi(argv[1]));
  std::vector<char*> first;
  std::vector<char*> second;
  bool inSecond = false;
  for (int index = 4; index < argc; ++index) {
    if (!inSecond && std::string_view(argv[index]) == "--") {
      inSecond = true;
      continue;
    }
    (inSecond ? second : first).push_back(argv[index]);
  }
  if (first.empty() || second.empty()) return 2;
  first.push_back(nullptr);
  second.push_back(nullptr);
  std::vector<RunFigures> firstRuns(static_cast<std::size_t>(runs));
  std::vector<RunFigures> secondRuns(static_cast<std::size_t>(runs));
  for (std::size_t run = 0; run < firstRuns.size(); ++run) {
    // The order alternates, so that neither command always runs on a cache the other warmed.
    const bool firstLeads = run % 2 == 0;
    if (!RunOnce(firstLeads ? first : second, firstLeads ? argv[2] : argv[3],
                 firstLeads ? firstRuns[run] : secondRuns[run]) ||
        !RunOnce(firstLeads ? second : first, firstLeads ? argv[3] : argv[2],
                 firstLeads ? secondRuns[run] : firstRuns[run])) {
      std::perror("paired_runs: cannot start a command");
      return 2;
    }
  }
  std::vector<double> ratios;
  for (std::size_t run = 0; run < firstRuns.size(); ++run) {
    ratios.push_back(firstRuns[run].milliseconds / secondRuns[run].milliseconds);
  }
  std::sort(ratios.begin(), ratios.end());
  PrintSummary(firstRuns);
  PrintSummary(secondRuns);
  std::printf("%.4f\n", ratios[ratios.size() / 2]);
  return 0;
}
