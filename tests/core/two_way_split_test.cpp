/*
 * These tests check TwoWaySplit::shared(). Each run calls the function with half 0 on the calling
 * thread and half 1 on another thread, and returns only after both halves are done. The tests
 * check thousands of back-to-back runs, runs from two callers while the cores are loaded, and an
 * error in either half, which is rethrown only after both halves finish and leaves the split
 * usable.
 */
#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <thread>
#include <vector>

#include "core/two_way_split.h"

namespace tftsim {
namespace {

TEST(TwoWaySplit, EveryRunCallsBothHalvesOnTwoThreads) {
  auto& split = TwoWaySplit::shared();
  std::array<std::thread::id, 2> threads;
  std::array<long, 2> calls{};
  // Many runs back to back: a lost wake-up would hang here (ctest's time-out ends it).
  for (int i = 0; i < 20000; ++i) {
    split.run([&](int half) {
      threads[half] = std::this_thread::get_id();
      ++calls[half];
    });
  }
  EXPECT_EQ(calls[0], 20000);
  EXPECT_EQ(calls[1], 20000);
  EXPECT_EQ(threads[0], std::this_thread::get_id());
  EXPECT_NE(threads[1], threads[0]);
}

TEST(TwoWaySplit, SurvivesRunsFromCompetingThreads) {
  // Other threads keep the cores busy while runs come from two callers at once.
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
    // The jthreads join when this block ends, so total is read only after every run has returned.
    std::vector<std::jthread> callers;
    for (int c = 0; c < 2; ++c) {
      callers.emplace_back([&] {
        for (int i = 0; i < 2000; ++i) TwoWaySplit::shared().run([&](int) { ++total; });
      });
    }
  }
  stop = true;
  EXPECT_EQ(total.load(), 2 * 2 * 2000);
}

TEST(TwoWaySplit, RethrowsAHalfsErrorAfterBothFinished) {
  for (const int failing : {0, 1}) {
    std::atomic<int> finished{0};
    EXPECT_THROW(TwoWaySplit::shared().run([&](int half) {
      ++finished;
      if (half == failing) throw std::runtime_error("half failed");
    }),
                 std::runtime_error);
    // The other half still ran and counted even though this one threw.
    EXPECT_EQ(finished.load(), 2);
  }
  long calls = 0;
  TwoWaySplit::shared().run([&](int half) {
    if (half == 1) ++calls;
  });
  EXPECT_EQ(calls, 1) << "the split still works after an error";
}

}  // namespace
}  // namespace tftsim
