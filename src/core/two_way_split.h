#pragma once

// Runs a job as two halves at once, one on the calling thread and one on a helper thread that
// lives for the whole program. Starting a thread per call would cost more than the half it saves.

#include <condition_variable>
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
  void work(std::stop_token stop);

  std::mutex runMutex_;  // one job at a time, whoever calls
  std::mutex mutex_;
  std::condition_variable_any wake_;
  const std::function<void(int)>* job_ = nullptr;
  bool done_ = false;
  std::exception_ptr helperError_;
  std::jthread helper_;
};

}  // namespace tftsim
