#include "work_sharing.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "usable_cores.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tftsim {
namespace {

// How long the helper looks for the next job before it sleeps, and the caller for the helper to
// finish its last chunk: the jobs of one recompute come microseconds apart, and nobody spins
// longer than this once the work has stopped.
constexpr auto kPollTime = std::chrono::microseconds(200);

void pauseBriefly() {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WorkSharing::WorkSharing(int helpers) {
  helpers_.reserve(static_cast<std::size_t>(std::max(helpers, 1)));
  for (int i = 0; i < std::max(helpers, 1); ++i) helpers_.emplace_back([this] { helperLoop(); });
}

WorkSharing::~WorkSharing() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  jobPosted_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
}

WorkSharing& WorkSharing::shared() {
  static WorkSharing sharing;
  return sharing;
}

WorkSharing& WorkSharing::machine() {
  static WorkSharing sharing(usableCores() - 1);
  return sharing;
}

int WorkSharing::takeChunks(const std::function<void(int)>& chunk, int count) {
  int ran = 0;
  for (int i = next_.fetch_add(1, std::memory_order_relaxed); i < count;
       i = next_.fetch_add(1, std::memory_order_relaxed)) {
    try {
      chunk(i);
      ++ran;
    } catch (...) {
      std::lock_guard lock(mutex_);
      if (!error_) error_ = std::current_exception();
      next_.store(count, std::memory_order_relaxed);  // no more chunks are taken
    }
  }
  return ran;
}

void WorkSharing::run(int count, const std::function<void(int)>& chunk, int mostHelpers) {
  std::lock_guard running(runMutex_);
  const int allowed = std::clamp(std::min(mostHelpers, count - 1), 0, helpers());
  {
    std::lock_guard lock(mutex_);
    job_ = &chunk;
    count_ = count;
    allowed_ = allowed;
    joined_ = 0;
    next_.store(0, std::memory_order_relaxed);
    error_ = nullptr;
    helperChunks_ = 0;
    generation_.fetch_add(1, std::memory_order_release);
  }
  if (allowed == 1) {
    jobPosted_.notify_one();
  } else if (allowed > 1) {
    jobPosted_.notify_all();
  }
  takeChunks(chunk, count);
  {
    // Closed: a helper that comes from now on finds no job.
    std::lock_guard lock(mutex_);
    job_ = nullptr;
  }
  // Helpers inside finish their chunks first. Those are most likely nearly done, so the caller
  // looks for a while before it sleeps: on a virtual machine a sleep and its wake-up can cost more
  // than the chunk. Leaving, with a release, makes what a helper wrote visible here.
  const auto deadline = std::chrono::steady_clock::now() + kPollTime;
  while (helpersInside_.load(std::memory_order_acquire) != 0 &&
         std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < 16; ++i) pauseBriefly();
  }
  std::exception_ptr error;
  {
    std::unique_lock lock(mutex_);
    helperLeft_.wait(lock, [this] { return helpersInside_.load(std::memory_order_acquire) == 0; });
    // Taken, not copied: a program-wide sharing that kept the error would destroy it at exit,
    // after what it refers to (a Python exception, say) is gone.
    error = std::exchange(error_, nullptr);
  }
  if (error) std::rethrow_exception(error);
}

void WorkSharing::helperLoop() {
  std::uint64_t seen = 0;
  for (;;) {
    const auto deadline = std::chrono::steady_clock::now() + kPollTime;
    while (generation_.load(std::memory_order_acquire) == seen &&
           std::chrono::steady_clock::now() < deadline) {
      for (int i = 0; i < 16; ++i) pauseBriefly();
    }
    const std::function<void(int)>* job = nullptr;
    int count = 0;
    {
      std::unique_lock lock(mutex_);
      jobPosted_.wait(
          lock, [&] { return stopping_ || generation_.load(std::memory_order_relaxed) != seen; });
      if (stopping_) return;
      seen = generation_.load(std::memory_order_relaxed);
      // Came too late (the caller did it all), or the job has the helpers it may take.
      if (job_ == nullptr || joined_ >= allowed_) continue;
      job = job_;
      count = count_;
      ++joined_;
      helpersInside_.fetch_add(1, std::memory_order_relaxed);
    }
    const int ran = takeChunks(*job, count);
    {
      std::lock_guard lock(mutex_);
      helperChunks_ += ran;
      helpersInside_.fetch_sub(1, std::memory_order_release);
    }
    helperLeft_.notify_one();
  }
}

WorkSharingPool::WorkSharingPool(int size, WorkSharing* first)
    : made_(static_cast<std::size_t>(std::max(size, 1))),
      instances_(made_.size(), nullptr),
      leased_(made_.size(), false) {
  instances_[0] = first;
}

WorkSharingPool::Lease WorkSharingPool::lease() {
  std::lock_guard lock(mutex_);
  for (std::size_t slot = 0; slot < leased_.size(); ++slot) {
    if (leased_[slot]) continue;
    if (instances_[slot] == nullptr) {
      made_[slot] = std::make_unique<WorkSharing>();
      instances_[slot] = made_[slot].get();
    }
    leased_[slot] = true;
    return Lease(this, static_cast<int>(slot), instances_[slot]);
  }
  return {};
}

WorkSharingPool& WorkSharingPool::shared() {
  static WorkSharingPool pool(usableCores() / 2,
                              &WorkSharing::shared());
  return pool;
}

WorkSharingPool& WorkSharingPool::machine() {
  static WorkSharingPool pool(1, &WorkSharing::machine());
  return pool;
}

WorkSharingPool::Lease::Lease(Lease&& other) noexcept
    : pool_(other.pool_), slot_(other.slot_), sharing_(other.sharing_) {
  other.pool_ = nullptr;
  other.sharing_ = nullptr;
}

WorkSharingPool::Lease& WorkSharingPool::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    release();
    pool_ = other.pool_;
    slot_ = other.slot_;
    sharing_ = other.sharing_;
    other.pool_ = nullptr;
    other.sharing_ = nullptr;
  }
  return *this;
}

WorkSharingPool::Lease::~Lease() { release(); }

void WorkSharingPool::Lease::release() noexcept {
  if (pool_ == nullptr) return;
  std::lock_guard lock(pool_->mutex_);
  pool_->leased_[static_cast<std::size_t>(slot_)] = false;
  pool_ = nullptr;
  sharing_ = nullptr;
}

}  // namespace tftsim
