#include "two_way_split.h"

namespace tftsim {

TwoWaySplit::TwoWaySplit() : helper_([this](std::stop_token stop) { work(stop); }) {}

TwoWaySplit::~TwoWaySplit() {
  helper_.request_stop();
  wake_.notify_all();
}

TwoWaySplit& TwoWaySplit::shared() {
  static TwoWaySplit split;
  return split;
}

void TwoWaySplit::run(const std::function<void(int)>& half) {
  std::lock_guard running(runMutex_);
  {
    std::lock_guard lock(mutex_);
    job_ = &half;
    done_ = false;
    helperError_ = nullptr;
  }
  wake_.notify_all();
  std::exception_ptr ownError;
  try {
    half(0);
  } catch (...) {
    ownError = std::current_exception();
  }
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return done_; });
  job_ = nullptr;
  if (ownError) std::rethrow_exception(ownError);
  if (helperError_) std::rethrow_exception(helperError_);
}

void TwoWaySplit::work(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  while (true) {
    if (!wake_.wait(lock, stop, [this] { return job_ != nullptr && !done_; })) {
      return;
    }
    const auto* job = job_;
    lock.unlock();
    try {
      (*job)(1);
    } catch (...) {
      lock.lock();
      helperError_ = std::current_exception();
      lock.unlock();
    }
    lock.lock();
    done_ = true;
    wake_.notify_all();
  }
}

}  // namespace tftsim
