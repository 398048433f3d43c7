#pragma once

// Work shared between the calling thread and helper threads that live for the whole program: a
// job is a number of chunks, and each thread takes the next chunk that nobody has taken yet.
//
// Starting a thread per job would cost more than the chunks it saves; a persistent helper costs
// only its wake-up. On a virtual machine waking an idle helper can take hundreds of microseconds,
// longer than a whole job, so the caller never waits for the helper to begin: it takes chunks from
// the start, and a helper that comes late helps with what is left, or finds the job done. After a
// job the helper looks for the next one for a short while before it sleeps, so the jobs of one
// recompute, microseconds apart, find it awake.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tftsim {

class WorkSharing {
 public:
  /// An instance with `helpers` helper threads (at least one).
  explicit WorkSharing(int helpers = 1);
  ~WorkSharing();
  WorkSharing(const WorkSharing&) = delete;
  WorkSharing& operator=(const WorkSharing&) = delete;

  /// Calls chunk(i) once for every i in [0, count), here and on the helpers as they join (at
  /// most `mostHelpers` of them), and returns when every chunk taken has returned. A chunk's
  /// exception stops the taking of more chunks and is rethrown here, after the chunks under way
  /// have returned.
  void run(int count, const std::function<void(int)>& chunk, int mostHelpers = 1 << 30);

  /// How many chunks of the last job the helpers ran; for tests.
  int helperChunks() const { return helperChunks_; }
  int helpers() const { return static_cast<int>(helpers_.size()); }

  /// The program-wide instance of one helper, made on first use.
  static WorkSharing& shared();
  /// The program-wide instance of a helper for every hardware thread but the caller's (at least
  /// one), made on first use: for runs that share out bands of large planes.
  static WorkSharing& machine();

 private:
  // Takes and runs chunks of the open job until none is left; the number it ran.
  int takeChunks(const std::function<void(int)>& chunk, int count);
  void helperLoop();

  std::mutex runMutex_;  // one job at a time, whoever calls
  // The open job and the helper's presence in it change under mutex_, so a helper never joins a
  // job that has been closed, and the caller closes a job only once the helper has left it. The
  // generation is atomic only so that the helper can poll it before it sleeps.
  std::mutex mutex_;
  std::condition_variable jobPosted_;
  std::condition_variable helperLeft_;
  std::atomic<std::uint64_t> generation_{0};
  const std::function<void(int)>* job_ = nullptr;  // the open job; none once it is closed
  int count_ = 0;
  int allowed_ = 0;  // helpers that may join the open job
  int joined_ = 0;   // helpers that have joined it
  std::atomic<int> next_{0};
  std::atomic<int> helpersInside_{0};
  int helperChunks_ = 0;
  std::exception_ptr error_;
  bool stopping_ = false;
  std::vector<std::thread> helpers_;
};

/// Instances of WorkSharing for runs on several threads at once, such as a Python program's: a
/// run leases an instance that no other run holds, so that two runs do not queue for one helper,
/// and a run that finds every instance leased gets none and stays on its own thread.
class WorkSharingPool {
 public:
  /// A pool of `size` instances (at least one), the first of them `first` when it is given; the
  /// others are made when they are first leased.
  explicit WorkSharingPool(int size, WorkSharing* first = nullptr);
  WorkSharingPool(const WorkSharingPool&) = delete;
  WorkSharingPool& operator=(const WorkSharingPool&) = delete;

  class Lease {
   public:
    Lease() = default;
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease();

    /// The instance leased; none when every one was leased already.
    WorkSharing* get() const { return sharing_; }
    explicit operator bool() const { return sharing_ != nullptr; }

   private:
    friend class WorkSharingPool;
    Lease(WorkSharingPool* pool, int slot, WorkSharing* sharing)
        : pool_(pool), slot_(slot), sharing_(sharing) {}
    void release() noexcept;

    WorkSharingPool* pool_ = nullptr;
    int slot_ = 0;
    WorkSharing* sharing_ = nullptr;
  };

  /// The first instance that no lease holds, held until the lease ends.
  Lease lease();

  /// The program's pool: an instance for every two cores (a caller and its helper), at least
  /// one, the first of them WorkSharing::shared().
  static WorkSharingPool& shared();
  /// A pool of WorkSharing::machine() alone: one run at a time shares it.
  static WorkSharingPool& machine();

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<WorkSharing>> made_;  // the pool's own, made when first leased
  std::vector<WorkSharing*> instances_;
  std::vector<bool> leased_;
};

}  // namespace tftsim
