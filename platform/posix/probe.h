/*
 * Gathers timed marks and wait counters in one shared log, which prints them to stderr when it is
 * destroyed at exit.
 */
#pragma once
#include <time.h>
#include <atomic>
#include <cstdio>
#include <cstdint>
namespace probe {
inline std::int64_t Now() { timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1000000000LL + t.tv_nsec; }
/* Times are in nanoseconds: a wait of 20000 (0.02 ms) or less is not listed, and the first zero in
   waitAt ends that list. */
struct Log {
  std::int64_t t0 = Now();
  std::int64_t at[64] = {};
  const char* what[64] = {};
  std::atomic<int> n{0};
  std::atomic<std::int64_t> waitNs{0};
  std::atomic<int> waits{0};
  std::atomic<int> wakes{0};
  std::atomic<int> workers{0};
  std::int64_t done[256] = {};
  std::int64_t waitAt[64] = {}; std::int64_t waitLen[64] = {}; std::size_t waitIdx[64] = {};
  ~Log() {
    for (int i = 0; i < n; ++i) std::fprintf(stderr, "%8.3f %s\n", (at[i] - t0) / 1e6, what[i]);
    std::fprintf(stderr, "waits %d, %.3f ms; slept %d; claimed %d\n", waits.load(), waitNs / 1e6, wakes.load(), workers.load());
    for (int i = 0; i < 64 && waitAt[i]; ++i) if (waitLen[i] > 20000) std::fprintf(stderr, "wait #%zu at %.3f for %.3f\n", waitIdx[i], (waitAt[i] - t0) / 1e6, waitLen[i] / 1e6);
    for (int i = 0; i < 256; ++i) if (done[i]) std::fprintf(stderr, "c%d ", i);
    std::fprintf(stderr, "\n");
  }
};
/* The first call builds the log and so sets t0, the zero of the printed times. */
inline Log& L() { static Log log; return log; }
/* Each caller gets its own index from fetch_add. Only the pointer is kept, so the text must
   outlive the log. */
inline void Mark(const char* what) { Log& l = L(); int i = l.n.fetch_add(1); if (i < 64) { l.at[i] = Now(); l.what[i] = what; } }
}
