#pragma once

// Runs a job as two halves at once, one on the calling thread and one on a helper thread that
// lives for the whole program. Starting a thread per call would cost more than the half it saves.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace tftsim {

class TwoWaySplit {
 public:
  TwoWaySplit();
  ~TwoWaySplit();
  TwoWaySplit(const TwoWaySplit&) = delete;
  TwoWaySplit& operator=(const TwoWaySplit&) = delete;

  /// Calls half(0) here and half(1) on the helper, and returns when both have returned. An
  /// exception of either half is rethrown here after both have finished.
  void run(const std::function<void(int)>& half);

  /// The program-wide instance, made on first use.
  static TwoWaySplit& shared();

 private:
  void work();

  std::mutex runMutex_;  // one job at a time, whoever calls
  // Every hand-over changes its counter under mutex_ and is waited for with the condition
  // variables, so no wake-up is lost. The counters are atomic only so that each side can poll
  // them briefly before it sleeps: a recompute hands over twice within microseconds.
  std::mutex mutex_;
  std::condition_variable jobPosted_;
  std::condition_variable jobFinished_;
  std::atomic<std::uint64_t> posted_{0};
  std::atomic<std::uint64_t> finished_{0};
  const std::function<void(int)>* job_ = nullptr;
  std::exception_ptr helperError_;
  bool stopping_ = false;
  std::thread helper_;
};

}  // namespace tftsim
