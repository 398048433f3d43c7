#include "usable_cores.h"

#include <sched.h>

#include <algorithm>
#include <memory>
#include <thread>

namespace tftsim {

int usableCores() {
  // A mask large enough for any machine Linux runs on; the fixed cpu_set_t holds only 1,024.
  constexpr int kMostProcessors = 8192;
  const std::size_t size = CPU_ALLOC_SIZE(kMostProcessors);
  struct Free {
    void operator()(cpu_set_t* set) const { CPU_FREE(set); }
  };
  const std::unique_ptr<cpu_set_t, Free> mask(CPU_ALLOC(kMostProcessors));
  if (mask && sched_getaffinity(0, size, mask.get()) == 0) {
    const int count = CPU_COUNT_S(size, mask.get());
    if (count > 0) return count;
  }
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

}  // namespace tftsim
