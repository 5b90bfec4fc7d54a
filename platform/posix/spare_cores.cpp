// POSIX only. How many threads beside its own a program may set to work on this machine.
#include "platform/posix/spare_cores.h"

#include <sched.h>
#include <sys/resource.h>

namespace posix {

namespace {

bool Unlimited(int resource) {
  rlimit limit{};
  return getrlimit(resource, &limit) == 0 && limit.rlim_cur == RLIM_INFINITY;
}

}  // namespace

unsigned SpareCores() {
  if (!Unlimited(RLIMIT_AS) || !Unlimited(RLIMIT_DATA)) return 0;
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) != 0) return 0;
  const int count = CPU_COUNT(&cores);
  return count <= 1 ? 0 : static_cast<unsigned>(count - 1);
}

}  // namespace posix
