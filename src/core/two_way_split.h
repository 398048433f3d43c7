#pragma once

// Runs a job as two halves at once, one on the calling thread and one on a helper thread that
// lives for the whole program. Starting a thread per call would cost more than the half it saves.

#include <atomic>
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
  const std::function<void(int)>* job_ = nullptr;
  std::exception_ptr helperError_;
  // The helper starts a job when the generation moves on and reports it through done_; both
  // hand-overs publish job_ and helperError_ (release, then acquire).
  std::atomic<std::uint32_t> generation_{0};
  std::atomic<bool> done_{true};
  std::atomic<bool> stopping_{false};
  std::thread helper_;
};

}  // namespace tftsim
