// POSIX only. Room on the stack for a tool's work under a tight stack limit.
#include "platform/posix/stack_room.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace posix {

namespace {

constexpr std::size_t kOwnStackSize = 1024 * 1024;

struct StackRun {
  int (*body)(void*);
  void* data;
  int status = 0;
  ucontext_t caller{};
  ucontext_t own{};
};

bool StackLimitIsTight() {
  rlimit limit{};
  return getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         limit.rlim_cur < kOwnStackSize;
}

// The entry of the own stack. makecontext hands an entry int arguments only, so the run's
// address comes in two halves. Returning resumes the caller, which uc_link names.
void EnterOwnStack(unsigned high, unsigned low) {
  std::uintptr_t address = low;
  if constexpr (sizeof(std::uintptr_t) > sizeof(unsigned)) {
    address |= static_cast<std::uintptr_t>(high) << (8 * sizeof(unsigned));
  }
  StackRun* run = reinterpret_cast<StackRun*>(address);
  run->status = run->body(run->data);
}

// The stack's lowest page is left inaccessible, so that a run past its end faults at once.
class MappedStack {
 public:
  MappedStack() {
    void* mapped = mmap(nullptr, kOwnStackSize, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) return;
    base_ = mapped;
    const long page = sysconf(_SC_PAGESIZE);
    mprotect(base_, page > 0 ? static_cast<std::size_t>(page) : 4096, PROT_NONE);
  }
  ~MappedStack() {
    if (base_ != nullptr) munmap(base_, kOwnStackSize);
  }
  MappedStack(const MappedStack&) = delete;
  MappedStack& operator=(const MappedStack&) = delete;

  void* Base() const { return base_; }

 private:
  void* base_ = nullptr;
};

}  // namespace

int RunWithStackRoom(int (*body)(void*), void* data) {
  if (!StackLimitIsTight()) return body(data);
  const MappedStack stack;
  const std::unique_ptr<StackRun> run(new (std::nothrow) StackRun{body, data});
  if (stack.Base() == nullptr || run == nullptr || getcontext(&run->own) != 0) return body(data);
  run->own.uc_stack.ss_sp = stack.Base();
  run->own.uc_stack.ss_size = kOwnStackSize;
  run->own.uc_link = &run->caller;
  const auto address = reinterpret_cast<std::uintptr_t>(run.get());
  unsigned high = 0;
  if constexpr (sizeof(std::uintptr_t) > sizeof(unsigned)) {
    high = static_cast<unsigned>(address >> (8 * sizeof(unsigned)));
  }
  makecontext(&run->own, reinterpret_cast<void (*)()>(EnterOwnStack), 2, high,
              static_cast<unsigned>(address));
  if (swapcontext(&run->caller, &run->own) != 0) return body(data);
  return run->status;
}

}  // namespace posix
