#include "core/work_sharing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tftsim {
namespace {

TEST(WorkSharing, EveryChunkRunsOnceAndTheHelperTakesPart) {
  auto& sharing = WorkSharing::shared();
  std::vector<std::atomic<int>> runs(64);
  std::mutex threadsMutex;
  std::set<std::thread::id> threads;
  long helperChunks = 0;
  // Many jobs back to back: a lost wake-up or a job closed under the helper would hang or lose
  // a chunk here (ctest's time-out ends a hang).
  for (int job = 0; job < 20000; ++job) {
    sharing.run(64, [&](int i) {
      ++runs[i];
      if (job % 1000 == 0) {
        std::lock_guard lock(threadsMutex);
        threads.insert(std::this_thread::get_id());
      }
      // Long enough that an awake helper gets some of them.
      volatile int spin = 0;
      for (int k = 0; k < 200; ++k) spin = spin + k;
    });
    helperChunks += sharing.helperChunks();
  }
  for (const auto& count : runs) EXPECT_EQ(count.load(), 20000);
  EXPECT_GT(helperChunks, 0) << "the helper never joined";
  EXPECT_EQ(threads.size(), 2u);
}

TEST(WorkSharing, AnEmptyJobReturnsAndASleepingHelperMissesNoJob) {
  auto& sharing = WorkSharing::shared();
  sharing.run(0, [](int) { ADD_FAILURE() << "a chunk of an empty job ran"; });
  for (int job = 0; job < 20; ++job) {
    // Long enough for the helper to stop looking and sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::atomic<int> calls{0};
    sharing.run(3, [&](int) { ++calls; });
    EXPECT_EQ(calls.load(), 3);
  }
}

TEST(WorkSharing, SurvivesJobsFromCompetingThreads) {
  // Other threads keep the cores busy while jobs come from two callers at once.
  std::vector<std::jthread> load;
  std::atomic<bool> stop{false};
  for (int i = 0; i < 2; ++i) {
    load.emplace_back([&] {
      volatile unsigned spin = 0;
      while (!stop.load()) spin = spin + 1;
    });
  }
  std::atomic<long> total{0};
  {
    std::vector<std::jthread> callers;
    for (int c = 0; c < 2; ++c) {
      callers.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) WorkSharing::shared().run(4, [&](int) { ++total; });
      });
    }
  }
  stop = true;
  EXPECT_EQ(total.load(), 2 * 2000 * 4);
}

TEST(WorkSharing, RethrowsAChunksErrorAndStopsTakingChunks) {
  std::atomic<int> ran{0};
  EXPECT_THROW(
      WorkSharing::shared().run(1000,
                                [&](int i) {
                                  ++ran;
                                  if (i == 3) throw std::runtime_error("chunk failed");
                                  // Slow enough that the error stops the taking long
                                  // before the last chunk, on whichever thread.
                                  std::this_thread::sleep_for(std::chrono::microseconds(50));
                                }),
      std::runtime_error);
  EXPECT_LT(ran.load(), 1000) << "chunks went on being taken after the error";
  int calls = 0;
  WorkSharing::shared().run(5, [&](int) { ++calls; });
  EXPECT_EQ(calls, 5) << "the sharing still works after an error";
}

}  // namespace
}  // namespace tftsim
