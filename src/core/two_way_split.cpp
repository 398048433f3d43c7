#include "two_way_split.h"

#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tftsim {
namespace {

// How long a side polls before it sleeps. Waking a sleeping thread costs tens of microseconds on
// a virtual machine, more than a whole half of some jobs; a recompute hands over twice with a few
// tens of microseconds between, and nobody polls for longer than this once the work has stopped.
constexpr auto kPollTime = std::chrono::microseconds(200);

void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

template <typename Done>
void pollFor(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + kPollTime;
  while (!done()) {
    for (int i = 0; i < 16; ++i) pauseBriefly();
    if (done() || std::chrono::steady_clock::now() > deadline) return;
  }
}

}  // namespace

TwoWaySplit::TwoWaySplit() : helper_([this] { work(); }) {}

TwoWaySplit::~TwoWaySplit() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  jobPosted_.notify_one();
  helper_.join();
}

TwoWaySplit& TwoWaySplit::shared() {
  static TwoWaySplit split;
  return split;
}

void TwoWaySplit::run(const std::function<void(int)>& half) {
  std::lock_guard running(runMutex_);
  std::uint64_t job = 0;
  {
    std::lock_guard lock(mutex_);
    job_ = &half;
    helperError_ = nullptr;
    job = posted_.load(std::memory_order_relaxed) + 1;
    posted_.store(job, std::memory_order_release);
  }
  jobPosted_.notify_one();

  std::exception_ptr ownError;
  try {
    half(0);
  } catch (...) {
    ownError = std::current_exception();
  }
  pollFor([&] { return finished_.load(std::memory_order_acquire) == job; });
  std::exception_ptr helperError;
  {
    std::unique_lock lock(mutex_);
    jobFinished_.wait(lock, [&] { return finished_.load(std::memory_order_relaxed) == job; });
    job_ = nullptr;
    helperError = helperError_;
  }
  if (ownError) std::rethrow_exception(ownError);
  if (helperError) std::rethrow_exception(helperError);
}

void TwoWaySplit::work() {
  std::uint64_t seen = 0;
  while (true) {
    pollFor([&] { return posted_.load(std::memory_order_acquire) != seen; });
    const std::function<void(int)>* job = nullptr;
    {
      std::unique_lock lock(mutex_);
      jobPosted_.wait(lock,
                      [&] { return stopping_ || posted_.load(std::memory_order_relaxed) != seen; });
      if (stopping_) return;
      seen = posted_.load(std::memory_order_relaxed);
      job = job_;
    }
    std::exception_ptr error;
    try {
      (*job)(1);
    } catch (...) {
      error = std::current_exception();
    }
    {
      std::lock_guard lock(mutex_);
      helperError_ = error;
      finished_.store(seen, std::memory_order_release);
    }
    jobFinished_.notify_one();
  }
}

}  // namespace tftsim
