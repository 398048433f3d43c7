#include "core/work_sharing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tftsim {
namespace {

TEST(WorkSharing, EveryChunkRunsOnce) {
  auto& sharing = WorkSharing::shared();
  std::vector<std::atomic<int>> runs(64);
  // Many jobs back to back: a lost wake-up or a job closed under the helper would hang or lose
  // a chunk here (ctest's time-out ends a hang).
  for (int job = 0; job < 20000; ++job) {
    sharing.run(64, [&](int i) {
      ++runs[i];
      volatile int spin = 0;
      for (int k = 0; k < 200; ++k) spin = spin + k;
    });
  }
  for (const auto& count : runs) EXPECT_EQ(count.load(), 20000);
}

// The caller never waits for the helper, so on a machine with one CPU it may do a whole job
// alone. A caller held up in its chunk leaves the other to the helper, however many CPUs there
// are.
TEST(WorkSharing, TheHelperTakesAChunkWhileTheCallerIsHeldUp) {
  auto& sharing = WorkSharing::shared();
  const std::thread::id caller = std::this_thread::get_id();
  for (int job = 0; job < 3; ++job) {
    std::atomic<bool> helped{false};
    std::atomic<int> chunks{0};
    sharing.run(2, [&](int) {
      ++chunks;
      if (std::this_thread::get_id() != caller) {
        helped = true;
        return;
      }
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!helped && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
    EXPECT_TRUE(helped.load()) << "the helper never joined";
    EXPECT_EQ(chunks.load(), 2);
    // On a loaded machine the helper may wake before the caller takes its first chunk, and then
    // take both.
    EXPECT_GE(sharing.helperChunks(), 1);
    // The next job finds the helper asleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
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
  std::atomic<int> calls{0};  // both threads may count
  WorkSharing::shared().run(5, [&](int) { ++calls; });
  EXPECT_EQ(calls.load(), 5) << "the sharing still works after an error";
}

// The error goes with its rethrow: a program-wide sharing that kept it would destroy it only at
// exit, after whatever it refers to (a Python exception) is gone.
TEST(WorkSharing, KeepsNoErrorOnceItIsRethrown) {
  struct Failure {
    std::shared_ptr<int> held;
  };
  auto held = std::make_shared<int>(0);
  const std::weak_ptr<int> watched = held;
  WorkSharing sharing(2);
  try {
    sharing.run(8, [&](int i) {
      if (i == 0) throw Failure{held};
    });
  } catch (const Failure&) {
  }
  held.reset();
  EXPECT_TRUE(watched.expired());
}

// An instance of several helpers: every chunk once over many jobs, the helpers a job may take
// never exceeded, and all of them joining a job long enough to wake them.
TEST(WorkSharing, SeveralHelpersRunEveryChunkOnceAndNoMoreThanAllowed) {
  WorkSharing sharing(4);
  EXPECT_EQ(sharing.helpers(), 4);
  std::vector<std::atomic<int>> runs(48);
  for (int job = 0; job < 5000; ++job) {
    sharing.run(
        48, [&](int i) { ++runs[i]; }, job % 6);
  }
  for (const auto& count : runs) EXPECT_EQ(count.load(), 5000);
  for (const int allowed : {0, 1, 2, 4, 100}) {
    SCOPED_TRACE(allowed);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> chunks{0};
    sharing.run(
        64,
        [&](int) {
          ++chunks;
          {
            std::lock_guard lock(mutex);
            threads.insert(std::this_thread::get_id());
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        },
        allowed);
    EXPECT_EQ(chunks.load(), 64);
    EXPECT_LE(static_cast<int>(threads.size()), std::min(allowed, 4) + 1);
    // 128 ms of sleeping chunks: a helper allowed that never joined was lost.
    if (allowed >= 1) {
      EXPECT_GE(static_cast<int>(threads.size()), 2);
    }
  }
}

// Runs on several threads at once each lease an instance of their own, and a run that finds none
// free gets none; a lease that ends makes its instance free for the next.
TEST(WorkSharingPool, LeasesAnInstanceThatNoOtherRunHolds) {
  WorkSharing first;
  WorkSharingPool pool(2, &first);
  WorkSharingPool::Lease a = pool.lease();
  WorkSharingPool::Lease b = pool.lease();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a.get(), &first);
  EXPECT_NE(b.get(), &first);
  EXPECT_FALSE(pool.lease());
  WorkSharing* const second = b.get();
  {
    const WorkSharingPool::Lease moved = std::move(b);
    EXPECT_FALSE(pool.lease());  // the lease moved to still holds it
  }
  const WorkSharingPool::Lease again = pool.lease();
  EXPECT_EQ(again.get(), second);
  std::atomic<int> calls{0};
  again.get()->run(8, [&](int) { ++calls; });
  EXPECT_EQ(calls.load(), 8);
}

}  // namespace
}  // namespace tftsim
