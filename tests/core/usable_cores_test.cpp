#include "core/usable_cores.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <thread>
#include <vector>

#include "core/engine.h"

namespace tftsim {
namespace {

// The processors of the calling thread's mask, in order.
std::vector<int> processorsOfThisThread() {
  cpu_set_t mask;
  CPU_ZERO(&mask);
  EXPECT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  std::vector<int> processors;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) processors.push_back(cpu);
  }
  return processors;
}

TEST(UsableCores, CountsTheAffinityMaskNotTheMachine) {
  const std::vector<int> processors = processorsOfThisThread();
  ASSERT_FALSE(processors.empty());
  EXPECT_EQ(usableCores(), static_cast<int>(processors.size()));

  // On a thread of its own, so that the other tests keep the whole mask: one processor and,
  // where the machine has them, two, as taskset -c 0 and -c 0,1 leave a process.
  for (const std::size_t allowed : {std::size_t{1}, std::size_t{2}}) {
    if (allowed > processors.size()) continue;
    int counted = 0;
    int engineCounted = 0;
    std::thread narrowed([&] {
      cpu_set_t mask;
      CPU_ZERO(&mask);
      for (std::size_t i = 0; i < allowed; ++i) CPU_SET(processors[i], &mask);
      ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
      counted = usableCores();
      engineCounted = Engine::machineThreads();
    });
    narrowed.join();
    EXPECT_EQ(counted, static_cast<int>(allowed));
    EXPECT_EQ(engineCounted, static_cast<int>(allowed));
  }
}

}  // namespace
}  // namespace tftsim
