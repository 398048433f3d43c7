#include "two_way_split.h"

namespace tftsim {

TwoWaySplit::TwoWaySplit() : helper_([this] { work(); }) {}

TwoWaySplit::~TwoWaySplit() {
  stopping_.store(true, std::memory_order_release);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_one();
  helper_.join();
}

TwoWaySplit& TwoWaySplit::shared() {
  static TwoWaySplit split;
  return split;
}

void TwoWaySplit::run(const std::function<void(int)>& half) {
  std::lock_guard running(runMutex_);
  job_ = &half;
  helperError_ = nullptr;
  done_.store(false, std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_one();

  std::exception_ptr ownError;
  try {
    half(0);
  } catch (...) {
    ownError = std::current_exception();
  }
  done_.wait(false, std::memory_order_acquire);
  job_ = nullptr;
  if (ownError) std::rethrow_exception(ownError);
  if (helperError_) std::rethrow_exception(helperError_);
}

void TwoWaySplit::work() {
  std::uint32_t seen = 0;  // the generation at construction, before any run
  while (true) {
    generation_.wait(seen, std::memory_order_acquire);
    seen = generation_.load(std::memory_order_acquire);
    if (stopping_.load(std::memory_order_acquire)) return;
    try {
      (*job_)(1);
    } catch (...) {
      helperError_ = std::current_exception();
    }
    done_.store(true, std::memory_order_release);
    done_.notify_one();
  }
}

}  // namespace tftsim
